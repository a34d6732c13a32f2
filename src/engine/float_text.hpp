#pragma once
// Floats as text that reads back bit for bit, with the same results on every standard library
// (the browser build's has no floating-point to_chars/from_chars).

#include <string>
#include <string_view>

namespace engine {

// The shortest text that reads back as exactly `v` (plain digits where they are no longer
// than an exponent form): 540 -> "540", 0.1f -> "0.1". Not-a-number and infinities give "0".
std::string shortest_float_text(float v);

// A finite decimal float, the whole of `s`: an optional '-', digits with an optional '.', and
// an optional exponent. No spaces, no '+' sign, no hex, no "inf" or "nan".
bool parse_float_text(std::string_view s, float& out);

}  // namespace engine
