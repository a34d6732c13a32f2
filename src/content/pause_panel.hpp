#pragma once
// The pause: its button in play and its panel over the whole interface.

#include "engine/scene.hpp"

namespace content {

// Builds the pause button into the in-game panel and the pause panel, on its own canvas, as
// the last child of the interface canvas; wires the pause menu onto the canvas root.
void build_pause_panel(engine::SceneObject& canvas_root, engine::SceneObject& in_game);

}  // namespace content
