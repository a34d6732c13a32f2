// Stored values the checksum cannot vouch for: an edited store with a counter or a level out
// of its range starts the game on the default, says so once, and keeps what is in range.
#include <gtest/gtest.h>

#include <climits>

#include "support/game_fixture.hpp"

namespace {

class StoredValues : public support::GameFixture {};

TEST_F(StoredValues, OutOfRangeValuesAreReportedOnceAndReadAsTheirDefault) {
    struct Case {
        const char* key;
        int stored;
        int read;  // what the game reads
    };
    const Case cases[] = {
        {"at2", INT_MAX, 0}, {"at2", 7, 0},         {"at2", -5, 0},      {"at2", 4, 4},
        {"at", 5, 0},        {"at", 4, 4},          {"at3", 6, 0},       {"at3", 5, 5},
        {"Level", -3, 1},    {"Level", 10, 10},     {"Chapter", 99, 1},  {"Chapter", 3, 3},
        {"Stars_1_2", 4, 0}, {"Stars_3_10", -1, 0}, {"Stars_2_5", 3, 3}, {"Stars_1_1", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.stored));
        std::filesystem::remove(dir_ / "preferences.txt");
        store_before_build(c.key, c.stored);
        log_.lines.clear();
        build_world();
        frames(2);
        const bool outside = c.read != c.stored;
        int reports = 0;
        for (const std::string& line : log_.lines)
            if (line.find("stored \"" + std::string(c.key) + "\"") != std::string::npos) ++reports;
        EXPECT_EQ(reports, outside ? 1 : 0);
        const std::string key = c.key;
        const int fallback = key == "Level" || key == "Chapter" ? 1 : 0;
        EXPECT_EQ(prefs().get_int(c.key, fallback), c.read);
    }
}

// The attack counters are the only keys whose saves skip the flush to disk: progress, stars
// and settings must outlive a power cut.
TEST_F(StoredValues, OnlyTheAttackCountersAreLight) {
    build_world();
    for (const char* key : {"at", "at2", "at3"})
        EXPECT_TRUE(prefs().light_key(key)) << key;
    for (const char* key : {"Level", "Chapter", "Stars_1_1", "Stars_3_10", "sound", "vibration"})
        EXPECT_FALSE(prefs().light_key(key)) << key;
}

// A second game on the same data directory saves nothing: neither progress nor reports, which
// would interleave with the owner's.
TEST_F(StoredValues, ASecondInstanceWritesNoReports) {
    engine::Preferences owner(dir_);
    owner.load();
    ASSERT_FALSE(owner.claim_directory());
    build_world();
    frames(2);
    EXPECT_FALSE(world_->analytics().recent().empty()) << "the reports are still made";
    EXPECT_FALSE(std::filesystem::exists(dir_ / "analytics.jsonl"));
}

}  // namespace
