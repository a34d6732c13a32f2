/*
 * Checks the rules of a pattern code, a string of digits naming the dots 0 to 8 of a
 * three-by-three grid. The first tests turn codes into traces and back and compare a growing trace
 * with its code. The grid tests tie indices, rows, columns and names together, and the long-travel
 * tests use those helpers to work out from geometry what the table of crossed dots has to hold.
 * The last ones take codes through validate_code(), check_code() and check_turn(), whose messages
 * carry the same reason text. The tests share no state, so they can run in any order.
 */
#include "core/pattern_code.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <map>
#include <set>
#include <vector>

namespace {

using core::long_travel_between;

TEST(PatternCode, ParsesOneValuePerCharacter) {
    const struct {
        std::string_view code;
        std::vector<int> parsed;
    } cases[] = {
        {"012", {0, 1, 2}},
        {"", {}},
        {"8403", {8, 4, 0, 3}},
        // Play-time parsing never fails; a non-digit becomes a value no dot has.
        {"0a9", {0, -1, 9}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::parse_code(c.code), c.parsed) << c.code;
}

TEST(PatternCode, TraceRoundTripsThroughCode) {
    const std::vector<int> trace = {0, 1, 2, 5, 8};
    EXPECT_EQ(core::code_from_trace(trace), "01258");
    EXPECT_EQ(core::parse_code(core::code_from_trace(trace)), trace);
    EXPECT_EQ(core::code_from_trace({}), "");
}

TEST(PatternCode, TraceMatchesOnlyTheExactCodeInOrder) {
    const struct {
        std::vector<int> trace;
        bool equal;
    } cases[] = {
        {{0, 1, 4, 8}, true},
        {{8, 4, 1, 0}, false},     // drawn backwards
        {{0, 1, 4}, false},        // one dot short
        {{0, 1, 4, 8, 7}, false},  // one dot more
        {{0, 4, 1, 8}, false},     // right dots, wrong order
        {{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::trace_matches(c.trace, "0148"), c.equal)
            << ::testing::PrintToString(c.trace);
    }
    // The empty trace failed in the table because "0148" has digits left over. Against an empty
    // code nothing is left over on either side, so the same trace matches.
    EXPECT_TRUE(core::trace_matches(std::vector<int>{}, ""));
}

TEST(PatternCode, PrecheckAsksWhetherTheTraceStartsTheCode) {
    // A true result needs two things at once: made is a prefix of the code, and pos equals the
    // length of made. "01" with pos 1 fails on the second although "01" does begin "0148", and
    // "041" with pos 3 fails on the first.
    const struct {
        std::string_view made;
        int pos;
        bool result;
    } cases[] =
        {
            {"", 0, true},       {"0", 1, true},    {"014", 3, true}, {"0148", 4, true},
            {"1", 1, false},     {"041", 3, false}, {"", -1, false},  {"", 5, false},
            {"01487", 5, false},  // longer than the code, even though it begins with all of it
            {"01", 1, false},     // pos is compared against the whole trace
        };
    for (const auto& c : cases) {
        EXPECT_EQ(core::precheck(c.made, "0148", c.pos), c.result)
            << "made=\"" << c.made << "\" pos=" << c.pos;
    }
    // Nothing drawn yet begins any code, the empty one included, as long as pos is 0. The second
    // check asks for a position one past the code's end, which cannot equal the length of an empty
    // trace.
    for (std::string_view code : {"", "5", "012345678"}) {
        EXPECT_TRUE(core::precheck("", code, 0)) << code;
        EXPECT_FALSE(core::precheck("", code, static_cast<int>(code.size()) + 1)) << code;
    }
}

// The draw areas call these with their own handle types; a handle compares by identity.
struct Handle {
    int id;
    // Equality of the id is the one operation this type offers, so the list helpers tested with it
    // cannot come to depend on an order, a hash or a conversion to int.
    bool operator==(const Handle&) const = default;
};

TEST(PatternCode, OnListAndTakeBackWorkOnAnyHandleList) {
    const Handle d1{1}, d2{2}, d3{3}, d9{9};
    const std::vector<Handle> trace = {d1, d2, d3};

    EXPECT_TRUE(core::on_list(trace, d1));
    EXPECT_TRUE(core::on_list(trace, d3));
    EXPECT_FALSE(core::on_list(trace, d9));
    EXPECT_FALSE(core::on_list(std::vector<Handle>{}, d1));

    // Only the dot before the last takes back the last one.
    EXPECT_TRUE(core::is_take_back(trace, d2));
    EXPECT_FALSE(core::is_take_back(trace, d1));
    EXPECT_FALSE(core::is_take_back(trace, d3));
    EXPECT_FALSE(core::is_take_back(trace, d9));

    // A list of one or none has no dot before the last, so no handle can be a take-back, not even
    // d1 when d1 is the whole trace.
    for (const Handle& h : {d1, d2, d3, d9}) {
        EXPECT_FALSE(core::is_take_back(std::vector<Handle>{d1}, h)) << h.id;
        EXPECT_FALSE(core::is_take_back(std::vector<Handle>{}, h)) << h.id;
    }
    // Two entries are the shortest trace with a take-back: d1 is the last, and d3, just before it,
    // undoes it.
    EXPECT_TRUE(core::is_take_back(std::vector<Handle>{d3, d1}, d3));

    // Not tied to vectors: a linked list of ints works the same way.
    const std::list<int> positions = {0, 1, 2};
    EXPECT_TRUE(core::is_take_back(positions, 1));
    EXPECT_TRUE(core::on_list(positions, 2));
}

TEST(DotGrid, NamesAndIndicesAgree) {
    // Indices count from 0 and names from 1, so index 4 is "Dot_5". Going through row and column
    // must come back to the same index.
    for (int i = 0; i < core::kDotCount; ++i) {
        const std::string name = core::dot_name(i);
        EXPECT_EQ(name, "Dot_" + std::to_string(i + 1));
        EXPECT_EQ(core::dot_index_from_name(name), i);
        EXPECT_EQ(core::dot_index(core::dot_row(i), core::dot_column(i)), i);
    }
    EXPECT_EQ(core::dot_name(-1), "");
    EXPECT_EQ(core::dot_name(9), "");
    // "Dot_0" and "Dot_10" lie just outside the nine dots. The others are near misses in spelling:
    // wrong case, a leading zero, a trailing space, a missing underscore. A name must match
    // exactly or it gives no index.
    for (std::string_view bad : {"", "Dot_0", "Dot_10", "dot_1", "Dot_01", "Dot_1 ", "Dot1"}) {
        EXPECT_EQ(core::dot_index_from_name(bad), std::nullopt) << '"' << bad << '"';
    }
    // Rows are counted first, three dots to a row: 5 is 1 * 3 + 2, so row 1 and column 2, and row
    // 2 with column 0 is 2 * 3 + 0 = 6.
    EXPECT_EQ(core::dot_row(5), 1);
    EXPECT_EQ(core::dot_column(5), 2);
    EXPECT_EQ(core::dot_index(2, 0), 6);
}

TEST(LongTravel, TableIsExactlyTheSkippedMiddleDots) {
    // Every ordered pair on one row, column or diagonal with exactly one dot between them.
    std::map<std::pair<int, int>, int> expected;
    for (int a = 0; a < core::kDotCount; ++a) {
        for (int b = 0; b < core::kDotCount; ++b) {
            const int dr = core::dot_row(b) - core::dot_row(a);
            const int dc = core::dot_column(b) - core::dot_column(a);
            // The last part picks out diagonals. From 0 to 5 the difference is one row and two
            // columns, so none of the three holds and the knight-like step has no middle dot.
            const bool straight = dr == 0 || dc == 0 || std::abs(dr) == std::abs(dc);
            if (a != b && straight && std::max(std::abs(dr), std::abs(dc)) == 2) {
                // Both differences are 0, 2 or -2 here, so halving them is exact. From 8 to 0 they
                // are -2 and -2, and one step of -1 and -1 from row 2, column 2 gives the centre,
                // dot 4.
                expected[{a, b}] =
                    core::dot_index(core::dot_row(a) + dr / 2, core::dot_column(a) + dc / 2);
            }
        }
    }
    // Equal sizes are one part of the proof. With no row listed twice and every row found in the
    // expected map, the table can neither lack a pair nor hold one too many.
    ASSERT_EQ(expected.size(), core::kLongTravels.size());

    std::set<std::pair<int, int>> rows;
    for (const auto& row : core::kLongTravels) {
        const auto from = core::dot_index_from_name(row.from);
        const auto to = core::dot_index_from_name(row.to);
        // Has to stop the test on failure, because both optionals are dereferenced just below. The
        // same goes for the iterator checked against end() before its value is read.
        ASSERT_TRUE(from && to) << row.from << " -> " << row.to;
        EXPECT_TRUE(rows.insert({*from, *to}).second) << "duplicate row " << row.from;
        const auto it = expected.find({*from, *to});
        ASSERT_NE(it, expected.end()) << "no long travel: " << row.from << " -> " << row.to;
        EXPECT_EQ(it->second, row.between) << row.from << " -> " << row.to;
    }

    // Both lookups agree with the geometry over the whole grid, including the pairs with no row.
    for (int a = 0; a < core::kDotCount; ++a) {
        for (int b = 0; b < core::kDotCount; ++b) {
            const auto it = expected.find({a, b});
            // Pairs without a middle dot are expected to give nullopt rather than some index. That
            // covers neighbours, knight-like steps and a dot paired with itself.
            const std::optional<int> want =
                it == expected.end() ? std::nullopt : std::optional<int>(it->second);
            EXPECT_EQ(long_travel_between(a, b), want) << a << " -> " << b;
            EXPECT_EQ(long_travel_between(core::dot_name(a), core::dot_name(b)), want)
                << a << " -> " << b;
        }
    }
}

TEST(LongTravel, LooksUpByExactName) {
    const struct {
        std::string_view from, to;
        std::optional<int> between;
    } cases[] = {
        {"Dot_1", "Dot_3", 1},
        {"Dot_3", "Dot_9", 5},
        {"Dot_8", "Dot_2", 4},
        {"Dot_1", "Dot_6", std::nullopt},  // knight-like
        {"Dot_5", "Dot_9", std::nullopt},  // neighbours
        {"", "Dot_3", std::nullopt},       // nothing taken yet: no stroke to come from
        {"dot_1", "Dot_3", std::nullopt},
        {"Dot_1", "Dot_3 ", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(long_travel_between(c.from, c.to), c.between) << c.from << " -> " << c.to;
    }
    // An index just below 0 or just above 8 is answered with no value, the same as a pair that
    // crosses nothing.
    EXPECT_EQ(long_travel_between(-1, 2), std::nullopt);
    EXPECT_EQ(long_travel_between(0, 9), std::nullopt);
}

TEST(CodeValidation, AcceptsTraceableCodes) {
    // Neighbours, diagonals and knight-like steps only; 0148 is the README's example.
    for (std::string_view code :
         {"01", "0148", "2467", "012345678", "876543210", "40", "05", "3146", "01258", "642"}) {
        // Success is the empty optional in both functions; check_code() adds the place to a reason
        // only when there is one. "642" passes although it runs corner to corner, since the middle
        // dot 4 is taken on the way and neither step is a long one.
        EXPECT_EQ(core::validate_code(code), std::nullopt) << code;
        EXPECT_EQ(core::check_code("where", code), std::nullopt) << code;
    }
}

TEST(CodeValidation, NamesTheFirstFault) {
    const struct {
        std::string_view code;
        std::string_view reason;
    } cases[] = {
        {"01a4", "character 'a' at index 2 is not a digit"},
        {" 01", "character ' ' at index 0 is not a digit"},
        {"01-", "character '-' at index 2 is not a digit"},
        {"0129", "digit 9 names no dot"},
        {"9", "digit 9 names no dot"},
        {"0140", "digit 0 is repeated; a trace takes each dot once"},
        {"33", "digit 3 is repeated; a trace takes each dot once"},
        {"4", "fewer than two digits; a trace needs two dots"},
        {"", "fewer than two digits; a trace needs two dots"},
        // A long-travel step: the free dot crossed would be taken on the way, a taken one
        // refuses the move.
        {"2468", "step 6 -> 8 crosses dot 7, which is not taken before it"},
        {"02", "step 0 -> 2 crosses dot 1, which is not taken before it"},
        {"3541", "step 3 -> 5 crosses dot 4, which is not taken before it"},
        {"102", "step 0 -> 2 crosses dot 1, which is taken before it, so the move is refused"},
        {"1428", "step 2 -> 8 crosses dot 5, which is not taken before it"},
        {"34106", "step 0 -> 6 crosses dot 3, which is taken before it, so the move is refused"},
        // The fault met first while reading wins.
        {"9x", "digit 9 names no dot"},
        {"00x", "digit 0 is repeated; a trace takes each dot once"},
        {"0299", "step 0 -> 2 crosses dot 1, which is not taken before it"},
        {"1210", "digit 1 is repeated; a trace takes each dot once"},
        {"13a5", "character 'a' at index 2 is not a digit"},
    };
    // Codes are judged digit by digit from the left. In "34106" the dots 3, 4, 1 and 0 are taken
    // before the step 0 -> 6 crosses 3, so that move is refused. In "3541" dot 4 does occur, but
    // after the step that crosses it, so it counts as not taken.
    for (const auto& c : cases) {
        EXPECT_EQ(core::validate_code(c.code), std::optional<std::string>(c.reason)) << c.code;
    }
}

TEST(CodeValidation, FormatsOneLoaderLine) {
    EXPECT_EQ(
        core::check_code("content/Chapters/Chapter 1/Level_4.json: Enemies[2].Pattern3[0]", "0129"),
        "content/Chapters/Chapter 1/Level_4.json: Enemies[2].Pattern3[0] = \"0129\": "
        "digit 9 names no dot");
    // Quotes and control characters in bad data must not break the line.
    EXPECT_EQ(core::check_code("f", "0\"\n"),
              "f = \"0\\\"\\x0a\": character '\\\"' at index 1 is not a digit");
    EXPECT_EQ(core::format_code_error("a.json: Pattern", "7", "fewer than two digits"),
              "a.json: Pattern = \"7\": fewer than two digits");
}

TEST(CodeValidation, ATurnHoldsOneToThreeTraceableCodes) {
    const struct {
        std::vector<std::string> codes;
        std::vector<std::string> report;
    } cases[] = {
        {{"0148"}, {}},
        {{"0148", "2467", "345"}, {}},
        {{"0148", "2468"},
         {"turn = \"2468\": step 6 -> 8 crosses dot 7, which is not taken before it"}},
        // Every bad code has its own line, in order.
        {{"0129", "01", "5"},
         {"turn = \"0129\": digit 9 names no dot",
          "turn = \"5\": fewer than two digits; a trace needs two dots"}},
        {{}, {"turn: no codes; a turn holds one to three"}},
        {{"01", "12", "34", "45"}, {"turn: 4 codes; a turn holds one to three"}},
        {{"01", "02", "34", "45"},
         {"turn = \"02\": step 0 -> 2 crosses dot 1, which is not taken before it",
          "turn: 4 codes; a turn holds one to three"}},
    };
    // Faults of single codes come first, in the order of the codes, and the fault in their number
    // comes last. Too many codes do not stop the check of each one: with four codes and a bad
    // "02", both lines are reported.
    for (const auto& c : cases)
        EXPECT_EQ(core::check_turn("turn", c.codes), c.report) << ::testing::PrintToString(c.codes);
}

}  // namespace
