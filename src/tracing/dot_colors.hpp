#pragma once
// The colours of the dot grids: the draw areas and the prompt grids share them.

#include "engine/math.hpp"

namespace tracing::colors {

using engine::Color;

inline constexpr Color kIdle{0, 0, 0, 81.0f / 255.0f};          // a dot not in the trace
inline constexpr Color kFirst{0, 0, 1, 1};                      // the first dot of a trace or code
inline constexpr Color kLater{1, 0, 0, 1};                      // every later dot
inline constexpr Color kWhite{1, 1, 1, 1};                      // judged: first dot and trail
inline constexpr Color kJudgedOther{1, 1, 1, 50.0f / 255.0f};   // judged: dots not traced
inline constexpr Color kJudgedLater{1, 1, 1, 100.0f / 255.0f};  // judged: later traced dots
inline constexpr Color kDim{0, 0, 0, 100.0f / 255.0f};          // prompt grid, inactive or done

}  // namespace tracing::colors
