/*
 * Fills the component registry with the flow components under the names that data files use for
 * them. MainManager gets a long list of references, with object_ref for scene objects and
 * component_ref for single components, each key paired with a pointer to the member it fills.
 * TutoManager gets one text field with a check on its value, and the others are registered by name
 * alone.
 */
#include "flow/register.hpp"

#include "combat/PlayerHealthBar.hpp"
#include "flow/ChapterCursusManager.hpp"
#include "flow/CursusManager.hpp"
#include "flow/MainManager.hpp"
#include "flow/SlotManager.hpp"
#include "flow/ThemeManager.hpp"
#include "flow/TutoManager.hpp"

namespace flow {

void register_components(engine::ComponentRegistry& r) {
    r.add<MainManager>("MainManager")
        .object_ref("MainMenu_Panel", &MainManager::MainMenu_Panel)
        .object_ref("InGame_Panel", &MainManager::InGame_Panel)
        .object_ref("Win_Panel", &MainManager::Win_Panel)
        .object_ref("Confetti", &MainManager::Confetti)
        .object_ref("Win_next", &MainManager::Win_next)
        .object_ref("DrawArea_Panel", &MainManager::DrawArea_Panel)
        .object_ref("DrawArea_PanelDummy", &MainManager::DrawArea_PanelDummy)
        .object_ref("BossFight_Panel", &MainManager::BossFight_Panel)
        .object_ref("Boss_DrawArea_Panel", &MainManager::Boss_DrawArea_Panel)
        .object_ref("GettingBigger_Bar", &MainManager::GettingBigger_Bar)
        .object_ref("SwipeManager", &MainManager::SwipeManager)
        .object_ref("GameoverPanel", &MainManager::GameoverPanel)
        .object_ref("GO_retry", &MainManager::GO_retry)
        .component_ref("CurrentEnemyName", &MainManager::CurrentEnemyName)
        .component_ref("playerHealthBar", &MainManager::playerHealthBar)
        .component_ref("MainMenu_level", &MainManager::MainMenu_level)
        .component_ref("InGame_level", &MainManager::InGame_level)
        .object_ref("Tutopanel_Parent", &MainManager::Tutopanel_Parent)
        .object_ref("LevelError_Notice", &MainManager::LevelError_Notice)
        .object_ref("LevelError_Play", &MainManager::LevelError_Play);
    r.add<ThemeManager>("ThemeManager");
    r.add<ChapterCursusManager>("ChapterCursusManager");
    r.add<SlotManager>("SlotManager");
    r.add<CursusManager>("CursusManager");
    r.add<TutoManager>("TutoManager")
        .field<std::string>("_tuto", &TutoManager::_tuto, [](const std::string& s) {
            return TutoManager::is_stage(s)
                       ? std::nullopt
                       : std::optional<std::string>(engine::quote_text(s) +
                                                    ": expected \"tuto1\", \"tuto2\" or \"tuto3\"");
        });
}

}  // namespace flow
