// The stars of a win and the best of them kept per level.
#include <gtest/gtest.h>

#include "core/stars.hpp"

namespace {

TEST(Stars, TheRuleReadsMistakesAndHealthLeft) {
    struct Case {
        int wrong, time_outs, health, stars;
    };
    const Case cases[] = {
        {0, 0, 100, 3}, {0, 0, 70, 3},  {0, 0, 69, 2},  // a clean try needs health 70
        {1, 0, 100, 2}, {0, 1, 100, 2}, {1, 1, 40, 2},  // two mistakes of either kind
        {1, 1, 39, 1},  {2, 1, 100, 1}, {0, 3, 100, 1},
        {0, 0, 39, 1},  {0, 0, 1, 1},  // any win earns a star
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.wrong) + " wrong, " + std::to_string(c.time_outs) +
                     " time-outs, health " + std::to_string(c.health));
        EXPECT_EQ(core::stars_for({c.wrong, c.time_outs, c.health}), c.stars);
    }
}

TEST(Stars, OnlyABetterWinMovesTheBestAndEachLevelKeepsItsOwn) {
    engine::Preferences prefs;
    EXPECT_EQ(core::stars_key(2, 10), "Stars_2_10");
    EXPECT_EQ(core::best_stars(prefs, 1, 4), 0) << "never won";
    EXPECT_TRUE(core::keep_best_stars(prefs, 1, 4, 2));
    EXPECT_FALSE(core::keep_best_stars(prefs, 1, 4, 1));
    EXPECT_FALSE(core::keep_best_stars(prefs, 1, 4, 2));
    EXPECT_EQ(core::best_stars(prefs, 1, 4), 2);
    EXPECT_TRUE(core::keep_best_stars(prefs, 1, 4, 3));
    EXPECT_EQ(core::best_stars(prefs, 1, 4), 3);
    EXPECT_EQ(core::best_stars(prefs, 1, 5), 0);
    EXPECT_EQ(core::best_stars(prefs, 2, 4), 0);
    // A value no rule gives is read as nothing won rather than trusted.
    prefs.set_int("Stars_3_1", 9);
    EXPECT_EQ(core::best_stars(prefs, 3, 1), 0);
}

}  // namespace
