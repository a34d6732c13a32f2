/*
 * Converts between digit codes, traces and dot names, and judges codes and traces on the 3x3 grid.
 * For a turn, check_turn passes each code to check_code, which wraps the reason found by
 * validate_code into a report line. validate_code in turn asks long_travel_between about each
 * step. No state is kept between calls, and faults in a code come back as text.
 */
#include "core/pattern_code.hpp"

#include <algorithm>
#include <cstdio>

namespace core {

namespace {

bool is_digit(char c) {
    // A plain range test, independent of locale and well defined for negative char values, which
    // std::isdigit is not.
    return c >= '0' && c <= '9';
}

// Bad data can hold anything; keep the report on one readable line.
void append_escaped(std::string& out, char c) {
    // Where char is signed, a byte such as 0xe9 would be negative and print as more than two hex
    // digits; the cast keeps it at 233, written as \xe9.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
    } else if (u < 0x20 || u >= 0x7f) {
        // Holds the backslash, the x, two hex digits and the terminating null.
        char buf[5];
        std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(u));
        out += buf;
    } else {
        out += c;
    }
}

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        append_escaped(out, c);
    return out;
}

}  // namespace

std::string dot_name(int index) {
    if (!is_dot_index(index)) return {};
    return std::string(kDotNames[static_cast<std::size_t>(index)]);
}

std::optional<int> dot_index_from_name(std::string_view name) {
    for (int i = 0; i < kDotCount; ++i) {
        if (kDotNames[static_cast<std::size_t>(i)] == name) return i;
    }
    return std::nullopt;
}

std::vector<int> parse_code(std::string_view code) {
    std::vector<int> parsed(code.size());
    for (std::size_t i = 0; i < code.size(); ++i) {
        // "0a9" becomes 0, -1, 9. The 9 is kept although it names no dot, so it matches no valid
        // trace entry either.
        parsed[i] = is_digit(code[i]) ? code[i] - '0' : -1;
    }
    return parsed;
}

std::string code_from_trace(std::span<const int> trace) {
    std::string code;
    code.reserve(trace.size());
    // Expects dot indices and checks nothing: 10 would come out as ':'.
    for (int dot : trace)
        code += static_cast<char>('0' + dot);
    return code;
}

std::optional<std::string> validate_code(std::string_view code) {
    std::array<bool, kDotCount> seen{};
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (!is_digit(c)) {
            std::string reason = "character '";
            append_escaped(reason, c);
            reason += "' at index " + std::to_string(i) + " is not a digit";
            return reason;
        }
        const int dot = c - '0';
        if (!is_dot_index(dot)) return std::string("digit 9 names no dot");
        if (seen[static_cast<std::size_t>(dot)]) {
            return "digit " + std::to_string(dot) + " is repeated; a trace takes each dot once";
        }
        // A straight step over a dot never traces as written: the draw area takes a free
        // dot on the way and refuses a move over a taken one.
        if (i > 0) {
            // The previous character passed the digit and range checks in the last round, so from
            // is a valid dot.
            const int from = code[i - 1] - '0';
            // Both cases are faults. "02" crosses dot 1 while it is free, so the trace would gain
            // a dot; "102" crosses it once taken, so the move is refused.
            if (auto k = long_travel_between(from, dot)) {
                const bool taken = seen[static_cast<std::size_t>(*k)];
                return "step " + std::to_string(from) + " -> " + std::to_string(dot) +
                       " crosses dot " + std::to_string(*k) +
                       (taken ? ", which is taken before it, so the move is refused"
                              : ", which is not taken before it");
            }
        }
        seen[static_cast<std::size_t>(dot)] = true;
    }
    // Checked last, so a lone "9" is reported for its digit and not its length. Only an empty code
    // or a single valid digit ends here.
    if (code.size() < 2) return std::string("fewer than two digits; a trace needs two dots");
    return std::nullopt;
}

std::string format_code_error(std::string_view where, std::string_view code,
                              std::string_view reason) {
    std::string line(where);
    line += " = \"";
    line += escaped(code);
    line += "\": ";
    line += reason;
    return line;
}

std::optional<std::string> check_code(std::string_view where, std::string_view code) {
    auto reason = validate_code(code);
    if (!reason) return std::nullopt;
    return format_code_error(where, code, *reason);
}

std::vector<std::string> check_turn(std::string_view where, std::span<const std::string> codes) {
    std::vector<std::string> report;
    for (const std::string& code : codes)
        if (auto line = check_code(where, code)) report.push_back(std::move(*line));
    // The count is judged apart from the codes: four codes with one untraceable give two lines,
    // the code's first.
    if (codes.empty() || codes.size() > kMaxTurnCodes) {
        std::string line(where);
        line += ": ";
        line += codes.empty() ? std::string("no codes") : std::to_string(codes.size()) + " codes";
        line += "; a turn holds one to three";
        report.push_back(std::move(line));
    }
    return report;
}

bool trace_matches(std::span<const int> trace, std::span<const int> expected) {
    // The four-iterator form compares lengths as well, so a trace that is only the start of the
    // expected code does not match.
    return std::equal(trace.begin(), trace.end(), expected.begin(), expected.end());
}

bool trace_matches(std::span<const int> trace, std::string_view expected_code) {
    // Non-digits parse to -1, so a malformed code fails to match a trace of dot indices without
    // being reported here.
    const std::vector<int> expected = parse_code(expected_code);
    return trace_matches(trace, std::span<const int>(expected));
}

bool precheck(std::string_view made_pattern, std::string_view code, int pos) {
    if (pos < 0) return false;
    const auto n = static_cast<std::size_t>(pos);
    // substr would quietly clamp a longer count: without this test, pattern "014" against code
    // "014" at pos 5 would pass.
    if (n > code.size()) return false;
    return made_pattern == code.substr(0, n);
}

std::optional<int> long_travel_between(std::string_view last_dot_name,
                                       std::string_view entered_name) {
    for (const LongTravel& row : kLongTravels) {
        // Rows are directed, and the table lists each pair both ways, so one comparison order is
        // enough.
        if (row.from == last_dot_name && row.to == entered_name) return row.between;
    }
    return std::nullopt;
}

std::optional<int> long_travel_between(int last_dot, int entered_dot) {
    // Checked before the indices are used on kDotNames. The -1 that parse_code gives for a
    // non-digit therefore yields nullopt instead of reading outside the array.
    if (!is_dot_index(last_dot) || !is_dot_index(entered_dot)) return std::nullopt;
    return long_travel_between(kDotNames[static_cast<std::size_t>(last_dot)],
                               kDotNames[static_cast<std::size_t>(entered_dot)]);
}

}  // namespace core
