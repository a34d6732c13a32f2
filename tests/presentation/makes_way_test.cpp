#include "presentation/MakesWayFor.hpp"

#include <gtest/gtest.h>

#include "engine/frame_loop.hpp"
#include "engine/ui.hpp"

using engine::SceneObject;
using engine::UiGroup;

// The slots fade while a hint shows and come back after it; the group faded is the one the
// slots have now, found again when it is replaced.
TEST(MakesWayFor, FadesWhileAnotherShowsThroughTheGroupItHasNow) {
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    SceneObject& slots = scene.create_object("Slots");
    SceneObject& hint = scene.create_object("Hint");
    auto* group = &slots.add_component<UiGroup>();
    slots.add_component<MakesWayFor>().others = {&hint};
    loop.step(1.0f / 60);
    EXPECT_EQ(group->alpha(), 0) << "the hint shows";
    hint.set_active(false);
    loop.step(1.0f / 60);
    EXPECT_EQ(group->alpha(), 1);

    // A new group in the old one's place (made first, so it lives elsewhere).
    auto* next = &slots.add_component<UiGroup>();
    scene.destroy(*group);
    group = next;
    loop.step(1.0f / 60);
    hint.set_active(true);
    loop.step(1.0f / 60);
    EXPECT_EQ(group->alpha(), 0);
}
