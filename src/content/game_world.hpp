#pragma once
// One game world: the scene with its frame loop, physics, interface events and services, the
// component and template registries, the template library and the stored preferences. The
// front ends, the tests and the benchmarks all assemble the game through it, so they all run
// the same game; what a front end adds (input scripts, recording, a screen) stays with it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/game_scene.hpp"
#include "core/analytics.hpp"
#include "core/haptics.hpp"
#include "engine/audio.hpp"
#include "engine/camera.hpp"
#include "engine/data.hpp"
#include "engine/frame_loop.hpp"
#include "engine/physics.hpp"
#include "engine/preferences.hpp"
#include "engine/scene.hpp"
#include "engine/templates.hpp"
#include "engine/ui.hpp"

namespace content {

struct WorldSettings {
    std::filesystem::path content_dir;  // the game's data files
    std::filesystem::path data_dir;     // the preferences; empty: the user's data directory
    std::uint64_t seed = 1;
    engine::AudioOutput* audio = nullptr;  // none: silent
    SceneSettings scene;
    struct Progress {
        int chapter = 1;
        int level = 1;
    };
    std::optional<Progress> progress;  // stored as the progress before the scene is built
    // One of the earlier play modes (prototype_names()) in place of the game scene.
    std::string prototype;
};

// Every game component the data files may name, each subsystem registering its own.
void register_game_components(engine::ComponentRegistry& registry);

// What a level file may hold: its enemies (fighter, clip events, controller, encounter
// trigger, shape, look, effects) and its roster. Any other component is refused by name.
const std::vector<std::string>& level_component_types();
void register_level_components(engine::ComponentRegistry& registry);
// The same, narrowed from the game's registry already made.
engine::ComponentRegistry level_components_of(const engine::ComponentRegistry& game);

class GameWorld {
public:
    GameWorld();
    ~GameWorld();
    GameWorld(const GameWorld&) = delete;
    GameWorld& operator=(const GameWorld&) = delete;

    // Loads the preferences, registers the components and builds the game scene. Returns an
    // error line when the world cannot be made (no content directory, for instance).
    std::optional<std::string> init(const WorldSettings& settings);

    // A front end's own haptic device (a phone's motor) in place of the world's silent one,
    // before or after init; null goes back to the silent one. The device outlives the world.
    // The vibration switch carries over.
    void use_haptics(core::Haptics* device);
    // How the preferences follow a platform's own store (see engine::Preferences::Hooks);
    // set before init, which opens the store with them.
    void set_preferences_hooks(engine::Preferences::Hooks hooks) {
        preferences_hooks_ = std::move(hooks);
    }

    engine::Scene& scene() { return *scene_; }
    const engine::Scene& scene() const { return *scene_; }
    engine::FrameLoop& loop() { return *loop_; }
    const engine::FrameLoop& loop() const { return *loop_; }
    engine::Preferences& preferences() { return prefs_; }
    core::Haptics& haptics() { return *haptics_device_; }
    // Written to analytics.jsonl in the data directory.
    core::Analytics& analytics() { return *analytics_; }
    engine::UiEventSystem& ui_events() { return *ui_events_; }
    const engine::Assets& assets() const { return assets_; }
    const engine::ComponentRegistry& components() const { return components_; }
    // The narrower registry level files are read with.
    const engine::ComponentRegistry& level_components() const { return level_components_; }
    engine::TemplateRegistry& templates() { return templates_; }
    engine::TemplateLibrary& library() { return *library_; }

    // One frame: the sound output's clock, then the frame loop.
    void step(float dt);

private:
    engine::Preferences prefs_;
    core::Haptics haptics_;
    core::Haptics* haptics_device_ = &haptics_;
    engine::Preferences::Hooks preferences_hooks_;
    std::unique_ptr<core::Analytics> analytics_;
    engine::FogSettings fog_;
    engine::Assets assets_;
    engine::ComponentRegistry components_;
    engine::ComponentRegistry level_components_;
    engine::TemplateRegistry templates_;
    std::unique_ptr<engine::TemplateLibrary> library_;
    // The scene goes last: its systems unplug from it first.
    std::unique_ptr<engine::Scene> scene_;
    std::unique_ptr<engine::PhysicsWorld> physics_;
    std::unique_ptr<engine::UiEventSystem> ui_events_;
    std::unique_ptr<engine::FrameLoop> loop_;
};

}  // namespace content
