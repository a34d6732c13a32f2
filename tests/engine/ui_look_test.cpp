// Looks declared by animation states, applied to interface objects: the object's own look and
// a named part shown by another object, sampled over the clip, and the rest between states.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/animation.hpp"
#include "engine/frame_loop.hpp"
#include "engine/ui.hpp"
#include "engine/ui_look.hpp"

using namespace engine;

namespace {

const char* kPanel = R"({
  "parameters": [{"name": "bad", "type": "trigger"}],
  "states": [
    {"name": "idle", "length": 1, "loop": true},
    {"name": "bad", "length": 1,
     "look": {"scale": [[0, 1], [0.5, 2], [1, 1]],
              "parts": {"flash": {"alpha": [[0, 1], [1, 0]], "color": [[0, [1, 0, 0, 1]]],
                                  "offset_x": [[0, 0], [0.5, 30], [1, 0]]}}},
     "transitions": [{"to": "idle", "exit_time": 1}]}
  ],
  "any_state": [{"to": "bad", "conditions": [{"param": "bad"}]}]
})";

TEST(UiLookTest, StatesDriveTheirObjectAndTheirPartsThenRest) {
    std::string error;
    auto def = parse_controller_def(nlohmann::json::parse(kPanel), "panel.json", error);
    ASSERT_TRUE(def) << error;
    Scene scene;
    scene.time.maximum_delta_time = 1;  // quarter-second frames step through the clip's keys
    FrameLoop loop(scene);
    SceneObject& panel = scene.create_object("Panel");
    panel.add_component<UiRect>();
    auto& anim = panel.add_component<AnimationController>(def);
    panel.add_component<UiLook>();
    SceneObject& flash = scene.create_object("Flash");
    flash.add_component<UiRect>();
    auto& image = flash.add_component<UiImage>();
    auto& group = flash.add_component<UiGroup>();
    auto& look = flash.add_component<UiLook>();
    look.source = &anim;
    look.part = "flash";
    look.rest_alpha = 0;

    loop.step(0.25f);
    EXPECT_FLOAT_EQ(group.alpha, 0) << "a flash is unseen at rest";
    EXPECT_FALSE(group.blocks_raycasts());
    anim.set_trigger("bad");
    loop.step(0.25f);  // entered in this frame: seen in this frame, at its start
    EXPECT_TRUE(anim.is_in_state("bad"));
    EXPECT_FLOAT_EQ(group.alpha, 1);
    EXPECT_FLOAT_EQ(image.color.r, 1);
    EXPECT_FLOAT_EQ(image.color.g, 0);
    loop.step(0.25f);  // a quarter in: keys are linear between
    EXPECT_FLOAT_EQ(panel.transform().local_scale().x, 1.5f);
    EXPECT_FLOAT_EQ(group.alpha, 0.75f);
    EXPECT_FLOAT_EQ(flash.transform().local_position().x, 15);
    loop.step(0.25f);
    EXPECT_FLOAT_EQ(panel.transform().local_scale().y, 2);
    loop.step(0.3f);
    loop.step(0.3f);  // past the clip: back to rest
    EXPECT_TRUE(anim.is_in_state("idle"));
    EXPECT_FLOAT_EQ(panel.transform().local_scale().x, 1);
    EXPECT_FLOAT_EQ(flash.transform().local_position().x, 0);
    EXPECT_FLOAT_EQ(group.alpha, 0);

    // The leader put away halfway through: its controller holds the state, its part does not.
    anim.set_trigger("bad");
    loop.step(0.25f);
    loop.step(0.25f);
    ASSERT_GT(group.alpha, 0.5f);
    panel.set_active(false);
    loop.step(0.25f);
    EXPECT_FLOAT_EQ(group.alpha, 0);
    EXPECT_FLOAT_EQ(flash.transform().local_position().x, 0);
    loop.step(1.0f);
    EXPECT_FLOAT_EQ(group.alpha, 0);

    // Back in play: what a follower shows is found again when its part's name changes.
    panel.set_active(true);
    loop.step(0.05f);
    ASSERT_TRUE(anim.is_in_state("bad"));
    EXPECT_GT(group.alpha, 0);
    look.part = "elsewhere";
    loop.step(0.05f);
    EXPECT_FLOAT_EQ(group.alpha, 0) << "no such part: at rest";
    look.part = "flash";
    loop.step(0.05f);
    EXPECT_GT(group.alpha, 0);
}

TEST(UiLookTest, CurvesHoldBeyondTheirEndsAndPosesKeyOverTheClip) {
    LookCurve c;
    c.keys = {{0.2f, 1}, {0.6f, 3}};
    EXPECT_FLOAT_EQ(c.at(0), 1);
    EXPECT_FLOAT_EQ(c.at(0.4f), 2);
    EXPECT_FLOAT_EQ(c.at(1), 3);
    StateLook l;
    l.pose = "guard";
    l.poses = {{0.3f, "swing"}, {0.7f, "follow"}};
    EXPECT_EQ(l.pose_at(0.1f), "guard");
    EXPECT_EQ(l.pose_at(0.3f), "swing");
    EXPECT_EQ(l.pose_at(0.9f), "follow");
    EXPECT_EQ(l.part("nope"), nullptr);
    EXPECT_EQ(l.part(""), &l.own);
}

}  // namespace
