// The small camera and screen helpers, each through the real frame loop: in small fixture
// scenes, and where the game places them, in the game world itself.
#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "content/game_world.hpp"
#include "engine/animation.hpp"
#include "engine/data.hpp"
#include "engine/effects.hpp"
#include "engine/frame_loop.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "engine/templates.hpp"
#include "engine/ui.hpp"
#include "presentation/AudioManager.hpp"
#include "presentation/CameraLogic.hpp"
#include "presentation/CursorQVD.hpp"
#include "presentation/FireOffset.hpp"
#include "presentation/Rotate.hpp"
#include "support/game_fixture.hpp"

using engine::SceneObject;
using engine::Vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// ---------------------------------------------------------------- follow camera

struct FollowScene {
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    SceneObject& hero = scene.create_object("Player");
    SceneObject& cam = scene.create_object("Main Camera");
    CameraLogic& follow = cam.add_component<CameraLogic>();
    FollowScene() {
        follow.PlayerTransform = &hero;
        follow.fixedDistance = 10;
        follow.height = 3;
        follow.heightFactor = 2;
        follow.rotationFactor = 3;
    }
};

TEST(CameraLogicTest, StaysBehindTheHeroAndEasesItsHeightInScaledTime) {
    FollowScene s;
    s.hero.transform().set_position({4, 0, 0});
    s.loop.step();
    // At the default pitch the camera sits fixedDistance * cos(22.4) behind, along -z.
    const Vec3 at = s.cam.transform().position();
    EXPECT_NEAR(at.x, 4, 1e-4f);
    EXPECT_NEAR(at.z, -10 * std::cos(22.4f * engine::kDegToRad), 1e-3f);
    EXPECT_NEAR(s.cam.transform().euler_angles().x, 22.4f, 1e-3f);
    // Height: a share heightFactor * dt of the way each frame, never a jump.
    float before = s.cam.transform().position().y;
    s.loop.step();
    float y = s.cam.transform().position().y;
    EXPECT_NEAR(y, before + (3 - before) * 2 * kFrame, 1e-4f);
    for (int i = 0; i < 300; ++i)
        s.loop.step();
    EXPECT_NEAR(s.cam.transform().position().y, 3, 1e-3f);
    // The hero runs on: x follows at once, the height stays put.
    s.hero.transform().set_position({9, 0, 0});
    s.loop.step();
    EXPECT_NEAR(s.cam.transform().position().x, 9, 1e-4f);
    EXPECT_NEAR(s.cam.transform().position().y, 3, 1e-3f);
    // Half speed time: half the catch-up.
    s.hero.transform().set_position({9, 2, 0});
    s.scene.time.time_scale = 0.5f;
    before = s.cam.transform().position().y;
    s.loop.step();
    EXPECT_NEAR(s.cam.transform().position().y, before + (5 - before) * 2 * kFrame * 0.5f, 1e-4f);
}

TEST(CameraLogicTest, HeightFactorSnapsOrFreezes) {
    struct Case {
        float factor;
        float expected;  // camera height after one frame, from 0 toward 3
    } cases[] = {{60, 3}, {1000, 3}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factor);
        FollowScene s;
        s.follow.heightFactor = c.factor;
        s.loop.step();
        EXPECT_NEAR(s.cam.transform().position().y, c.expected, 1e-4f);
    }
}

TEST(CameraLogicTest, TurnsTheShortWayRound) {
    struct Case {
        float from, to, step;
    } cases[] = {
        {350, 10, 20},    // through 0, not back through 180
        {10, 350, -20},   // and the other way
        {0, 180, 180},    // opposite: the positive way
        {90, 270, 180},   // opposite again
        {30, 30, 0},      // already there
        {720, 45, 45},    // any whole turn is none
        {-90, 90, 180},   // opposite from a negative angle
        {200, 10, 170},   // less than half a turn up
        {10, 200, -170},  // and down
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_NEAR(CameraLogic::yaw_step(c.from, c.to), c.step, 1e-3f);
    }
    // In the loop: a hero turning from 350 to 10 degrees takes the camera through 0.
    FollowScene s;
    s.follow.rotationFactor = 1000;  // the whole way in a frame
    s.hero.transform().set_euler_angles({0, 350, 0});
    s.loop.step();
    EXPECT_NEAR(s.cam.transform().euler_angles().y, 350, 1e-2f);
    s.follow.rotationFactor = 15;  // a quarter of the way a frame
    s.hero.transform().set_euler_angles({0, 10, 0});
    s.loop.step();
    EXPECT_NEAR(s.cam.transform().euler_angles().y, 355, 1e-2f);
}

TEST(CameraLogicTest, NoHeroIsOneLineAndTheCameraStays) {
    engine::LogCapture log;
    FollowScene s;
    s.follow.PlayerTransform = nullptr;
    s.cam.transform().set_position({1, 2, 3});
    s.loop.step();
    s.loop.step();
    EXPECT_EQ(log.count("CameraLogic on \"Main Camera\": no PlayerTransform"), 1);
    EXPECT_EQ(s.cam.transform().position(), (Vec3{1, 2, 3}));
}

// ---------------------------------------------------------------- spin

TEST(RotateTest, SpinsAtItsRateAboutItsOwnAxes) {
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    SceneObject& top = scene.create_object("Top");
    top.transform().set_euler_angles({90, 0, 0});  // its own y now lies along world -z
    Rotate& spin = top.add_component<Rotate>();
    spin.speed = 2;
    spin.eulerAngles = {0, 45, 0};
    for (int i = 0; i < 30; ++i)  // half a second: 45 degrees about its own y
        loop.step();
    const engine::Quat expected = engine::Quat::euler(90, 0, 0) * engine::Quat::euler(0, 45, 0);
    const Vec3 f = top.transform().forward(), g = expected * Vec3{0, 0, 1};
    EXPECT_NEAR(f.x, g.x, 1e-3f);
    EXPECT_NEAR(f.y, g.y, 1e-3f);
    EXPECT_NEAR(f.z, g.z, 1e-3f);
    scene.time.time_scale = 0;  // paused: still
    loop.step();
    EXPECT_NEAR(top.transform().forward().x, g.x, 1e-5f);
}

// ---------------------------------------------------------------- fire phase

std::shared_ptr<const engine::ControllerDef> fire_def() {
    engine::ControllerBuilder b("fire");
    b.floating("Offset");
    b.state("burn", 1.0f, true).cycle_offset("Offset");
    return b.build();
}

TEST(FireOffsetTest, FiresStartAtDifferentPointsOfTheirLoop) {
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    const auto def = fire_def();
    ASSERT_TRUE(def);
    std::vector<engine::AnimationController*> fires;
    for (int i = 0; i < 6; ++i) {
        SceneObject& o = scene.create_object("Fire_" + std::to_string(i));
        fires.push_back(&o.add_component<engine::AnimationController>(def));
        o.add_component<FireOffset>();
    }
    loop.step();
    std::set<int> phases;
    for (auto* f : fires) {
        const float offset = f->get_float("Offset");
        EXPECT_GE(offset, 0);
        EXPECT_LE(offset, 1);
        // The pose is taken where the offset puts it in the loop; time runs on from there.
        const float expected = std::fmod(f->normalized_time() + offset, 1.0f);
        EXPECT_NEAR(f->pose_time(), expected, 1e-4f);
        phases.insert(static_cast<int>(f->pose_time() * 1000));
    }
    EXPECT_GT(phases.size(), 4u) << "the fires flicker out of step";
}

TEST(FireOffsetTest, NoControllerIsOneLine) {
    engine::LogCapture log;
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    scene.create_object("Bare").add_component<FireOffset>();
    loop.step();
    loop.step();
    EXPECT_EQ(log.count("FireOffset on \"Bare\": no animation controller"), 1);
}

// ---------------------------------------------------------------- pointer marker

struct MarkerScene {
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    engine::AnimationController* shown = nullptr;
    engine::AnimationController* marker = nullptr;
    SceneObject* cursor = nullptr;
    MarkerScene() {
        engine::ControllerBuilder outer("outer");
        outer.trigger("hide").trigger("show");
        outer.state("shown", 1, true);
        engine::ControllerBuilder inner("inner");
        inner.boolean("Click");
        inner.state("up", 1, true);
        scene.input.set_screen_size({540, 960});  // half the canvas: pixels are not points
        SceneObject& canvas = scene.create_object("Canvas");
        canvas.add_component<engine::Canvas>();
        canvas.add_component<engine::UiRect>();
        shown = &canvas.add_component<engine::AnimationController>(outer.build());
        cursor = &canvas.create_child("Cursor");
        cursor->add_component<engine::UiRect>();
        marker = &cursor->add_component<engine::AnimationController>(inner.build());
        cursor->add_component<CursorQVD>().parent = shown;
    }
    engine::Vec2 on_canvas() const {
        return cursor->get_component<engine::UiRect>()->rect_in_canvas().center();
    }
};

TEST(CursorQVDTest, SitsUnderThePointerAndHoldsClickWhilePressed) {
    MarkerScene s;
    auto& in = s.scene.input;
    in.pointer_move_to({100, 150});
    s.loop.step();
    EXPECT_NEAR(s.on_canvas().x, 200, 0.5f);
    EXPECT_NEAR(s.on_canvas().y, 300, 0.5f);
    EXPECT_FALSE(s.marker->get_bool("Click"));
    in.pointer_down_at({250, 600});
    s.loop.step();
    EXPECT_TRUE(s.marker->get_bool("Click")) << "in the frame of the press";
    in.pointer_move_to({320, 750});
    s.loop.step();
    EXPECT_TRUE(s.marker->get_bool("Click"));
    EXPECT_NEAR(s.on_canvas().x, 640, 0.5f);
    EXPECT_NEAR(s.on_canvas().y, 1500, 0.5f);
    in.pointer_up_at({320, 750});
    s.loop.step();
    EXPECT_FALSE(s.marker->get_bool("Click")) << "in the frame of the release";
}

// The marker writes its place only when something it is worked out from changed: with the
// pointer still, each kind of change between frames must still bring it under the pointer.
TEST(CursorQVDTest, AStillPointerKeepsTheMarkerUnderItThroughEveryChange) {
    struct Change {
        const char* what;
        std::function<void(MarkerScene&)> change;
    };
    const Change cases[] = {
        {"nothing", [](MarkerScene&) {}},
        {"the canvas moved",
         [](MarkerScene& s) {
             s.cursor->parent()->transform().set_position({30, -40, 5});
         }},
        {"the canvas scaled",
         [](MarkerScene& s) {
             s.cursor->parent()->transform().set_local_scale({2, 2, 1});
         }},
        {"the screen changed shape",
         [](MarkerScene& s) {
             s.scene.input.set_screen_size({600, 960});
         }},
        {"the marker moved by something else",
         [](MarkerScene& s) {
             s.cursor->transform().set_local_position({300, 300, 0});
         }},
        {"the marker under a moved holder",
         [](MarkerScene& s) {
             SceneObject& holder = s.cursor->parent()->create_child("Holder");
             s.cursor->transform().set_parent(&holder.transform());
             s.loop.step();
             holder.transform().set_local_position({-120, 80, 0});
         }},
    };
    for (const Change& c : cases) {
        SCOPED_TRACE(c.what);
        MarkerScene s;
        const engine::Vec2 pointer{100, 150};
        s.scene.input.pointer_move_to(pointer);
        s.loop.step();
        s.loop.step();
        c.change(s);
        // A new screen shape reaches the canvas at the end of the frame: the marker follows
        // in the next.
        s.loop.step();
        s.loop.step();
        const auto& canvas = *s.cursor->get_component_in_parent<engine::Canvas>();
        const engine::Vec2 local = canvas.screen_to_canvas_local(pointer);
        const Vec3 want = canvas.transform().world_matrix().transform_point({local.x, local.y, 0});
        const Vec3 at = s.cursor->transform().position();
        EXPECT_NEAR(at.x, want.x, 1e-3f);
        EXPECT_NEAR(at.y, want.y, 1e-3f);
        EXPECT_NEAR(at.z, want.z, 1e-3f);
    }
}

TEST(CursorQVDTest, ZHidesXShowsAndXWinsTheSameFrame) {
    struct Case {
        std::vector<const char*> keys;
        bool hide, show;
    } cases[] = {{{"Z"}, true, false},
                 {{"X"}, false, true},
                 {{"Z", "X"}, false, true},
                 {{"X", "Z"}, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.size() == 1 ? c.keys[0] : "both");
        MarkerScene s;
        for (const char* k : c.keys)
            s.scene.input.push({engine::InputEvent::Kind::KeyDown, 0, {}, k});
        s.loop.step();
        EXPECT_EQ(s.shown->get_trigger("hide"), c.hide);
        EXPECT_EQ(s.shown->get_trigger("show"), c.show);
    }
}

// ---------------------------------------------------------------- in the game

class HelpersInGame : public support::GameFixture {
protected:
    engine::NullAudioOutput audio;  // outlives the world, whose sources stop on teardown
};

// The marker as the player sees it on the fight panel: away until a press, under the finger
// while held, away again once lifted.
TEST_F(HelpersInGame, ThePointerMarkerShowsUnderTheFingerWhileTracing) {
    content::SceneSettings settings;
    settings.practice_codes = {"0148"};
    build_world(std::move(settings));
    frames(2);
    SceneObject* cursor = scene().find("Main Camera/Canvas/InGame/PointerMarker/Cursor");
    ASSERT_NE(cursor, nullptr);
    const auto& glow = *cursor->find("Glow")->get_component<engine::UiImage>();
    const auto seen = [&] { return engine::effective_color(glow).a; };
    frames(10);
    EXPECT_EQ(seen(), 0) << "nothing pressed";
    const engine::Vec2 at = scene()
                                .find("Main Camera/Canvas/InGame/DrawArea")
                                ->get_component<engine::UiRect>()
                                ->rect_in_canvas()
                                .center();
    scene().input.pointer_down_at(at);
    frames(20);
    EXPECT_GT(seen(), 0.2f);
    const engine::Vec2 c = cursor->get_component<engine::UiRect>()->rect_in_canvas().center();
    EXPECT_NEAR(c.x, at.x, 1);
    EXPECT_NEAR(c.y, at.y, 1);
    scene().input.pointer_up_at(at);
    frames(20);
    EXPECT_EQ(seen(), 0) << "lifted";
}

// A loose object as a level carries it, from its data, dropped on the game's ground and on a
// crate that is not ground.
TEST_F(HelpersInGame, ALooseObjectThudsOnTheGroundAtEveryLandingAndNowhereElse) {
    build_world({}, &audio);
    frames(2);
    engine::ComponentRegistry registry;
    content::register_level_components(registry);
    const auto node = engine::Json::parse(R"({
        "name": "Barrel", "position": [-5, 2, 0],
        "components": [
          {"type": "RigidBody"},
          {"type": "Collider", "fields": {"size": [0.6, 0.6, 0.6]}},
          {"type": "ObjectsCollision", "fields": {"GroundFX": "Dust"}}],
        "children": [{"name": "Dust", "components": [{"type": "ParticleEffect"}]}]})");
    std::string error;
    const engine::Template barrel =
        engine::parse_template(node, "Barrel.json", "Barrel", registry, world_->templates(), error);
    ASSERT_TRUE(error.empty()) << error;

    ASSERT_TRUE(AudioManager::Instance);
    std::set<std::string> thuds;
    for (const auto& clip : AudioManager::Instance->_SFX_Object_Hit_Ground)
        thuds.insert(clip->name);
    ASSERT_FALSE(thuds.empty());
    const auto thuds_heard = [&] {
        int n = 0;
        for (const auto& p : audio.log())
            if (thuds.count(p.clip)) ++n;
        return n;
    };

    SceneObject* dropped = engine::instantiate(scene(), barrel);
    ASSERT_NE(dropped, nullptr);
    const auto& dust = *dropped->find("Dust")->get_component<engine::ParticleEffect>();
    seconds(1.5f);
    EXPECT_EQ(thuds_heard(), 1);
    EXPECT_EQ(dust.play_count(), 1);
    // Thrown up, it lands again: a new contact, a new thud.
    dropped->get_component<engine::RigidBody>()->velocity = {0, 5, 0};
    seconds(1.5f);
    EXPECT_EQ(thuds_heard(), 2);
    EXPECT_EQ(dust.play_count(), 2);
    seconds(1);
    EXPECT_EQ(thuds_heard(), 2) << "resting on the ground is no new landing";

    // On a crate that is not ground: silent.
    SceneObject& crate = scene().create_object("Crate");
    crate.transform().set_position({-15, 1, 0});
    crate.add_component<engine::Collider>().set_box({2, 2, 2});
    SceneObject* second = engine::instantiate(scene(), barrel);
    second->transform().set_position({-15, 4, 0});
    seconds(1.5f);
    EXPECT_NEAR(second->transform().position().y, 2.3f, 0.05f) << "it rests on the crate";
    EXPECT_EQ(thuds_heard(), 2);
    EXPECT_EQ(second->find("Dust")->get_component<engine::ParticleEffect>()->play_count(), 0);
}

}  // namespace
