// The sanitizer build must stop at undefined behaviour, not report it and carry on: each case
// runs in a child that has to die of it.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

namespace {

// Values from outside, so the compiler cannot fold the faults away.
[[maybe_unused]] int from_text(const char* s) {
    return std::atoi(s);
}

TEST(SanitizerBuild, UndefinedBehaviourStopsTheProgram) {
#ifndef TRACEBLADE_SANITIZED
    GTEST_SKIP() << "only the sanitizer preset checks this";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            volatile int x = INT_MAX - 1 + from_text("1");
            volatile int y = x + from_text("1");  // signed overflow
            (void)y;
        },
        "signed integer overflow");
    EXPECT_DEATH(
        {
            volatile float f = 1e20f * static_cast<float>(from_text("1"));
            volatile int i = static_cast<int>(f);  // beyond int
            (void)i;
        },
        "outside the range of representable values");
    EXPECT_DEATH(
        {
            volatile int shift = 31 + from_text("2");
            volatile int v = 1 << shift;  // shift past the width
            (void)v;
        },
        "shift exponent");
#endif
}

}  // namespace
