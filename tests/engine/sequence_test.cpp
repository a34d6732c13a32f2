/*
 * Checks coroutine sequences that a component runs on a scene, with the frames stepped by hand.
 * Waiter's sequences leave marks in its public fields, and the tests read those marks between
 * frames to tell how far each body got. Starting a sequence runs it up to its first wait and later
 * frames resume it, until it finishes, is stopped, or its object is switched off or destroyed.
 */
#include <gtest/gtest.h>

#include "engine/scene.hpp"

using namespace engine;

namespace {

class Waiter : public Component {
public:
    int step = 0;
    int finished_frame = -1;
    Sequence run(float seconds) {
        step = 1;
        co_await wait(seconds);
        step = 2;
        finished_frame = static_cast<int>(scene().time.frame_count);
    }
    Sequence ticker() {
        for (;;) {
            ++ticks;
            co_await next_frame();
        }
    }
    // Stops every sequence of its own component from inside one of them.
    Sequence self_stopper() {
        co_await next_frame();
        stop_all_sequences();
        after_stop = true;  // the current step still finishes
        co_await next_frame();
        resumed_after_stop = true;
    }
    int ticks = 0;
    bool after_stop = false;
    bool resumed_after_stop = false;
};

void frame(Scene& s, float dt = 1.0f / 60.0f) {
    s.tick(dt);
    s.end_frame();
}

TEST(SequenceTest, WaitFollowsScaledTime) {
    Scene s;
    auto& w = s.create_object("w").add_component<Waiter>();
    s.time.time_scale = 0.05f;
    w.start_sequence(w.run(0.38f));
    EXPECT_EQ(w.step, 1) << "runs at once up to its first wait";
    // 0.38 scaled seconds at a scale of 0.05 are 7.6 real seconds: 456 frames of 1/60 s.
    int frames = 0;
    while (w.step != 2 && frames < 2000) {
        frame(s);
        ++frames;
    }
    EXPECT_GE(frames, 456);
    EXPECT_LE(frames, 458);

    s.time.time_scale = 0;
    // run sets step back from 2 to 1, so the check below sees a fresh sequence held at its wait.
    // The 100 frames are about 1.67 real seconds, far beyond 0.01.
    w.start_sequence(w.run(0.01f));
    for (int i = 0; i < 100; ++i)
        frame(s);
    EXPECT_EQ(w.step, 1) << "a paused game never finishes a scaled wait";
}

TEST(SequenceTest, ZeroWaitStillWaitsAFrame) {
    Scene s;
    auto& w = s.create_object("w").add_component<Waiter>();
    frame(s);
    w.start_sequence(w.run(0));
    EXPECT_EQ(w.step, 1);
    frame(s);
    EXPECT_EQ(w.step, 2);
}

TEST(SequenceTest, StopAllAndDeathEndSequences) {
    Scene s;
    auto& obj = s.create_object("w");
    auto& w = obj.add_component<Waiter>();
    w.start_sequence(w.ticker());
    // A one-second wait is about 60 frames, so this one is still waiting when both are stopped.
    w.start_sequence(w.run(1));
    EXPECT_EQ(w.running_sequence_count(), 2);
    frame(s);
    frame(s);
    // One tick comes from the start itself and one from each of the two frames.
    EXPECT_EQ(w.ticks, 3);
    w.stop_all_sequences();
    frame(s);
    EXPECT_EQ(w.ticks, 3);
    EXPECT_EQ(s.sequence_count(), 0u);

    w.start_sequence(w.self_stopper());
    w.start_sequence(w.ticker());
    frame(s);
    frame(s);
    EXPECT_TRUE(w.after_stop);
    EXPECT_FALSE(w.resumed_after_stop);
    EXPECT_EQ(s.sequence_count(), 0u);

    // Deactivating the object ends its sequences; destroying the component too.
    w.start_sequence(w.ticker());
    obj.set_active(false);
    EXPECT_EQ(s.sequence_count(), 0u);
    obj.set_active(true);
    w.start_sequence(w.ticker());
    s.destroy(obj);
    frame(s);
    EXPECT_EQ(s.sequence_count(), 0u);
}

TEST(SequenceTest, StartingOnInactiveObjectIsRefused) {
    Scene s;
    auto& obj = s.create_object("w");
    auto& w = obj.add_component<Waiter>();
    obj.set_active(false);
    w.start_sequence(w.run(1));
    // Zero means no part of the body ran: calling run only makes the sequence, and start_sequence
    // did not take it to its first wait.
    EXPECT_EQ(w.step, 0);
    EXPECT_EQ(s.sequence_count(), 0u);
}

}  // namespace
