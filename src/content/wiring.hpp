#pragma once
// The game's components wired onto the scene frame, one function per subsystem.

#include "content/game_scene.hpp"

namespace content {

// The sound-cue manager: its audio sources and clip lists on the manager's own object.
void wire_audio_manager(engine::SceneObject& audio_object);

// The fight draw area, the pattern prompt with its grids and countdown, on the hub.
void wire_tracing(engine::SceneObject& hub, const SceneSettings& settings);

}  // namespace content
