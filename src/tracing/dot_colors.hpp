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
// The ring of the next-dot hint, and of the dot a code starts on: the prompt rings its start dot
// blue, so the draw area does too (a lighter blue that reads on the dark panel).
inline constexpr Color kHint{1, 1, 1, 0.45f};
inline constexpr Color kStartHint{0.35f, 0.55f, 1, 1};

}  // namespace tracing::colors
