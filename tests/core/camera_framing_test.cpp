#include "core/camera_framing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/camera.hpp"
#include "engine/frame_loop.hpp"
#include "engine/visual.hpp"

using engine::SceneObject;
using engine::UiRect;
using engine::Vec2;
using engine::Vec3;

namespace {

// The main camera with its framing, a canvas on the camera's plane and, near its top, a bar
// held by a strip: the band the fighters' heads must stay under.
struct FramingScene {
    engine::Scene scene;
    engine::UiEventSystem events{scene};  // fits the canvas to the screen first, as in the game
    engine::FrameLoop loop{scene};
    SceneObject& cam = scene.create_object("Main Camera");
    engine::Camera& camera = cam.add_component<engine::Camera>();
    core::CameraFraming& framing = cam.add_component<core::CameraFraming>();
    engine::Canvas& canvas = engine::Canvas::create(scene, "Canvas", &cam);
    UiRect& strip = rect(canvas.object(), "Strip", {1000, 300}, {0, 700});
    UiRect& bar = rect(strip.object(), "Bar", {800, 40}, {0, -50});
    SceneObject& hero = scene.create_object("Hero");

    FramingScene() {
        cam.set_tag("MainCamera");
        cam.transform().set_position({0, 1, -10});
        canvas.set_camera_plane(2);
        scene.input.set_screen_size({1080, 1920});
        auto& figure = hero.add_component<engine::Visual>();
        figure.kind = engine::Visual::Kind::Figure;
        figure.size = {1, 2, 1};
        framing.AddCameraTarget(hero.transform());
        framing.fit_under = &bar;
    }
    UiRect& rect(SceneObject& parent, std::string name, Vec2 size, Vec2 at) {
        UiRect& r = scene.create_object(std::move(name), &parent).add_component<UiRect>();
        r.set_size(size);
        r.set_anchored_position(at);
        return r;
    }
    void frame(float dt = 1.0f / 60) { loop.step(dt); }
    // The band's lower edge as a fresh look finds it, in viewport height.
    float fresh_fit_top() const {
        const engine::UiRect* band = framing.fit_under.get();
        const engine::PixelRect r = band->rect_in_canvas();
        return 1 - (r.y + r.h + framing.fit_under_clearance) / band->canvas()->size().y;
    }
};

// The band's rectangle is kept between frames: after each kind of change the framing must use
// the rectangle a fresh look finds.
TEST(CameraFraming, FitsUnderTheBandAfterEveryChangeOfIt) {
    using Change = std::function<void(FramingScene&)>;
    const std::vector<std::pair<const char*, Change>> cases = {
        {"the bar moved",
         [](FramingScene& f) {
             f.bar.set_anchored_position({0, -120});
         }},
        {"the bar grew",
         [](FramingScene& f) {
             f.bar.set_size({800, 90});
         }},
        {"the bar's pivot moved",
         [](FramingScene& f) {
             f.bar.set_pivot({0.5f, 1});
         }},
        {"the strip holding it moved",
         [](FramingScene& f) {
             f.strip.transform().set_local_position({0, 500, 0});
         }},
        {"the strip holding it shrank",
         [](FramingScene& f) {
             f.bar.set_anchors({0.5f, 1}, {0.5f, 1});
             f.frame();
             f.strip.set_size({1000, 100});
         }},
        {"the strip turned",
         [](FramingScene& f) {
             f.strip.transform().set_local_euler_angles({0, 0, 20});
         }},
        {"the screen changed shape",
         [](FramingScene& f) {
             f.scene.input.set_screen_size({1080, 2400});
         }},
        {"the bar moved to another strip",
         [](FramingScene& f) {
             UiRect& other = f.rect(f.canvas.object(), "Other", {1000, 300}, {0, 300});
             f.bar.transform().set_parent(&other.transform(), false);
         }},
        {"another bar was named",
         [](FramingScene& f) {
             f.framing.fit_under = &f.rect(f.canvas.object(), "Low", {800, 40}, {0, 100});
         }},
    };
    for (const auto& [what, change] : cases) {
        FramingScene f;
        f.frame();
        f.frame();
        const float before = f.framing.fit_top;
        change(f);
        f.frame();
        EXPECT_NE(f.framing.fit_top, before) << what << ": the case changes nothing";
        EXPECT_EQ(f.framing.fit_top, f.fresh_fit_top()) << what;
    }
}

// The follow's share of the way is kept for its rate and time step: a new rate or step must
// move the camera by the new share.
TEST(CameraFraming, FollowsByTheShareOfTheCurrentRateAndStep) {
    FramingScene f;
    f.framing.fit_under = {};
    f.framing.fit_top = 0;  // no backing off
    f.framing.keep_in_view_margin = 0;
    f.framing.follow_y = false;
    f.hero.transform().set_position({50, 0, 0});
    const std::pair<float, float> steps[] = {
        {6, 1.0f / 60}, {6, 1.0f / 60}, {2, 1.0f / 60}, {2, 1.0f / 30}, {6, 1.0f / 60}};
    for (const auto& [rate, dt] : steps) {
        f.framing.follow_rate = rate;
        const float x0 = f.cam.transform().position().x;
        f.frame(dt);
        const float dt_used = f.scene.time.delta_time;
        const float want = x0 + (50 - x0) * (1.0f - std::exp(-rate * dt_used));
        EXPECT_FLOAT_EQ(f.cam.transform().position().x, want) << "rate " << rate << " dt " << dt;
    }
}

}  // namespace
