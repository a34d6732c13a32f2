// Slow motion through the real frame loop: a fixture object with TimeManager beside nothing
// else, asking the scene's time-scale owner.
#include <gtest/gtest.h>

#include "engine/frame_loop.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "presentation/TimeManager.hpp"

namespace {

// Each test gets a scene with one TimeManager and steps it through the frame loop. The tests ask
// for slow motion, end it, and read back the time scale, the fixed step and the holds on the
// scene's time owner. The loop is built from the scene, so the scene has to be declared first.
struct SlowScene {
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    TimeManager* time = nullptr;
    SlowScene() {
        time = &scene.create_object("Time").add_component<TimeManager>();
        // The manager's first frame drops any leftover slow-motion request, so it must be over
        // before a test calls DoSlowmotion.
        loop.step();
    }
};

TEST(TimeManagerTest, SlowMotionStartsAndStopsWithTheFixedStepShrunkAndRestored) {
    engine::LogCapture log;
    SlowScene s;
    EXPECT_EQ(s.scene.time.fixed_delta_time, 0.02f);
    s.time->DoSlowmotion();
    EXPECT_FLOAT_EQ(s.scene.time.time_scale, 0.05f);
    // The step shrinks by the same factor as the scale, 0.02 * 0.05 = 0.001, so a real frame needs
    // as many physics steps as before.
    EXPECT_FLOAT_EQ(s.scene.time.fixed_delta_time, 0.001f);
    s.loop.run(120);
    EXPECT_FLOAT_EQ(s.scene.time.time_scale, 0.05f) << "it does not end by itself";
    s.time->StopSlowMotion();
    EXPECT_EQ(s.scene.time.time_scale, 1);
    EXPECT_FLOAT_EQ(s.scene.time.fixed_delta_time, 0.02f);
    EXPECT_EQ(log.count("SSSSTART SLOW MOTION!!!!"), 1);
    EXPECT_EQ(log.count("STOP SLOW MOTION!!!!"), 1);
}

// A frame runs at most eight physics steps: with the slow-motion step at full speed, a body
// would fall at half its speed.
TEST(TimeManagerTest, AfterSlowMotionPhysicsRunsAtRealSpeed) {
    SlowScene s;
    engine::PhysicsWorld physics(s.scene);
    auto& body = s.scene.create_object("Stone").add_component<engine::RigidBody>();
    s.scene.find("Stone")->add_component<engine::Collider>().set_box({0.2f, 0.2f, 0.2f});
    s.time->DoSlowmotion();
    s.loop.run(30);
    // Were the step left at 0.001, a 1/60 s frame would need about 17 steps, and eight cover only
    // 0.008 s.
    s.time->StopSlowMotion();
    // The stone already fell a little during slow motion, so speed and height are measured afresh
    // from here.
    body.velocity = {};
    const float y0 = body.position().y;
    s.loop.run(60);  // one second of real time at full speed
    EXPECT_NEAR(body.velocity.y, -9.81f, 0.3f);
    EXPECT_NEAR(y0 - body.position().y, 0.5f * 9.81f, 0.3f);
}

TEST(TimeManagerTest, AFreshTimeManagerEndsLeftoverSlowMotionButNotAPause) {
    SlowScene s;
    s.time->DoSlowmotion();
    s.scene.time_owner.hold("pause", 0);
    s.scene.create_object("Time again").add_component<TimeManager>();
    s.loop.step();
    EXPECT_FALSE(s.scene.time_owner.holds(TimeManager::kSlowMotionRequest));
    // The pause holds the scale at 0 but leaves the fixed step at full size.
    EXPECT_EQ(s.scene.time.fixed_delta_time, 0.02f);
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
