/*
 * Checks that a panel following a fighter across a camera-plane canvas ends each frame where a
 * fresh calculation puts it. Every case builds its own scene, lets it settle, makes one kind of
 * change and steps one more frame. The panel's actual position is then compared with the
 * follower's own conversion of the fighter's position, so the test covers noticing changes, not
 * the projection formula itself.
 */
#include "combat/CommentPanelWorldPosition.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/camera.hpp"
#include "engine/frame_loop.hpp"

using engine::SceneObject;
using engine::Vec3;

namespace {

// A fighter standing in front of the main camera, a canvas on the camera's plane and the
// panel that follows the fighter on it.
struct PanelScene {
    // Members initialise in declaration order, and later ones use earlier ones: the loop takes the
    // scene, the canvas takes the camera object, the fighter takes the stage. Keep this order when
    // adding to it.
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    SceneObject& cam = scene.create_object("Main Camera");
    engine::Camera& camera = cam.add_component<engine::Camera>();
    engine::Canvas& canvas = engine::Canvas::create(scene, "Canvas", &cam);
    SceneObject& stage = scene.create_object("Stage");
    SceneObject& fighter = scene.create_object("Fighter", &stage);
    SceneObject& panel = scene.create_object("Panel", &canvas.object());
    CommentPanelWorldPosition& follow = panel.add_component<CommentPanelWorldPosition>();

    PanelScene() {
        cam.set_tag("MainCamera");
        canvas.set_camera_plane(2);
        scene.input.set_screen_size({1080, 1920});
        fighter.transform().set_position({0.4f, -0.3f, 5});
        follow.Enemy_to_Follow = &fighter;
        follow.canvas = &canvas;
    }
    void frame() { loop.step(1.0f / 60); }
    // Works the place out anew from the current fighter and canvas, without reading where the
    // panel stands.
    Vec3 wanted() const { return follow.worldToUISpace(canvas, fighter.transform().position()); }
};

// The place is kept while nothing it is worked out from changed: after each kind of change the
// panel must stand where a fresh look says.
TEST(CommentPanel, FollowsEveryChangeOfFighterCameraCanvasAndItself) {
    using Change = std::function<void(PanelScene&)>;
    const std::vector<std::pair<const char*, Change>> cases = {
        {"the fighter moved",
         [](PanelScene& f) {
             f.fighter.transform().set_position({-0.7f, 0.2f, 4});
         }},
        {"what holds the fighter moved",
         [](PanelScene& f) {
             // The fighter's local position stays the same; only its parent shifts, taking it from
             // (0.4, -0.3, 5) to (1.4, -0.3, 7) in the world.
             f.stage.transform().set_local_position({1, 0, 2});
         }},
        {"the camera moved",
         [](PanelScene& f) {
             f.cam.transform().set_position({0.5f, 1, -1});
         }},
        {"the camera turned",
         [](PanelScene& f) {
             f.cam.transform().set_local_euler_angles({0, 8, 0});
         }},
        {"the field of view widened", [](PanelScene& f) { f.camera.field_of_view = 75; }},
        {"the field of view widened under a canvas that stays where it is",
         [](PanelScene& f) {
             f.canvas.set_camera_plane(0);
             // These frames absorb the plane change, so the wider view is the only change left for
             // the checked frame.
             f.frame();
             f.frame();
             f.camera.field_of_view = 75;
         }},
        {"the camera's picture changed shape",
         [](PanelScene& f) {
             f.camera.set_pixel_size({1080, 2400});
         }},
        {"the canvas was fitted into part of the screen",
         [](PanelScene& f) { f.canvas.set_screen_viewport(0, 0, 540, 1920); }},
        {"the panel was moved by something else",
         [](PanelScene& f) {
             // Fighter, camera and canvas all stay put here, so only the panel's own position can
             // reveal the change.
             f.panel.transform().set_local_position({300, 300, 0});
         }},
        {"another camera became the main one",
         [](PanelScene& f) {
             // The old camera gives up the tag first, so two objects never carry it at once.
             f.cam.set_tag("Untagged");
             SceneObject& other = f.scene.create_object("Other Camera");
             other.set_tag("MainCamera");
             other.add_component<engine::Camera>();
             other.transform().set_position({0, 2, 0});
         }},
    };
    for (const auto& [what, change] : cases) {
        PanelScene f;
        f.frame();
        f.frame();
        change(f);
        f.frame();
        // Taken after the frame, so the expected place uses the camera and canvas as that frame
        // left them.
        const Vec3 got = f.panel.transform().position(), want = f.wanted();
        EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
        EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
        EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
    }
}

}  // namespace
