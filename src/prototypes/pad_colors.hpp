#pragma once
// The drawing pads' colours, in one place.

#include "engine/math.hpp"

namespace pad_colors {

using engine::Color;

inline constexpr Color kFirst{0, 0, 1, 1};              // the first dot of a stroke; clicked
inline constexpr Color kLater{1, 0, 0, 1};              // every later dot; a tapped dot
inline constexpr Color kIdle{0, 0, 0, 81.0f / 255.0f};  // a dot let go
inline constexpr Color kHover{0, 1, 0, 1};              // a fading dot under the pointer
inline constexpr Color kDragged{1, 0, 1, 1};            // a fading dot being dragged on

}  // namespace pad_colors
