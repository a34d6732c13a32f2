// Fog per camera through the real frame loop: two cameras see the same far sphere, one with
// NoFogOnCamera switching the fog off for its own picture only.
#include <gtest/gtest.h>

#include <vector>

#include "engine/camera.hpp"
#include "engine/frame_loop.hpp"
#include "engine/scene.hpp"
#include "engine/visual.hpp"
#include "presentation/NoFogOnCamera.hpp"
#include "render/draw_list.hpp"

using namespace engine;

namespace {

// Both cameras' pictures are built for this same frame, so their colours can be compared directly.
const render::Frame kPortrait = render::Frame::fit({540, 960});

// Takes the first ellipse in the list, which is enough because the scene holds a single sphere.
// With none it records a failure and returns a default colour, so the test runs on.
Color ball_colour(const render::DrawList& list) {
    for (const auto& c : list.commands())
        if (c.kind == render::CommandKind::Ellipse) return c.color;
    ADD_FAILURE() << "no ball drawn";
    return {};
}

// Builds the scene and records, for each frame, the ball's colour through both cameras and the fog
// flag between them. The loop refers to the scene, so the scene is declared first; the hook
// captures this, so the object must stay where it was built.
struct TwoCameras {
    Scene scene;
    FrameLoop loop{scene};
    FogSettings fog;
    Camera* world_cam = nullptr;
    Camera* clear_cam = nullptr;
    NoFogOnCamera* no_fog = nullptr;
    std::vector<Color> seen_world, seen_clear;
    std::vector<bool> fog_between;  // the scene's flag between the two pictures

    TwoCameras() {
        fog.enabled = true;
        fog.color = {1, 1, 1, 1};
        // Fog grows from depth 10 to 30, so the ball at depth 20 gets (20 - 10) / (30 - 10) = 0.5.
        // With a black ball and white fog, its red channel is the fog's share itself.
        fog.start = 10;
        fog.end = 30;
        scene.set_service(&fog);
        SceneObject& main = scene.create_object("Main Camera");
        main.set_tag("MainCamera");
        main.transform().set_position({0, 1, -10});
        world_cam = &main.add_component<Camera>();
        SceneObject& other = scene.create_object("Clear Camera");
        other.transform().set_position({0, 1, -10});
        clear_cam = &other.add_component<Camera>();
        no_fog = &other.add_component<NoFogOnCamera>();
        SceneObject& ball = scene.create_object("Ball");
        ball.transform().set_position({0, 1, 10});  // depth 20: halfway into the fog
        auto& v = ball.add_component<Visual>();
        v.kind = Visual::Kind::Sphere;
        v.color = {0, 0, 0, 1};
        // The clear camera's picture comes first on purpose: if its fog switch were not undone,
        // both the flag recorded next and the other camera's picture would show it.
        loop.set_hooks({nullptr,
                        [this](Scene& s) {
                            render::DrawList list;
                            render::build_draw_list(s, list, kPortrait, *clear_cam);
                            seen_clear.push_back(ball_colour(list));
                            fog_between.push_back(fog.enabled);
                            render::build_draw_list(s, list, kPortrait);
                            seen_world.push_back(ball_colour(list));
                        },
                        nullptr});
    }
};

TEST(CameraFogTest, ACameraWithoutFogLeavesTheOtherCamerasFogFrameAfterFrame) {
    TwoCameras t;
    // Several frames are run so that a flag restored wrongly in one frame would show in the next.
    t.loop.run(4);
    ASSERT_EQ(t.seen_world.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(t.seen_clear[i].r, 0, 1e-6f) << "no fog through the clear camera";
        EXPECT_NEAR(t.seen_world[i].r, 0.5f, 1e-3f) << "the scene's fog through the other";
        EXPECT_TRUE(t.fog_between[i]) << "the flag is the scene's again after its picture";
    }
    EXPECT_TRUE(t.fog.enabled);
    EXPECT_TRUE(t.no_fog->FogOn);
}

TEST(CameraFogTest, AllowFogKeepsTheFogAndAFoglessSceneStaysFogless) {
    TwoCameras t;
    t.no_fog->AllowFog = true;
    // The recorded lists keep growing over both runs, so back() is used to read the latest frame.
    t.loop.run(2);
    EXPECT_NEAR(t.seen_clear.back().r, 0.5f, 1e-3f);
    t.no_fog->AllowFog = false;
    // With the scene's own fog off, putting the flag back must mean the value it had before, not
    // simply true.
    t.fog.enabled = false;  // a scene without fog: nobody turns it on
    t.loop.run(2);
    EXPECT_NEAR(t.seen_world.back().r, 0, 1e-6f);
    EXPECT_NEAR(t.seen_clear.back().r, 0, 1e-6f);
    EXPECT_FALSE(t.fog.enabled);
}

}  // namespace
