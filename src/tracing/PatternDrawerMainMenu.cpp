#include "tracing/PatternDrawerMainMenu.hpp"

#include "core/haptics.hpp"
#include "engine/log.hpp"
#include "flow/MainManager.hpp"
#include "presentation/AudioManager.hpp"
#include "tracing/PatternSpawnerMainMenu.hpp"
#include "tracing/PatternsSpawner.hpp"

namespace {

// A closed grid stays in sight, faded well back behind the way on.
constexpr float kClosedAlpha = 0.25f;

void fire(const engine::Ref<engine::AnimationController>& c, const char* trigger) {
    if (c) c->set_trigger(trigger);
}

}  // namespace

PatternDrawerMainMenu::PatternDrawerMainMenu() {
    register_operation("Enable_DrawArea", [this] { Enable_DrawArea(); });
}

void PatternDrawerMainMenu::start() {
    // The first hint needs the level's pattern, whichever of the two starts first.
    if (PatternSpawnerMainMenu* s = object().get_component<PatternSpawnerMainMenu>())
        s->ensure_started();
    _pos = 0;
    if (mainManager && !mainManager->loaded_level()) {
        Close();
        return;
    }
    Highlight_Dot(0);
}

void PatternDrawerMainMenu::Close() {
    closed_ = true;
    can_swipe_now = false;
    // No pattern, so no next-dot hint; the whole grid fades back, rims and all.
    currentpattern.clear();
    Resetlist();
    DestroyCurrentTrail();
    DestroyCursorTrail();
    auto* group = object().get_component<engine::UiGroup>();
    if (!group) group = &object().add_component<engine::UiGroup>();
    group->set_alpha(kClosedAlpha);
}

void PatternDrawerMainMenu::judge() {
    Check_the_patern2();
}

void PatternDrawerMainMenu::Check_the_patern2() {
    judge_trace();
}

void PatternDrawerMainMenu::after_first_haptic() {
    // A first dot means the player has understood: the tutorial steps aside in every level.
    if (TutoPanel && TutoPanel->active_self()) TutoPanel->set_active(false);
}

void PatternDrawerMainMenu::on_dropped_trace() {
    show_tuto_in_first_level();
}

void PatternDrawerMainMenu::show_tuto_in_first_level() {
    if (first_level() && TutoPanel && !TutoPanel->active_self()) TutoPanel->set_active(true);
}

void PatternDrawerMainMenu::Good_Pattern() {
    fire(drawArea, "good");
    fire(drawArea_bg, "good");
    engine::log("Good Pattern");
    core::haptic(scene(), core::HapticKind::Success);
    if (PatternSpawnerMainMenu* s = spawner()) s->Grid_1_Done();
    Reward();
}

void PatternDrawerMainMenu::Reward() {
    if (closed_) return;
    engine::log("Start Game!");
    if (mainManager) {
        // The menu is done once it has started the level: it stays closed while it fades
        // away, so a second trace cannot start the level again.
        play_started_ = true;
        mainManager->TaptoPlay();
    } else {
        engine::log_error("menu draw area: no flow manager to start the level");
    }
}

void PatternDrawerMainMenu::Bad_Pattern() {
    fire(drawArea, "bad");
    fire(drawArea_bg, "bad");
    engine::log("Bad Pattern");
    core::haptic(scene(), core::HapticKind::Failure);
    if (PatternSpawnerMainMenu* s = object().get_component<PatternSpawnerMainMenu>())
        s->Grid_1_Error();
    if (AudioManager::Instance) AudioManager::Instance->Play_Error_SFX();
    show_tuto_in_first_level();
}

void PatternDrawerMainMenu::Enable_DrawArea() {
    if (MainManager::gameover) return;
    if (auto* prompt = object().get_component_in_parent<PatternsSpawner>())
        prompt->ShowPatternAgain();
    if (drawArea) drawArea->object().set_active(true);
}

PatternSpawnerMainMenu* PatternDrawerMainMenu::spawner() const {
    return object().get_component_in_parent<PatternSpawnerMainMenu>();
}
