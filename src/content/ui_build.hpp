#pragma once
// Laying out the interface in canvas pixels (top-left origin, y down): the small helpers every
// panel builder uses. Panels are laid out on the 1080 x 1920 reference canvas; on a screen of
// another shape the canvas grows taller or wider, the reference layout stays centred in it,
// and what pin() holds to an edge keeps its distance from that edge of the safe area.

#include <string>

#include "engine/scene.hpp"
#include "engine/ui.hpp"

namespace content {

engine::SceneObject& ui_object(engine::SceneObject& parent, const std::string& name,
                               engine::Vec2 center, engine::Vec2 size);
// Which edges of its panel an element keeps its reference distance from (Center and Middle:
// from the middle; Stretch: from both edges, growing with the screen).
enum class PinX { Left, Center, Right, Stretch };
enum class PinY { Top, Middle, Bottom, Stretch };
// Holds a panel's element (made by ui_object under a panel) to edges of the panel's safe area
// (clear of notches and rounded corners), or of the whole screen when `safe` is false.
void pin(engine::SceneObject& element, PinX x, PinY y, bool safe = true);
// Backgrounds and veils: the element covers the whole screen, under the notch too.
void fill_screen(engine::SceneObject& element);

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
