// The outline pulse on a fixture object that carries the outline effect beside it, and on the
// enemy being fought in the game.
#include <gtest/gtest.h>

#include <algorithm>

#include "combat/Enemy.hpp"

#include "core/outline.hpp"
#include "engine/frame_loop.hpp"
#include "engine/scene.hpp"
#include "presentation/OutlineMe.hpp"
#include "support/game_fixture.hpp"

namespace {

TEST(OutlineMeTest, PulseIsAtTheOutlineColourAtWholeSecondsAndTheOtherAtHalfSeconds) {
    struct Case {
        double time;
        float speed, pulse;
    };
    // The product of time and speed is folded into a triangle wave of period 2: 7.75 * 2 = 15.5,
    // which is 1.5 past a whole period and so gives 0.5 on the way down. A speed of 0 holds the
    // pulse at 0, and a negative product mirrors, so 0.2 * -2 gives 0.4.
    const Case cases[] = {
        {0, 2, 0},      {0.25, 2, 0.5}, {0.5, 2, 1},   {1, 2, 0}, {1.5, 2, 1},    {2, 2, 0},
        {7.75, 2, 0.5}, {1, 1, 1},      {0.5, 1, 0.5}, {3, 0, 0}, {0.2, -2, 0.4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(OutlineMe::pulse(c.time, c.speed), c.pulse, 1e-6f)
            << "t=" << c.time << " speed=" << c.speed;
}

struct OutlinedObject {
    // Members initialise in declaration order: the loop, the object and the outline each need the
    // ones above them.
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    engine::SceneObject& object = scene.create_object("Target");
    core::Outline& outline = object.add_component<core::Outline>();
    OutlineMe* pulse = nullptr;
    OutlinedObject() {
        // Starts off, so an enabled effect later can only be the pulse's doing.
        outline.set_enabled(false);
        pulse = &object.add_component<OutlineMe>();
        pulse->outline_color = {{255, 204, 0, 255}};
        // Differs from the outline colour in alpha alone, so red and green hold still through the
        // pulse and alpha reads 1 - pulse.
        pulse->transparent_color = {{255, 204, 0, 0}};
    }
    // Frames until the game time has just passed `t`; the pulse's colour is that of the
    // frame's time.
    void run_to(double t) {
        // Runs no frame if `t` is already reached, so callers pass rising times.
        while (scene.time.time < t)
            loop.step();
    }
};

TEST(OutlineMeTest, SwitchesTheEffectOnWhileEnabledAndSetsItsFrontColourEveryFrame) {
    OutlinedObject o;
    o.loop.step();
    EXPECT_TRUE(o.outline.enabled()) << "on at enable";
    for (double t : {0.5, 1.0, 1.25, 2.5}) {
        o.run_to(t);
        // Worked out from the time actually reached, which may lie past `t`. The fixture never
        // sets a speed, so the 2 has to match the component's default.
        const float p = OutlineMe::pulse(o.scene.time.time, 2);
        EXPECT_NEAR(o.outline.color.r, 1, 1e-6f);
        EXPECT_NEAR(o.outline.color.g, 0.8f, 1e-6f) << "204 / 255";
        EXPECT_NEAR(o.outline.color.a, 1 - p, 1e-5f) << "t=" << o.scene.time.time;
    }
    o.pulse->set_enabled(false);
    EXPECT_FALSE(o.outline.enabled()) << "off at disable";
}

TEST(OutlineMeTest, LooksTheEffectUpAgainAtEveryEnable) {
    OutlinedObject o;
    o.loop.step();
    o.pulse->set_enabled(false);
    // `o.outline` refers to a destroyed component from here on; only `replacement` may be used.
    o.scene.destroy(o.outline);
    o.loop.step();
    auto& replacement = o.object.add_component<core::Outline>();
    replacement.set_enabled(false);
    o.pulse->set_enabled(true);
    // No frame runs in between, so the lookup has to happen within the enable itself.
    EXPECT_TRUE(replacement.enabled());
    o.loop.step();
    EXPECT_NEAR(replacement.color.g, 0.8f, 1e-6f);
}

}  // namespace

namespace {

// In the game: the enemy being fought pulses, the others do not, and a kill ends its pulse.
class FoughtEnemyOutline : public support::GameFixture {};

TEST_F(FoughtEnemyOutline, TheEnemyOfTheOpenEncounterPulsesUntilItDies) {
    build_world();
    frames(2);
    std::vector<engine::SceneObject*> enemies = scene().find_all_with_tag("Enemy");
    ASSERT_GE(enemies.size(), 2u);
    // Leftmost first, so that enemies[0] is the one the hero is brought to from the left.
    std::sort(enemies.begin(), enemies.end(), [](auto* a, auto* b) {
        return a->transform().position().x < b->transform().position().x;
    });
    auto outlined = [](engine::SceneObject* e) {
        auto* o = e->get_component<core::Outline>();
        return o && o->is_active_and_enabled();
    };
    for (auto* e : enemies)
        EXPECT_FALSE(outlined(e)) << e->name() << ": none before its encounter";

    engine::SceneObject* first = enemies[0];
    engine::SceneObject* hero = scene().find("Player");
    const engine::Vec3 range = first->find("Range")->transform().position();
    // One unit short of the range first, with frames run there, so the next move enters it from
    // outside.
    hero->transform().set_position({range.x - 1, 0, 0});
    frames(2);
    hero->transform().set_position({range.x, 0, 0});
    frames(3);
    EXPECT_TRUE(outlined(first));
    EXPECT_FALSE(outlined(enemies[1]));

    first->get_component<Enemy>()->Death_Animation();
    // Checked without running a frame: the outline must be off by the time the death call returns.
    EXPECT_FALSE(outlined(first)) << "a kill ends its pulse";
}

}  // namespace
