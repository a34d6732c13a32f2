#pragma once
// Laying out the interface in canvas pixels (1080 x 1920, top-left origin, y down): the small
// helpers every panel builder uses.

#include <string>

#include "engine/scene.hpp"
#include "engine/ui.hpp"

namespace content {

engine::SceneObject& ui_object(engine::SceneObject& parent, const std::string& name,
                               engine::Vec2 center, engine::Vec2 size);
engine::SceneObject& ui_stretched(engine::SceneObject& parent, const std::string& name);
engine::UiImage& ui_image(engine::SceneObject& parent, const std::string& name, engine::Vec2 center,
                          engine::Vec2 size, engine::Color color, const std::string& sprite = "",
                          bool raycast = false);
engine::UiText& ui_text(engine::SceneObject& parent, const std::string& name, engine::Vec2 center,
                        engine::Vec2 size, const std::string& text, float font_size,
                        engine::Color color, bool bold = false);

// A 3x3 dot grid, Dot_1..Dot_9 in reading order: index = 3 * row + column, row 0 on top.
// Every grid of the game uses this placement, so a code reads the same everywhere.
engine::SceneObject& dot_grid(engine::SceneObject& parent, const std::string& name,
                              engine::Vec2 center, float spacing, float dot, float child,
                              bool touchable);

}  // namespace content
