/*
 * Tells the component registry which tracing components exist and which of their members can be
 * filled by name. Each add call names a type, and the calls chained to it tie a quoted field name
 * to a member pointer. The method chosen follows the kind of member: object_ref for a reference to
 * a scene object, component_ref for one to a component, field for a plain value.
 */
#include "tracing/register.hpp"

#include "flow/MainManager.hpp"
#include "tracing/AttackTimer.hpp"
#include "tracing/DrawPattern.hpp"
#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternDrawerMainMenu.hpp"
#include "tracing/PatternSpawnerMainMenu.hpp"
#include "tracing/PatternsSpawner.hpp"

namespace tracing {

// The quoted names are separate from the C++ ones: renaming a member means changing its pointer
// here, while the string can stay for whatever already uses it. PracticeTurns and the components
// of UiPulse.hpp are not added here.
void register_components(engine::ComponentRegistry& r) {
    // currentpattern and pattern_length are not bound, as PatternsSpawner writes them whenever a
    // turn opens.
    r.add<PatterDrawerNew>("PatterDrawerNew")
        .template_field("trailPrefab", &PatterDrawerNew::trailPrefab)
        .template_field("trailPrefab2", &PatterDrawerNew::trailPrefab2)
        .component_ref("trail_Cam", &PatterDrawerNew::trail_Cam)
        .field("distanceFromCamera", &PatterDrawerNew::distanceFromCamera)
        .component_ref("drawArea", &PatterDrawerNew::drawArea)
        .component_ref("drawArea_bg", &PatterDrawerNew::drawArea_bg)
        .component_ref("comment", &PatterDrawerNew::comment)
        .object_ref("Player", &PatterDrawerNew::Player)
        .object_ref("Timer", &PatterDrawerNew::Timer)
        .object_ref("drawAreaDisabled_Dummy", &PatterDrawerNew::drawAreaDisabled_Dummy)
        .object_ref("CPW", &PatterDrawerNew::CPW)
        .template_field("MinusAmount_Prefab", &PatterDrawerNew::MinusAmount_Prefab)
        .template_field("MinusAmountDeath_Prefab", &PatterDrawerNew::MinusAmountDeath_Prefab)
        .template_field("MinusAmountRage_Prefab", &PatterDrawerNew::MinusAmountRage_Prefab)
        .object_ref("PlayerHealthbar", &PatterDrawerNew::PlayerHealthbar)
        .object_ref("EnemyHealthbar", &PatterDrawerNew::EnemyHealthbar);
    // _pattern is left out because open_turn fills it. timesup_notice is not bound either, and
    // anim_timesup does without it when it is unset.
    r.add<PatternsSpawner>("PatternsSpawner")
        .component_ref("ui_Background", &PatternsSpawner::ui_Background)
        .object_ref("ui_Pattern1_grid", &PatternsSpawner::ui_Pattern1_grid)
        .object_ref("ui_Pattern2_grid", &PatternsSpawner::ui_Pattern2_grid)
        .object_ref("ui_Pattern3_grid", &PatternsSpawner::ui_Pattern3_grid)
        .object_ref("timer", &PatternsSpawner::timer)
        .component_ref("timer_progress_bar", &PatternsSpawner::timer_progress_bar)
        .object_ref("tuto_1", &PatternsSpawner::tuto_1)
        .object_ref("tuto_2", &PatternsSpawner::tuto_2)
        .object_ref("tuto_3", &PatternsSpawner::tuto_3);
    // The code to draw, pattern, is set by the spawner for each turn and so has no entry. Arrow,
    // DonePanel and canvasGroup may stay unset as far as PatternsSpawner goes, which tests each
    // before use.
    r.add<DrawPattern>("DrawPattern")
        .template_field("trailPrefab", &DrawPattern::trailPrefab)
        .object_ref("Arrow", &DrawPattern::Arrow)
        .field("Disabled_Line_Mat", &DrawPattern::Disabled_Line_Mat)
        .field("Moving_Line_Mat", &DrawPattern::Moving_Line_Mat)
        .component_ref("canvasGroup", &DrawPattern::canvasGroup)
        .field("first", &DrawPattern::first)
        .object_ref("DonePanel", &DrawPattern::DonePanel)
        .object_ref("bg", &DrawPattern::bg)
        .object_ref("parent", &DrawPattern::parent);
    // Several names match those of PatterDrawerNew, but they bind this type's own members, so a
    // change to one list does not reach the other.
    r.add<PatternDrawerMainMenu>("PatternDrawerMainMenu")
        .template_field("trailPrefab", &PatternDrawerMainMenu::trailPrefab)
        .template_field("trailPrefab2", &PatternDrawerMainMenu::trailPrefab2)
        .component_ref("trail_Cam", &PatternDrawerMainMenu::trail_Cam)
        .field("distanceFromCamera", &PatternDrawerMainMenu::distanceFromCamera)
        .component_ref("drawArea", &PatternDrawerMainMenu::drawArea)
        .component_ref("drawArea_bg", &PatternDrawerMainMenu::drawArea_bg)
        .object_ref("Player", &PatternDrawerMainMenu::Player)
        .component_ref("mainManager", &PatternDrawerMainMenu::mainManager)
        .object_ref("TutoPanel", &PatternDrawerMainMenu::TutoPanel);
    // UnlockPatterns is a plain list of strings and may be left empty.
    r.add<PatternSpawnerMainMenu>("PatternSpawnerMainMenu")
        .object_ref("ui_Pattern1_grid", &PatternSpawnerMainMenu::ui_Pattern1_grid)
        .component_ref("background", &PatternSpawnerMainMenu::background)
        .field("UnlockPatterns", &PatternSpawnerMainMenu::UnlockPatterns);
    r.add<AttackTimer>("AttackTimer").component_ref("p", &AttackTimer::p);
}

}  // namespace tracing
