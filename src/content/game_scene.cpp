#include "content/game_scene.hpp"

#include "content/panels.hpp"
#include "core/pattern_code.hpp"
#include "engine/log.hpp"
#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternsSpawner.hpp"
#include "tracing/PracticeTurns.hpp"

namespace content {

namespace {

// Practice: straight into the fight panel with the given turn, answered by nobody.
void open_practice(World& world, MenuPanel& menu, FightPanel& fight,
                   const std::vector<std::string>& codes) {
    menu.root->set_active(false);
    fight.root->set_active(true);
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

}  // namespace

void build_game_scene(engine::Scene& scene, const SceneSettings& settings) {
    engine::Scene::BuildScope build(scene);
    World world = build_world(scene);
    engine::SceneObject& canvas = build_canvas(world);
    MenuPanel menu = build_menu(canvas);
    FightPanel fight = build_fight(canvas, world);
    build_boss(canvas);
    build_results(canvas);
    build_pause_panel(canvas, *fight.root);
    if (!settings.practice_codes.empty())
        open_practice(world, menu, fight, settings.practice_codes);

    // Every fresh scene brings a sound-cue manager; the manager itself keeps the first one
    // alive across reloads and lets later copies remove themselves.
    build_sound_cues(scene);
}

void install_game_scene(engine::Scene& scene, SceneSettings settings) {
    scene.set_scene_builder(0, [settings](engine::Scene& s) { build_game_scene(s, settings); });
    scene.build_scene(0);
}

}  // namespace content
