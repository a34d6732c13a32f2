#include "core/camera_framing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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
    SceneObject& stage = scene.create_object("Stage");
    SceneObject& hero = scene.create_object("Hero", &stage);

    explicit FramingScene(Vec2 offset = {}) {
        cam.set_tag("MainCamera");
        cam.transform().set_position({0, 1, -10});
        canvas.set_camera_plane(2);
        scene.input.set_screen_size({1080, 1920});
        auto& figure = hero.add_component<engine::Visual>();
        figure.kind = engine::Visual::Kind::Figure;
        figure.size = {1, 2, 1};
        framing.AddCameraTarget(hero.transform(), 1, 1, 0, offset);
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

bool same_bits(Vec3 a, Vec3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A framing at rest passes its frames over: after each kind of change the camera must stand
// where a framing that never rested puts it from the same place.
TEST(CameraFraming, AtRestMovesAgainExactlyAsAFreshFramingWouldAfterEveryChange) {
    // The hero stands off to the side and grows through the band, so the camera has come across
    // and backed off; the heads' offset lifts the aim off the camera's height.
    auto setup = [](FramingScene& f) {
        f.framing.follow_y = true;
        f.hero.transform().set_position({3, 0.3f, 2});
        f.hero.get_component<engine::Visual>()->size = {1, 4.5f, 1};
    };
    struct Case {
        const char* what;
        std::function<void(FramingScene&)> change;
        bool moves;  // the change must move the camera
        float dt = 1.0f / 60;
    };
    using F = FramingScene&;
    const std::vector<Case> cases = {
        {"nothing changed", [](F) {}, false},
        {"the hero moved",
         [](F f) {
             f.hero.transform().set_position({3.5f, 0.3f, 2});
         },
         true},
        {"what holds the hero moved",
         [](F f) {
             f.stage.transform().set_position({0, -0.2f, 0});
         },
         true},
        {"the hero grew",
         [](F f) {
             f.hero.transform().set_local_scale({1, 1.2f, 1});
         },
         true},
        {"the hero's figure grew",
         [](F f) {
             f.hero.get_component<engine::Visual>()->size = {1, 5, 1};
         },
         true},
        {"the hero's figure widened",
         [](F f) {
             f.hero.get_component<engine::Visual>()->size = {9, 4.5f, 1};
         },
         true},
        {"a second fighter joined",
         [](F f) {
             SceneObject& enemy = f.scene.create_object("Enemy");
             enemy.transform().set_position({5, 0, 2});
             f.framing.AddCameraTarget(enemy.transform());
         },
         true},
        {"the hero's aim point rose",
         [](F f) {
             f.framing.CameraTargets()[0].offset = {0, 1};
         },
         true},
        {"the hero's pull weakened", [](F f) { f.framing.CameraTargets()[0].influence_v = 0.5f; },
         false},
        {"the hero blends out", [](F f) { f.framing.RemoveCameraTarget(f.hero.transform(), 0.5f); },
         false},
        {"the bar came down",
         [](F f) {
             f.bar.set_anchored_position({0, -200});
         },
         true},
        {"the clearance under the bar grew", [](F f) { f.framing.fit_under_clearance = 200; },
         true},
        {"the band was given up for a lower fit",
         [](F f) {
             f.framing.fit_under = {};
             f.framing.fit_top = 0.6f;
         },
         true},
        {"the sides came in", [](F f) { f.framing.fit_side = 0.45f; }, true},
        {"the screen changed shape",
         [](F f) {
             f.scene.input.set_screen_size({1080, 2400});
         },
         true},
        {"the picture narrowed", [](F f) { f.camera.set_aspect(0.05f); }, true},
        {"the field of view narrowed", [](F f) { f.camera.field_of_view = 50; }, true},
        {"a shake began", [](F f) { f.framing.Shake("PlayerHit"); }, true},
        {"the camera was moved by something else",
         [](F f) {
             f.cam.transform().set_position({1, 1, -12});
         },
         true},
        {"the camera was put on a rig that moved",
         [](F f) {
             SceneObject& rig = f.scene.create_object("Rig");
             f.cam.transform().set_parent(&rig.transform());
             rig.transform().set_position({0, 0.5f, 0});
         },
         true},
        // The camera rests an ulp or so short of its aim: a larger share of the way moves it.
        {"the follow grew faster", [](F f) { f.framing.follow_rate = 60; }, true},
        {"the time step grew", [](F) {}, true, 0.5f},
        {"the sideways follow stopped", [](F f) { f.framing.follow_x = false; }, false},
    };
    for (const Case& c : cases) {
        FramingScene f;
        setup(f);
        for (int i = 0; i < 2000 && !f.framing.at_rest(); ++i)
            f.frame();
        ASSERT_TRUE(f.framing.at_rest()) << c.what << ": the framing never came to rest";
        const Vec3 rest = f.cam.transform().position();
        // The same scene that has not rested, its camera where the rested one stands.
        FramingScene g;
        setup(g);
        g.frame();
        g.cam.transform().set_position(rest);

        c.change(f);
        c.change(g);
        f.frame(c.dt);
        g.frame(c.dt);
        const Vec3 got = f.cam.transform().position(), want = g.cam.transform().position();
        EXPECT_TRUE(same_bits(got, want))
            << c.what << ": (" << got.x << ", " << got.y << ", " << got.z << ") against (" << want.x
            << ", " << want.y << ", " << want.z << ")";
        if (c.moves) {
            EXPECT_FALSE(same_bits(got, rest)) << c.what << ": the case moves nothing";
        }
    }
}

}  // namespace
