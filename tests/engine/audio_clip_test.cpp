// A deferred clip can be handed its samples by another worker that ran the same recipe: the
// browser makes its cues off the main thread that way.

#include <gtest/gtest.h>

#include <vector>

#include "engine/audio.hpp"

namespace {

TEST(AudioClip, ProvidedSamplesStandForTheMakerOnlyWhenTheyFit) {
    int made = 0;
    auto defer = [&](engine::AudioClip& c) {
        c.defer(4, [&] {
            ++made;
            return std::vector<float>{1, 1, 1, 1};
        });
    };
    {
        engine::AudioClip c;
        defer(c);
        EXPECT_FALSE(c.provide({0.5f, 0.5f, 0.5f}));  // not the clip's length
        EXPECT_FALSE(c.ready());
        EXPECT_TRUE(c.provide({0.5f, 0.25f, 0, -0.5f}));
        EXPECT_TRUE(c.ready());
        EXPECT_EQ(c.data(), (std::vector<float>{0.5f, 0.25f, 0, -0.5f}));
        EXPECT_FALSE(c.provide({0, 0, 0, 0}));  // the first samples stay
        EXPECT_EQ(c.data()[0], 0.5f);
        EXPECT_EQ(made, 0);
    }
    {
        engine::AudioClip c;
        defer(c);
        EXPECT_EQ(c.data()[0], 1);
        EXPECT_FALSE(c.provide({0, 0, 0, 0}));  // made here already
        EXPECT_EQ(c.data()[0], 1);
        EXPECT_EQ(made, 1);
    }
    engine::AudioClip plain;
    plain.samples = {1, 2};
    EXPECT_FALSE(plain.provide({3, 4}));
    EXPECT_EQ(plain.data(), (std::vector<float>{1, 2}));
}

}  // namespace
