// The one owner of the time scale, through the real frame loop: named requests that combine
// (the slowest wins), timed ones that end in real time, and bad requests refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/frame_loop.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A scene with its loop and a shortcut to its time owner. Both are bound to scene, so scene has to
// stay declared before them: members are set up in declaration order.
struct Owned {
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    engine::TimeScaleOwner& owner = scene.time_owner;
    float scale() const { return scene.time.time_scale; }
    // Scaled seconds one frame moves the game by.
    double advance_of_one_frame() {
        const double before = scene.time.time;
        loop.step(kFrame);
        return scene.time.time - before;
    }
};

TEST(TimeScaleOwner, PauseAndSlowMotionCombineInEitherOrderAndNeitherUndoesTheOther) {
    struct Case {
        const char* order;
        bool pause_released_first;
        float between;  // the scale after the first release
    };
    // Each order leaves the other request in force: with the pause released first the 0.05
    // remains, with slow motion released first the pause keeps 0.
    const Case cases[] = {{"pause during slow motion, then resume", true, 0.05f},
                          {"slow motion stopped during the pause", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        Owned o;
        ASSERT_TRUE(o.owner.hold("slow motion", 0.05f));
        EXPECT_FLOAT_EQ(o.scale(), 0.05f);
        EXPECT_NEAR(o.advance_of_one_frame(), 0.05 * kFrame, 1e-7);
        ASSERT_TRUE(o.owner.hold("pause", 0));
        EXPECT_EQ(o.scale(), 0) << "the pause wins while held";
        EXPECT_EQ(o.advance_of_one_frame(), 0);

        o.owner.release(c.pause_released_first ? "pause" : "slow motion");
        EXPECT_FLOAT_EQ(o.scale(), c.between);
        EXPECT_NEAR(o.advance_of_one_frame(), c.between * kFrame, 1e-7);
        o.owner.release(c.pause_released_first ? "slow motion" : "pause");
        EXPECT_EQ(o.scale(), 1);
        EXPECT_NEAR(o.advance_of_one_frame(), kFrame, 1e-7);
    }
}

TEST(TimeScaleOwner, ATimedRequestEndsByItselfInRealTimeEvenWhilePaused) {
    Owned o;
    o.loop.step(kFrame);
    // 0.105 s lies between six frames (0.1 s) and seven (about 0.117 s), clear of a frame
    // boundary, so rounding cannot move the end. Counted in scaled time it would last 2.1 s, or
    // 126 frames, past the loop's limit of 60.
    ASSERT_TRUE(o.owner.hold_for("hit stop", 0.05f, 0.105f));
    EXPECT_FLOAT_EQ(o.scale(), 0.05f);
    int slowed = 0;
    while (o.owner.holds("hit stop") && slowed < 60) {
        o.loop.step(kFrame);
        // Read after the step: the seventh step ends the request, so the scale is already 1 and
        // that frame is not counted.
        if (o.scale() < 1) ++slowed;
    }
    // Six frames at 60 per second fit in its real time; the seventh runs freely.
    EXPECT_EQ(slowed, 6);
    EXPECT_EQ(o.scale(), 1);

    // Asked again while it lasts, it starts over; a pause over it outlasts it.
    ASSERT_TRUE(o.owner.hold_for("hit stop", 0.05f, 0.105f));
    o.loop.step(kFrame);
    ASSERT_TRUE(o.owner.hold_for("hit stop", 0.05f, 0.105f));
    ASSERT_TRUE(o.owner.hold("pause", 0));
    // Seven frames have now passed since the first request, enough to end it, but only six since
    // the restart.
    o.loop.run(6);
    EXPECT_TRUE(o.owner.holds("hit stop")) << "restarted, so not over yet";
    o.loop.run(1);
    EXPECT_FALSE(o.owner.holds("hit stop")) << "real time runs on under the pause";
    EXPECT_EQ(o.scale(), 0) << "still paused";
    o.owner.release("pause");
    EXPECT_EQ(o.scale(), 1);
}

TEST(TimeScaleOwner, BadRequestsAreRefusedWithAReasonAndChangeNothing) {
    // NaN compares false with every number, so a plain test for below 0 or above 1 would let it
    // through; it is tried as scale and as duration.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float scale;
        float seconds;  // 0: held until released
        const char* line;
    };
    // The last two reuse the name of the request already held, with 0.1 for its 0.05, so a refusal
    // that still overwrote it would show in the scale.
    const Case cases[] = {
        {"", 0.5f, 0, "time scale: a request needs a name"},
        {"fast", 2, 0,
         "time scale: the request \"fast\" asks for a scale outside 0 to 1: 2.000000"},
        {"back", -0.5f, 0,
         "time scale: the request \"back\" asks for a scale outside 0 to 1: -0.500000"},
        {"nan", nan, 0, "time scale: the request \"nan\" asks for a scale outside 0 to 1: nan"},
        {"slow motion", 0.1f, -1,
         "time scale: the request \"slow motion\" needs a positive real duration, not "
         "-1.000000"},
        {"slow motion", 0.1f, nan,
         "time scale: the request \"slow motion\" needs a positive real duration, not nan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Owned o;
        ASSERT_TRUE(o.owner.hold("slow motion", 0.05f));
        engine::LogCapture log;
        // Zero picks hold; -1 and NaN both differ from 0 and so reach hold_for.
        const bool taken = c.seconds == 0 ? o.owner.hold(c.name, c.scale)
                                          : o.owner.hold_for(c.name, c.scale, c.seconds);
        // An accepted 0.5 or 2 would lose to the held 0.05 and leave the scale unchanged, so the
        // return value and the log line are what prove the refusal.
        EXPECT_FALSE(taken);
        EXPECT_EQ(log.count(c.line), 1);
        EXPECT_FLOAT_EQ(o.scale(), 0.05f) << "the held request stands as it was";
        o.loop.run(30);
        EXPECT_TRUE(o.owner.holds("slow motion"));
        EXPECT_FLOAT_EQ(o.scale(), 0.05f);
    }
    // Releasing what nobody holds is harmless.
    Owned o;
    o.owner.release("pause");
    EXPECT_EQ(o.scale(), 1);
}

}  // namespace
