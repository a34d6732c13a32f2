/*
 * Checks how a camera converts between world, viewport and screen space, how its aspect is chosen,
 * which camera counts as main, and how render hooks and fog settings behave. The fixture builds a
 * scene with one tagged camera on a 1080 by 1920 screen, and tests pose that camera through its
 * transform before asking it to project. Expected values come from trigonometry, or from
 * converting forth and back so that the two directions check each other. The closing test needs no
 * scene and exercises the fog arithmetic alone.
 */
#include "engine/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene.hpp"

using namespace engine;

namespace {

// The tolerance is absolute and applies to each axis by itself, whether the values are world
// units, pixels or viewport fractions.
void expect_near(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Members initialise in declaration order, so the scene must stay above the two references into
// it. GoogleTest builds a new fixture for each test, so a pose or setting left behind by one never
// reaches the next.
struct CameraTest : ::testing::Test {
    Scene scene;
    SceneObject& cam_object = scene.create_object("Main Camera");
    Camera& cam = cam_object.add_component<Camera>();
    CameraTest() {
        // The camera takes its picture size from the scene's input until it is given one of its
        // own.
        scene.input.set_screen_size({1080, 1920});
        cam_object.set_tag("MainCamera");
    }
};

// The angles are in degrees, applied through the transform's Euler setter.
struct Pose {
    Vec3 position;
    Vec3 euler;
};

// The game's follow camera pitches down and yaws with the hero; a roll checks the last axis.
const Pose kPoses[] = {
    {{0, 0, 0}, {0, 0, 0}},
    {{3, 4, -10}, {22.4f, 0, 0}},
    {{-2, 1, 5}, {10, 90, 0}},
    {{1, -3, 2}, {-30, 200, 15}},
};

TEST_F(CameraTest, ScreenRoundTripKeepsPointAndDepthForAnyPose) {
    const Vec3 points[] = {{0.5f, 0.25f, 7}, {-3, 2, 12}, {1, 1, 1}};
    for (const Pose& pose : kPoses) {
        // The pose has to be in place before view_to_world below, which turns a camera-local point
        // into a world point using it.
        cam.transform().set_position(pose.position);
        cam.transform().set_euler_angles(pose.euler);
        for (Vec3 local : points) {
            // Put the point in front of the camera whatever its pose.
            Vec3 world = cam.view_to_world(local);
            Vec3 screen = cam.world_to_screen(world);
            // Screen z carries the distance along the view axis in world units, not a normalised
            // depth: a local z of 7 comes back as 7. That is what lets screen_to_world recover the
            // point.
            EXPECT_NEAR(screen.z, local.z, 1e-3f);
            expect_near(cam.screen_to_world(screen), world);
            Vec3 viewport = cam.world_to_viewport(world);
            expect_near(cam.viewport_to_world(viewport), world);
            expect_near(cam.screen_to_viewport(cam.viewport_to_screen(viewport)), viewport);
        }
    }
}

TEST_F(CameraTest, ScreenCentreLiesOnTheViewAxis) {
    for (const Pose& pose : kPoses) {
        cam.transform().set_position(pose.position);
        cam.transform().set_euler_angles(pose.euler);
        Vec3 forward = cam.transform().forward();
        // Pixel (540, 960) is half of 1080 by 1920, so going 8 deep from it must equal walking 8
        // units along forward.
        expect_near(cam.screen_to_world({540, 960, 8}), pose.position + forward * 8);
        Ray ray = cam.screen_point_to_ray({540, 960});
        expect_near(ray.origin, pose.position);
        expect_near(ray.direction, forward);
        Vec3 vp = cam.world_to_viewport(pose.position + forward * 3);
        expect_near(vp, {0.5f, 0.5f, 3});
    }
}

TEST_F(CameraTest, ViewportCornersAndScreenOrientation) {
    // 60 degrees vertically at depth 10: half height is 10 * tan 30.
    const float half_h = 10 * std::tan(30 * kDegToRad);
    // The width follows from the aspect: 5.774 * 1080 / 1920 is about 3.248. The camera keeps its
    // starting pose in this test, so these half sizes serve directly as world x and y.
    const float half_w = half_h * 1080.0f / 1920.0f;
    struct Case {
        Vec3 viewport;
        Vec3 world;
        Vec2 screen;
    } cases[] = {
        {{0, 0, 10}, {-half_w, -half_h, 10}, {0, 1920}},  // bottom-left is the last pixel row
        {{1, 1, 10}, {half_w, half_h, 10}, {1080, 0}},    // top-right is the first row
        {{0, 1, 10}, {-half_w, half_h, 10}, {0, 0}},
        {{1, 0, 10}, {half_w, -half_h, 10}, {1080, 1920}},
    };
    for (const Case& c : cases) {
        expect_near(cam.viewport_to_world(c.viewport), c.world);
        Vec3 s = cam.viewport_to_screen(c.viewport);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
    }
    // Up in the world is up on the screen: a smaller pixel y.
    EXPECT_LT(cam.world_to_screen({0, 1, 10}).y, cam.world_to_screen({0, 0, 10}).y);
    EXPECT_GT(cam.world_to_screen({1, 0, 10}).x, cam.world_to_screen({0, 0, 10}).x);
}

TEST_F(CameraTest, FartherObjectsProjectSmaller) {
    cam.transform().set_position({0, 2, -10});
    cam.transform().set_euler_angles({15, 0, 0});
    // Projects a one-unit segment laid along the camera's right axis. Both ends then have the same
    // depth even though the camera is pitched, so the difference in x is purely the perspective
    // scale at that depth.
    auto width_on_screen = [&](float depth) {
        Vec3 centre = cam.view_to_world({0, 0, depth});
        auto a = cam.project(centre);
        auto b = cam.project(centre + cam.transform().right());
        EXPECT_TRUE(a && b);
        return b->position.x - a->position.x;
    };
    float near_width = width_on_screen(5);
    float far_width = width_on_screen(10);
    // Scale goes with 1 / depth. The picture is 2 * 5 * tan 30 = 5.774 units high at depth 5,
    // giving 1920 / 5.774, about 332.6 pixels per unit, and half that, about 166.3, at depth 10.
    EXPECT_NEAR(near_width, 2 * far_width, 1e-2f);
    EXPECT_NEAR(far_width, cam.pixels_per_world_unit(10), 1e-2f);
    EXPECT_NEAR(cam.world_units_per_pixel(10) * cam.pixel_height(), cam.frustum_height(10), 1e-3f);
}

TEST_F(CameraTest, ProjectRejectsPointsBehindOrInsideTheNearPlane) {
    cam.transform().set_euler_angles({0, 90, 0});  // looking along +x
    EXPECT_TRUE(cam.project({5, 0, 0}));
    EXPECT_FALSE(cam.project({-5, 0, 0}));
    // In front of the camera but at half the near distance, so being ahead is not enough to be
    // projected.
    EXPECT_FALSE(cam.project({cam.near_clip * 0.5f, 0, 0}));
    EXPECT_FALSE(cam.project({0, 0, 5})) << "beside the camera, depth 0";
}

TEST_F(CameraTest, AspectFollowsPixelSizeUnlessSet) {
    EXPECT_NEAR(cam.aspect(), 1080.0f / 1920.0f, 1e-6f);
    scene.input.set_screen_size({1125, 2436});
    EXPECT_NEAR(cam.aspect(), 1125.0f / 2436.0f, 1e-6f);
    cam.set_pixel_size({800, 600});
    EXPECT_EQ(cam.pixel_width(), 800);
    EXPECT_NEAR(cam.aspect(), 800.0f / 600.0f, 1e-6f);
    // An explicit aspect wins over the 800 by 600 pixel size set above.
    cam.set_aspect(0.5f);
    EXPECT_EQ(cam.aspect(), 0.5f);
    // A wider picture sees farther to the side at the same field of view.
    expect_near(cam.viewport_to_world({1, 0.5f, 1}), {0.5f * std::tan(30 * kDegToRad), 0, 1});
    // Both overrides must go: dropping the aspect alone would fall back to 800 / 600. The result
    // then follows the current 1125 by 2436 screen, not the size the fixture began with.
    cam.reset_aspect();
    cam.reset_pixel_size();
    EXPECT_NEAR(cam.aspect(), 1125.0f / 2436.0f, 1e-6f);
}

TEST_F(CameraTest, MainIsFirstEnabledTaggedCameraOnAnActiveObject) {
    auto& other = scene.create_object("Other");
    auto& other_cam = other.add_component<Camera>();
    // This camera sorts first by depth but has no tag, so main() must pass over it.
    other_cam.depth = -1;
    auto& second_main = scene.create_object("Second");
    second_main.set_tag("MainCamera");
    auto& second_cam = second_main.add_component<Camera>();

    EXPECT_EQ(Camera::main(scene), &cam);
    cam.set_enabled(false);
    EXPECT_EQ(Camera::main(scene), &second_cam);
    // The second camera itself stays enabled; deactivating its object is what rules it out.
    second_main.set_active(false);
    EXPECT_EQ(Camera::main(scene), nullptr);
    // Brings the first camera back for the listing below. The second is still on an inactive
    // object, which is why two of the three are listed.
    cam.set_enabled(true);

    auto all = Camera::all(scene);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], &other_cam) << "lower depth renders first";
    EXPECT_EQ(all[1], &cam);

    Scene elsewhere;
    EXPECT_EQ(Camera::main(elsewhere), nullptr) << "cameras belong to their own scene";
}

// Switches the scene's fog for its own camera only, like a fog-free overlay camera.
class FogSwitch : public Component {
public:
    bool allow = false;
    bool saved = false;
    // The old value is read before it is overwritten, and on_post_render puts it back. Calls must
    // come in pairs: a second pre call before the post would save the override itself.
    void on_pre_render() override {
        FogSettings* fog = fog_settings(scene());
        saved = fog->enabled;
        fog->enabled = allow;
    }
    void on_post_render() override { fog_settings(scene())->enabled = saved; }
};

TEST_F(CameraTest, RenderHooksRunOnlyOnTheirOwnCamera) {
    FogSettings fog;
    fog.enabled = true;
    scene.set_service(&fog);
    ASSERT_EQ(fog_settings(scene), &fog);

    auto& overlay = scene.create_object("Overlay");
    auto& overlay_cam = overlay.add_component<Camera>();
    overlay.add_component<FogSwitch>();

    // The second frame shows that the first left the shared fog setting as it found it.
    for (int frame = 0; frame < 2; ++frame) {
        cam.call_pre_render();
        EXPECT_TRUE(fog.enabled);
        cam.call_post_render();
        overlay_cam.call_pre_render();
        EXPECT_FALSE(fog.enabled);
        overlay_cam.call_post_render();
        EXPECT_TRUE(fog.enabled);
    }
}

TEST(FogSettings, AmountByModeAndDistance) {
    FogSettings fog;
    EXPECT_EQ(fog.amount(1000), 0) << "off means no fog";
    fog.enabled = true;
    fog.start = 10;
    fog.end = 30;
    EXPECT_EQ(fog.amount(5), 0);
    // Linear fog grows from start to end: (20 - 10) / (30 - 10) = 0.5. It is held at 0 before
    // start and at 1 past end.
    EXPECT_NEAR(fog.amount(20), 0.5f, 1e-6f);
    EXPECT_EQ(fog.amount(100), 1);
    fog.mode = FogMode::Exponential;
    fog.density = 0.1f;
    // The exponent is density times distance, 0.1 * 10 = 1, giving about 0.632. Distance counts
    // from the camera here, not from start.
    EXPECT_NEAR(fog.amount(10), 1 - std::exp(-1.0f), 1e-5f);
    fog.mode = FogMode::ExponentialSquared;
    // The product is squared: (0.1 * 20)^2 = 4, giving about 0.982.
    EXPECT_NEAR(fog.amount(20), 1 - std::exp(-4.0f), 1e-5f);

    fog.mode = FogMode::Linear;
    fog.color = {1, 1, 1, 1};
    // At distance 20 the linear amount is 0.5 again, so black moves halfway to the white fog
    // colour.
    Color seen = fog.apply({0, 0, 0, 0.25f}, 20);
    EXPECT_NEAR(seen.r, 0.5f, 1e-6f);
    EXPECT_EQ(seen.a, 0.25f) << "fog does not change transparency";
}

}  // namespace
