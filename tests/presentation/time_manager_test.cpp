// Slow motion through the real frame loop: a fixture object with TimeManager beside nothing
// else, asking the scene's time-scale owner.
#include <gtest/gtest.h>

#include "engine/frame_loop.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "presentation/TimeManager.hpp"

namespace {

struct SlowScene {
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    TimeManager* time = nullptr;
    SlowScene() {
        time = &scene.create_object("Time").add_component<TimeManager>();
        loop.step();
    }
};

TEST(TimeManagerTest, SlowMotionStartsAndStopsWithTheFixedStepLeftShrunk) {
    engine::LogCapture log;
    SlowScene s;
    EXPECT_EQ(s.scene.time.fixed_delta_time, 0.02f);
    s.time->DoSlowmotion();
    EXPECT_FLOAT_EQ(s.scene.time.time_scale, 0.05f);
    EXPECT_FLOAT_EQ(s.scene.time.fixed_delta_time, 0.001f);
    s.loop.run(120);
    EXPECT_FLOAT_EQ(s.scene.time.time_scale, 0.05f) << "it does not end by itself";
    s.time->StopSlowMotion();
    EXPECT_EQ(s.scene.time.time_scale, 1);
    EXPECT_FLOAT_EQ(s.scene.time.fixed_delta_time, 0.001f);
    EXPECT_EQ(log.count("SSSSTART SLOW MOTION!!!!"), 1);
    EXPECT_EQ(log.count("STOP SLOW MOTION!!!!"), 1);
}

TEST(TimeManagerTest, AFreshTimeManagerEndsLeftoverSlowMotionButNotAPause) {
    SlowScene s;
    s.time->DoSlowmotion();
    s.scene.time_owner.hold("pause", 0);
    s.scene.create_object("Time again").add_component<TimeManager>();
    s.loop.step();
    EXPECT_FALSE(s.scene.time_owner.holds(TimeManager::kSlowMotionRequest));
    EXPECT_EQ(s.scene.time.time_scale, 0) << "still paused";
    s.scene.time_owner.release("pause");
    EXPECT_EQ(s.scene.time.time_scale, 1);
}

TEST(TimeManagerTest, AFactorOutsideZeroToOneIsRefusedAndLeavesTimeAsItWas) {
    engine::LogCapture log;
    SlowScene s;
    s.time->slowdownFactor = -0.05f;
    s.time->DoSlowmotion();
    EXPECT_EQ(s.scene.time.time_scale, 1);
    EXPECT_EQ(s.scene.time.fixed_delta_time, 0.02f);
    EXPECT_EQ(log.count("time scale: the request \"slow motion\" asks for a scale outside 0 to "
                        "1: -0.050000"),
              1);
}

}  // namespace
