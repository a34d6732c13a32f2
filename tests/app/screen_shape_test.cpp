// The game on screens of other shapes than 9:16, through the session and the real frame loop:
// the canvas takes the screen's shape, controls at the edges hold to the safe area, veils cover
// the whole screen, and a press lands on the dot drawn under it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/session.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/ui.hpp"
#include "render/letterbox.hpp"
#include "tracing/PatterDrawerNew.hpp"

namespace fs = std::filesystem;
using engine::PixelRect;
using engine::SafeInsets;
using engine::Vec2;

namespace {

class ScreenShape : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("traceblade-shape-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A session on a target of this size, one frame in.
    std::unique_ptr<app::Session> start(Vec2 target, SafeInsets insets = {},
                                        std::string practice = "") {
        app::Options o;
        o.data_dir = (dir_ / "data").string();
        o.practice = std::move(practice);
        auto s = std::make_unique<app::Session>();
        if (auto error = s->init(o, &audio_)) {
            ADD_FAILURE() << *error;
            return nullptr;
        }
        frame_ = render::Frame::fit(target, insets);
        s->set_screen(frame_);
        s->step(1.0f / 60.0f);
        return s;
    }
    static PixelRect rect(app::Session& s, const std::string& below_canvas) {
        engine::SceneObject* o = s.scene().find("Main Camera/Canvas/" + below_canvas);
        EXPECT_NE(o, nullptr) << below_canvas;
        return o ? o->get_component<engine::UiRect>()->rect_in_canvas() : PixelRect{};
    }
    static engine::Canvas& canvas(app::Session& s) {
        return *s.scene().find("Main Camera/Canvas")->get_component<engine::Canvas>();
    }

    fs::path dir_;
    engine::NullAudioOutput audio_;
    render::Frame frame_;
};

void expect_rect_near(const PixelRect& a, const PixelRect& b, float tolerance = 0.05f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
    EXPECT_NEAR(a.h, b.h, tolerance);
}

TEST_F(ScreenShape, TheCanvasTakesTheScreensShapeWithinLimitsAndVeilsCoverIt) {
    struct Case {
        Vec2 target;
        PixelRect picture;  // where the game is drawn on the target
        Vec2 canvas;
    };
    const Case cases[] = {
        {{540, 960}, {0, 0, 540, 960}, {1080, 1920}},
        {{1080, 1920}, {0, 0, 1080, 1920}, {1080, 1920}},
        {{1170, 2532}, {0, 0, 1170, 2532}, {1080, 2532.0f * 1080 / 1170}},  // 19.5:9
        {{1125, 2436}, {0, 0, 1125, 2436}, {1080, 2436.0f * 1080 / 1125}},
        {{1080, 2520}, {0, 0, 1080, 2520}, {1080, 2520}},  // 9:21, the tallest followed
        {{1536, 2048}, {0, 0, 1536, 2048}, {1440, 1920}},  // 3:4, the widest followed
        {{600, 1000}, {0, 0, 600, 1000}, {1152, 1920}},
        {{900, 3000}, {0, 450, 900, 2100}, {1080, 2520}},   // taller still: bars above, below
        {{1920, 1080}, {555, 0, 810, 1080}, {1440, 1920}},  // a landscape window: bars beside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << "x" << c.target.y);
        auto s = start(c.target);
        ASSERT_TRUE(s);
        expect_rect_near(frame_.viewport, c.picture, 0.5f);
        engine::Canvas& cv = canvas(*s);
        EXPECT_NEAR(cv.size().x, c.canvas.x, 0.05f);
        EXPECT_NEAR(cv.size().y, c.canvas.y, 0.05f);
        // The picture and the pointer use one mapping: the canvas fills the picture.
        expect_rect_near(cv.canvas_on_screen(), {0, 0, frame_.viewport.w, frame_.viewport.h});
        EXPECT_NEAR(frame_.canvas_scale() * cv.size().x, frame_.viewport.w, 0.05f);
        const PixelRect whole{0, 0, cv.size().x, cv.size().y};
        for (const char* veil : {"Win/Dim", "GameOver/Dim", "InGame/RagePanel", "Pause/Dim"}) {
            SCOPED_TRACE(veil);
            expect_rect_near(rect(*s, veil), whole);
        }
        // What the reference centres stays centred.
        EXPECT_NEAR(rect(*s, "InGame/DrawArea").center().x, whole.w / 2, 0.05f);
        EXPECT_NEAR(rect(*s, "Pause/Card").center().y, whole.h / 2, 0.05f);
    }
}

TEST_F(ScreenShape, EdgeControlsHoldToTheSafeAreaWhileVeilsCoverTheNotch) {
    struct Case {
        const char* name;
        Vec2 target;
        SafeInsets insets;  // target pixels
    };
    const Case cases[] = {
        {"tall phone with a notch", {1170, 2532}, {141, 0, 102, 0}},
        {"wide tablet", {1536, 2048}, {48, 30, 40, 30}},
        {"9:16 with none", {540, 960}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = start(c.target, c.insets);
        ASSERT_TRUE(s);
        const engine::Canvas& cv = canvas(*s);
        const Vec2 size = cv.size();
        const float k = 1 / frame_.canvas_scale();  // canvas points per target pixel
        const float top = c.insets.top * k, right = c.insets.right * k;
        const float bottom = c.insets.bottom * k, left = c.insets.left * k;
        // Each keeps its distance from its corner of the safe area, as on the reference screen.
        const PixelRect pause = rect(*s, "InGame/PauseButton");
        EXPECT_NEAR(size.x - right - (pause.x + pause.w), 40, 0.05f);
        EXPECT_NEAR(pause.y - top, 150, 0.05f);
        const PixelRect hero_bar = rect(*s, "InGame/PlayerHealthbar");
        EXPECT_NEAR(hero_bar.x - left, 40, 0.05f);
        EXPECT_NEAR(hero_bar.y - top, 62, 0.05f);
        const PixelRect foe_bar = rect(*s, "InGame/EnemyHealthbar");
        EXPECT_NEAR(size.x - right - (foe_bar.x + foe_bar.w), 40, 0.05f);
        const PixelRect title = rect(*s, "MainMenu/Title");
        EXPECT_NEAR(title.y - top, 55, 0.05f);
        const PixelRect dots = rect(*s, "InGame/DrawArea_bg");
        EXPECT_NEAR(size.y - bottom - (dots.y + dots.h), 25, 0.05f);
        // On the target, the pause button lies inside the safe area at its right edge.
        const Vec2 corner = frame_.canvas_to_target({pause.x + pause.w, pause.y}, size);
        EXPECT_LE(corner.x, c.target.x - c.insets.right);
        EXPECT_GE(corner.y, c.insets.top);
        EXPECT_NEAR(c.target.x - c.insets.right - corner.x, 40 * frame_.canvas_scale(), 0.1f);
        // The veils and the backdrop still reach the screen's edges.
        expect_rect_near(rect(*s, "GameOver/Dim"), {0, 0, size.x, size.y});
        const PixelRect backdrop = rect(*s, "MainMenu/Backdrop");
        EXPECT_NEAR(backdrop.y, 0, 0.05f);
        EXPECT_NEAR(backdrop.w, size.x, 0.05f);
    }
}

TEST_F(ScreenShape, APressWhereADotIsDrawnTracesThatDot) {
    for (Vec2 target : {Vec2{1170, 2532}, Vec2{1536, 2048}, Vec2{1920, 1080}}) {
        SCOPED_TRACE(testing::Message() << target.x << "x" << target.y);
        auto s = start(target, {141, 0, 102, 0}, "0148");
        ASSERT_TRUE(s);
        for (int i = 0; i < 60; ++i)
            s->step(1.0f / 60.0f);
        engine::SceneObject* area = s->scene().find("Main Camera/Canvas/InGame/DrawArea");
        ASSERT_TRUE(area && area->active_in_hierarchy());
        auto* drawer = area->get_component<PatterDrawerNew>();
        // The window's way: from where the picture shows the dot back to the canvas.
        const render::Letterbox window(target);
        const Vec2 size = canvas(*s).size();
        auto at_dot = [&](int k) {
            const PixelRect r = rect(*s, "InGame/DrawArea/Dot_" + std::to_string(k + 1));
            return window.drawable_to_canvas(frame_.canvas_to_target(r.center(), size));
        };
        using Kind = engine::InputEvent::Kind;
        s->push_input({Kind::PointerDown, 0, at_dot(0), {}});
        s->step(1.0f / 60.0f);
        for (int k : {1, 4}) {
            s->push_input({Kind::PointerMove, 0, at_dot(k), {}});
            s->step(1.0f / 60.0f);
        }
        EXPECT_EQ(drawer->made_pattern, "014");
        s->push_input({Kind::PointerUp, 0, at_dot(4), {}});
        s->step(1.0f / 60.0f);
    }
}

}  // namespace
