#pragma once
// Pattern codes and the 3x3 dot grid: the rules every draw area, prompt grid and dot pad share.
//
// A pattern code is a string of digits, one per dot in drawing order ("014": top-left, top-middle,
// centre). Dot index i is the scene object named "Dot_<i+1>"; index = 3 * row + column.

#include <array>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

inline constexpr int kGridSide = 3;
inline constexpr int kDotCount = kGridSide * kGridSide;

// Element i names the dot with index i; the draw areas find their dots by these names.
inline constexpr std::array<std::string_view, kDotCount> kDotNames = {
    "Dot_1", "Dot_2", "Dot_3", "Dot_4", "Dot_5", "Dot_6", "Dot_7", "Dot_8", "Dot_9"};

// ---- Dot grid -------------------------------------------------------------------------------

constexpr bool is_dot_index(int index) {
    return index >= 0 && index < kDotCount;
}
constexpr int dot_row(int index) {
    return index / kGridSide;
}
constexpr int dot_column(int index) {
    return index % kGridSide;
}
constexpr int dot_index(int row, int column) {
    return kGridSide * row + column;
}

// "Dot_1".."Dot_9"; an empty string for an index that names no dot.
std::string dot_name(int index);
// Exact names only: "Dot_01", "dot_1" or "Dot_10" name no dot.
std::optional<int> dot_index_from_name(std::string_view name);

// ---- Codes ----------------------------------------------------------------------------------

// One entry per character, the character's digit value. A non-digit becomes -1 so it can never
// equal a dot index; content is validated at load, so play-time parsing stays forgiving.
std::vector<int> parse_code(std::string_view code);

// The trace written back as a code, one digit per dot (the draw areas' made_pattern).
std::string code_from_trace(std::span<const int> trace);

// Why a code can never be traced, or nullopt when it can: a non-digit character, a 9, a repeated
// digit, a long-travel step (see below: the trace would take the dot crossed on the way, or
// refuse the move if that dot is taken), or fewer than two digits. The code is read from its
// start and the first fault met is named.
std::optional<std::string> validate_code(std::string_view code);

// One report line for a loader: <where> = "<code>": <reason>.
std::string format_code_error(std::string_view where, std::string_view code,
                              std::string_view reason);

// validate_code + format_code_error in one step; nullopt when the code is fine.
std::optional<std::string> check_code(std::string_view where, std::string_view code);

// A turn asks for one to three codes.
inline constexpr std::size_t kMaxTurnCodes = 3;

// The report for one turn's codes: a line per code that cannot be traced, and a line when there
// is no code or more than a turn holds. Empty when the turn is fine.
std::vector<std::string> check_turn(std::string_view where, std::span<const std::string> codes);

// ---- Judging a trace ------------------------------------------------------------------------

// The finished trace equals the expected code: same length, same dots, same order.
bool trace_matches(std::span<const int> trace, std::span<const int> expected);
bool trace_matches(std::span<const int> trace, std::string_view expected_code);

// The trace so far is the start of the code: made_pattern equals the first pos characters of code.
// A negative pos or one past the code's end is never a prefix.
bool precheck(std::string_view made_pattern, std::string_view code, int pos);

// True when b is anywhere in list (compared with ==).
template <std::ranges::input_range List, class T>
bool on_list(const List& list, const T& b) {
    for (const auto& entry : list) {
        if (entry == b) return true;
    }
    return false;
}

// True only when b is the entry before the last: re-entering that dot takes back the last one.
// The last dot itself and anything earlier do not count. The caller does the removal and logging.
template <std::ranges::forward_range List, class T>
bool is_take_back(const List& list, const T& b) {
    // Walked by hand: the browser build's standard library has no std::ranges::distance.
    auto it = std::ranges::begin(list);
    const auto end = std::ranges::end(list);
    if (it == end) return false;
    auto before_last = it;
    bool two = false;
    for (++it; it != end; ++it) {
        if (two) ++before_last;
        two = true;
    }
    return two && *before_last == b;
}

// ---- Long travel ----------------------------------------------------------------------------

// Going straight from one dot to another two steps away on a row, column or diagonal passes
// over the middle dot, which is taken on the way (or, if already taken, refuses the move).
struct LongTravel {
    std::string_view from;  // name of the dot the stroke comes from
    std::string_view to;    // name of the dot entered
    int between;            // index of the dot passed over
};

inline constexpr std::array<LongTravel, 16> kLongTravels = {{
    {"Dot_1", "Dot_3", 1},
    {"Dot_1", "Dot_7", 3},
    {"Dot_1", "Dot_9", 4},
    {"Dot_2", "Dot_8", 4},
    {"Dot_3", "Dot_1", 1},
    {"Dot_3", "Dot_7", 4},
    {"Dot_3", "Dot_9", 5},
    {"Dot_4", "Dot_6", 4},
    {"Dot_6", "Dot_4", 4},
    {"Dot_7", "Dot_1", 3},
    {"Dot_7", "Dot_3", 4},
    {"Dot_7", "Dot_9", 7},
    {"Dot_8", "Dot_2", 4},
    {"Dot_9", "Dot_1", 4},
    {"Dot_9", "Dot_3", 5},
    {"Dot_9", "Dot_7", 7},
}};

// Index of the dot passed over going from last_dot_name to entered_name, compared as names;
// nullopt for neighbours, knight-like moves and names that are not dots.
std::optional<int> long_travel_between(std::string_view last_dot_name,
                                       std::string_view entered_name);
std::optional<int> long_travel_between(int last_dot, int entered_dot);

}  // namespace core
