// Recorded input keeps its floats as text: every float must read back as itself, and text that
// is not a plain finite decimal must be refused, the same with every standard library.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/float_text.hpp"
#include "engine/random.hpp"

namespace {

TEST(FloatText, ShortestTextReadsBackAsTheSameFloat) {
    const struct {
        float v;
        const char* text;
    } cases[] = {{540, "540"}, {1480, "1480"},   {0.1f, "0.1"},    {-3.25f, "-3.25"},
                 {0, "0"},     {1e20f, "1e+20"}, {1e-7f, "1e-07"}, {123456792.0f, "123456792"}};
    for (const auto& c : cases) {
        EXPECT_EQ(engine::shortest_float_text(c.v), c.text);
        float back = -1;
        ASSERT_TRUE(engine::parse_float_text(engine::shortest_float_text(c.v), back)) << c.text;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(c.v));
    }
    // Random bit patterns of finite floats all come back bit for bit.
    engine::Random rng(7);
    for (int i = 0; i < 20000; ++i) {
        const float v = std::bit_cast<float>(static_cast<std::uint32_t>(rng.next_u64()));
        if (!std::isfinite(v) || v == 0) continue;
        float back = 0;
        ASSERT_TRUE(engine::parse_float_text(engine::shortest_float_text(v), back));
        ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(v))
            << engine::shortest_float_text(v);
    }
}

TEST(FloatText, OnlyPlainFiniteDecimalsParse) {
    for (const char* bad : {"", "-", ".", "nan", "inf", "-inf", "infinity", "0x10", "1e", "1e+",
                            " 1", "1 ", "+1", "1.2.3", "1e99", "12a"}) {
        float out = 42;
        EXPECT_FALSE(engine::parse_float_text(bad, out)) << '"' << bad << '"';
        EXPECT_EQ(out, 42) << bad;
    }
    float out = 0;
    EXPECT_TRUE(engine::parse_float_text("-12.5e1", out));
    EXPECT_EQ(out, -125);
    EXPECT_TRUE(engine::parse_float_text(".5", out));
    EXPECT_EQ(out, 0.5f);
}

}  // namespace
