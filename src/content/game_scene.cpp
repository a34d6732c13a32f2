#include "content/game_scene.hpp"

#include "boss/SwipeDetector.hpp"
#include "combat/PlayerController.hpp"
#include "combat/PlayerHealthBar.hpp"
#include "combat/PlayerMovementNew.hpp"
#include "content/names.hpp"
#include "content/panels.hpp"
#include "core/camera_framing.hpp"
#include "core/pattern_code.hpp"
#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "engine/ui.hpp"
#include "flow/MainManager.hpp"
#include "flow/SlotManager.hpp"
#include "flow/ThemeManager.hpp"
#include "presentation/WinStars.hpp"
#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternDrawerMainMenu.hpp"
#include "tracing/PatternsSpawner.hpp"
#include "tracing/PracticeTurns.hpp"

namespace content {

namespace {

// Practice: straight into the fight panel with the given turn, answered by nobody.
void open_practice(World& world, MenuPanel& menu, FightPanel& fight,
                   const std::vector<std::string>& codes) {
    menu.root->set_active(false);
    fight.root->set_active(true);
    // Practice looks like the stored chapter, without a level's track.
    if (auto* theme = world.hub->get_component<ThemeManager>()) {
        auto* prefs = world.hub->scene().service<engine::Preferences>();
        theme->Theme(prefs ? prefs->get_int("Chapter", 1) : 1);
    }
    if (engine::SceneObject* track = fight.root->find(names::kLevelTrack)) track->set_active(false);
    auto& practice = world.hub->add_component<PracticeTurns>();
    practice.spawner = fight.prompt;
    practice.drawer = fight.drawer;
    practice.placeholder = fight.placeholder;
    for (const std::string& code : codes) {
        if (auto error = core::check_code("practice", code)) {
            engine::log_error(*error);
            continue;
        }
        practice.codes.push_back(code);
    }
    if (practice.codes.size() > 3)
        engine::log_error("practice: " + std::to_string(practice.codes.size()) +
                          " codes; a turn holds one to three");
}

// The prompt and its countdown bar fill the top of the picture: the framing backs the camera off
// so that no fighter's head rises into them (the hero grown twice its size in the boss fight).
void keep_fighters_under_prompt(World& world, const FightPanel& fight) {
    auto* framing = world.hub->get_component<core::CameraFraming>();
    engine::SceneObject* timer = fight.drawer ? fight.drawer->Timer.get() : nullptr;
    auto* rect = timer ? timer->get_component<engine::UiRect>() : nullptr;
    if (!framing || !rect) return;
    framing->fit_under = rect;
    framing->fit_under_clearance = 12;  // canvas pixels between the bar and the tallest head
}

// A level: the flow manager on the hub loads the stored level into the scene; the hero waits
// on the menu's trace, and the dots come up at the first encounter.
void open_level(World& world, MenuPanel& menu, FightPanel& fight, BossPanel& boss,
                ResultPanels& results) {
    world.hero->add_component<PlayerMovementNew>();
    // The framing keeps the hero in view from the start, and each enemy met joins it; the
    // camera keeps the height the interface is laid out for.
    if (auto* framing = world.hub->get_component<core::CameraFraming>()) {
        framing->AddCameraTarget(world.hero->transform(), 1, 1, 0, {0, 2.65f});
        framing->follow_y = false;
    }
    fight.drawer->object().set_active(false);
    auto& flow = world.hub->add_component<MainManager>();
    flow.MainMenu_Panel = menu.root;
    flow.InGame_Panel = fight.root;
    flow.Win_Panel = results.win;
    flow.Confetti = results.confetti;
    flow.Win_next = results.next;
    flow.DrawArea_Panel = &fight.drawer->object();
    flow.DrawArea_PanelDummy = fight.placeholder;
    flow.BossFight_Panel = boss.root;
    flow.Boss_DrawArea_Panel = boss.swipe_area;
    flow.GettingBigger_Bar = boss.bar;
    flow.SwipeManager = &build_duel(world, boss, fight, flow);
    if (auto* duel = flow.SwipeManager->get_component<SwipeDetector>())
        duel->LostReason = results.lost_duel;
    flow.GameoverPanel = results.game_over;
    flow.GO_retry = results.retry;
    flow.CurrentEnemyName = fight.current_enemy_name;
    flow.playerHealthBar = fight.player_bar;
    flow.Player = world.hero;
    flow.MainMenu_level = menu.level_label;
    flow.InGame_level = fight.level_label;
    flow.Tutopanel_Parent = menu.tutorial;
    flow.LevelError_Notice = menu.level_error;
    flow.LevelError_Play = menu.level_error_play;
    for (engine::SceneObject* o : menu.open_only)
        flow.MainMenu_OpenOnly.emplace_back(o);
    flow.Win_Stars = results.stars;
    menu.drawer->mainManager = &flow;
    if (auto* fighter = world.hero->get_component<PlayerController>()) fighter->mainManager = &flow;
    // Both result screens lead on through a new scene: the next level, or the same again.
    engine::Ref<MainManager> manager(flow);
    for (engine::SceneObject* control : {results.next, results.retry})
        if (auto* image = control ? control->get_component<engine::UiImage>() : nullptr)
            image->on_pointer_click = [manager](const engine::PointerEvent&) {
                if (manager) manager->Retry();
            };
    if (auto* image = menu.level_error_play->get_component<engine::UiImage>())
        image->on_pointer_click = [manager](const engine::PointerEvent&) {
            if (manager) manager->Play_Fallback();
        };
}

}  // namespace

void build_game_scene(engine::Scene& scene, const SceneSettings& settings) {
    engine::Scene::BuildScope build(scene);
    World world = build_world(scene);
    engine::SceneObject& canvas = build_canvas(world);
    MenuPanel menu = build_menu(canvas, world);
    FightPanel fight = build_fight(canvas, world);
    keep_fighters_under_prompt(world, fight);
    BossPanel boss = build_boss(canvas);
    ResultPanels results = build_results(canvas);
    build_pause_panel(canvas, *fight.root);
    if (!settings.practice_codes.empty())
        open_practice(world, menu, fight, settings.practice_codes);
    else
        open_level(world, menu, fight, boss, results);

    // Every fresh scene brings a sound-cue manager; the manager itself keeps the first one
    // alive across reloads and lets later copies remove themselves.
    build_sound_cues(scene);
}

void install_game_scene(engine::Scene& scene, SceneSettings settings) {
    scene.set_scene_builder(0, [settings](engine::Scene& s) { build_game_scene(s, settings); });
    scene.build_scene(0);
}

}  // namespace content
