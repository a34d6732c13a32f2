#pragma once
// The game scene (scene number 0), built in code: the main camera as the hub with the interface
// canvas and its panels, the hero, the ground, and the sound-cue manager's object.

#include <string>
#include <vector>

#include "content/names.hpp"
#include "content/panels.hpp"
#include "engine/scene.hpp"

namespace content {

struct SceneSettings {
    // Practice mode: the in-game panel opens on a turn of these codes.
    std::vector<std::string> practice_codes;
};

// Builds the scene frame into `scene` (call inside the scene builder of scene 0).
void build_game_scene(engine::Scene& scene, const SceneSettings& settings);

// Registers the builder as scene 0 and builds it.
void install_game_scene(engine::Scene& scene, SceneSettings settings);

}  // namespace content
