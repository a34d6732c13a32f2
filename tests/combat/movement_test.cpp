#include "combat/PlayerMovementNew.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/animation.hpp"
#include "engine/animation_def.hpp"
#include "engine/frame_loop.hpp"
#include "engine/log.hpp"

using engine::AnimationController;
using engine::ControllerBuilder;

namespace {

// A controller with the given float parameters, in that order, and one looping state.
std::shared_ptr<const engine::ControllerDef> controller(std::initializer_list<const char*> floats) {
    ControllerBuilder b("hero");
    for (const char* name : floats)
        b.floating(name);
    b.state("Idle", 1.0f, true);
    return b.build();
}

// The controller and whether it has a "Speed" are kept between frames: after each change of
// controller or definition the hero's speed must reach the one it has now.
TEST(PlayerMovement, TellsTheControllerItHasNowItsSpeed) {
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    engine::LogCapture log;
    engine::SceneObject& hero = scene.create_object("Player");
    auto* anim = &hero.add_component<AnimationController>(controller({"Speed"}));
    auto& movement = hero.add_component<PlayerMovementNew>();
    movement.run = true;
    movement.run_speed = 4;
    loop.step(1.0f / 60);
    EXPECT_EQ(anim->get_float("Speed"), 4);

    // Without a "Speed" there is nothing to tell, and nothing to complain about.
    anim->set_definition(controller({"Other"}));
    loop.step(1.0f / 60);
    // Back to one, found at another place among the parameters.
    anim->set_definition(controller({"Other", "Blend", "Speed"}));
    movement.run_speed = 6;
    loop.step(1.0f / 60);
    EXPECT_EQ(anim->get_float("Speed"), 6);

    // Another controller in the old one's place (made first, so it lives elsewhere).
    auto* next = &hero.add_component<AnimationController>(controller({"Blend", "Speed"}));
    scene.destroy(*anim);
    anim = next;
    loop.step(1.0f / 60);
    movement.run_speed = 5;
    loop.step(1.0f / 60);
    EXPECT_EQ(anim->get_float("Speed"), 5);
    movement.run = false;
    loop.step(1.0f / 60);
    EXPECT_EQ(anim->get_float("Speed"), 0) << "standing still";

    for (const std::string& line : log.lines)
        EXPECT_EQ(line.find("Speed"), std::string::npos) << line;
}

}  // namespace
