// The fight's lines as the player sees them while the camera moves: every shown prompt grid's
// line on its own dots, nothing of a reset grid left beside the card, and the judged trace on
// the draw area's dots until it goes. Played by the expert bot through the session, in a level
// of two- and three-code turns and in a boss fight after the camera has pulled back, on a 9:16
// screen and on tall and wide ones, where the canvas and the field of view differ.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "app/session.hpp"
#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/ui.hpp"
#include "flow/MainManager.hpp"
#include "tracing/DrawPattern.hpp"
#include "tracing/PatterDrawerNew.hpp"

namespace fs = std::filesystem;

namespace {

engine::Vec2 centre(const engine::PixelRect& r) {
    return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
}

float distance(engine::Vec2 a, engine::Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Distance from p to the segment a-b.
float to_segment(engine::Vec2 p, engine::Vec2 a, engine::Vec2 b) {
    const engine::Vec2 ab{b.x - a.x, b.y - a.y};
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    float t = len2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return distance(p, {a.x + ab.x * t, a.y + ab.y * t});
}

struct CardRun {
    int level;
    int frames;
    engine::Vec2 screen{1080, 1920};
};

class FightLines : public ::testing::TestWithParam<CardRun> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("traceblade-lines-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(GetParam().level) + "-" +
                                            std::to_string(static_cast<int>(GetParam().screen.y)));
        fs::remove_all(dir_);
        app::Options o;
        o.data_dir = (dir_ / "data").string();
        o.level = app::Options::Level{1, GetParam().level};
        std::string error;
        o.autoplay = app::parse_skill("expert", error);
        ASSERT_TRUE(o.autoplay) << error;
        ASSERT_FALSE(session_.init(o, &audio_));
        session_.set_screen(render::Frame::fit(GetParam().screen));
    }
    void TearDown() override { fs::remove_all(dir_); }
    float camera_x() { return session_.scene().find("Main Camera")->transform().position().x; }
    fs::path dir_;
    engine::NullAudioOutput audio_;
    app::Session session_;
};

// Where the renderer puts a line point on the canvas: through the canvas root as it stands in
// the frame drawn.
engine::Vec2 on_canvas(const engine::SceneObject& canvas_root, engine::Vec3 world) {
    const engine::Vec3 local =
        canvas_root.transform().world_matrix().inverse_affine().transform_point(world);
    return canvas_root.get_component<engine::Canvas>()->local_to_canvas({local.x, local.y});
}

// Where the camera shows a world point, in canvas points: the trails must lie on their dots
// in the picture, not only on the canvas's plane.
engine::Vec2 seen_on_canvas(const engine::SceneObject& canvas_root, engine::Vec3 world) {
    const auto* cam = canvas_root.parent()->get_component<engine::Camera>();
    const auto* canvas = canvas_root.get_component<engine::Canvas>();
    const engine::Vec3 screen = cam->world_to_screen(world);
    return canvas->screen_to_canvas({screen.x, screen.y});
}

TEST_P(FightLines, PromptLinesStayOnTheirDotsAndAResetLeavesNothingBesideTheCard) {
    const CardRun run = GetParam();
    app::Session& session = session_;
    engine::Scene& scene = session.scene();
    engine::SceneObject* canvas = scene.find("Main Camera/Canvas");
    engine::SceneObject* panel = scene.find("Main Camera/Canvas/InGame/PatternPanel");
    ASSERT_TRUE(canvas && panel);

    int multi_code_frames = 0, boss_frames = 0;
    float camera_low = 1e9f, camera_high = -1e9f;
    for (int frame = 0; frame < run.frames; ++frame) {
        session.step(1.0f / 60.0f);
        if (!panel->active_in_hierarchy() || engine::effective_alpha(*panel) < 0.05f) continue;
        const engine::PixelRect card = panel->get_component<engine::UiRect>()->rect_in_canvas();
        int lines = 0;
        for (int g = 1; g <= 3; ++g) {
            SCOPED_TRACE("frame " + std::to_string(frame) + ", grid " + std::to_string(g));
            engine::SceneObject* grid = panel->find("Grid_" + std::to_string(g));
            // A grid away leaves nothing seen: its verdict flash goes with it.
            if (!grid->active_in_hierarchy()) {
                engine::SceneObject* flash = panel->find("Grid_" + std::to_string(g) + "_Flash");
                ASSERT_LT(engine::effective_alpha(*flash), 0.01f);
                continue;
            }
            auto* d = grid->get_component<DrawPattern>();
            engine::TrailLine* line = d->currentTrail.get();
            if (!line || !line->object().active_in_hierarchy() || line->points.size() < 2) continue;
            ++lines;
            std::vector<engine::Vec2> dots;
            for (int k : d->Pattern_Sequence)
                dots.push_back(
                    centre(d->dots[k]->get_component<engine::UiRect>()->rect_in_canvas()));
            const std::vector<engine::Vec3> world = line->world_points();
            ASSERT_EQ(world.size(), dots.size());
            const bool whole = d->Arrow->active_self();
            for (std::size_t i = 0; i < world.size(); ++i) {
                const engine::Vec2 p = on_canvas(*canvas, world[i]);
                if (whole) {
                    ASSERT_LT(distance(p, dots[i]), 2.0f) << "point " << i << " of " << d->pattern;
                } else {
                    // Still growing: the folded points ride the tip along the code's strokes.
                    float nearest = 1e9f;
                    for (std::size_t j = 0; j + 1 < dots.size(); ++j)
                        nearest = std::min(nearest, to_segment(p, dots[j], dots[j + 1]));
                    ASSERT_LT(nearest, 2.0f) << "point " << i << " of " << d->pattern;
                }
            }
            // The grid shown lies on the card.
            const engine::Vec2 c = centre(grid->get_component<engine::UiRect>()->rect_in_canvas());
            EXPECT_TRUE(c.x > card.x && c.x < card.x + card.w) << d->pattern;
        }
        if (lines == 0) continue;
        if (lines > 1) ++multi_code_frames;
        if (MainManager::bossfight) ++boss_frames;
        const float x = camera_x();
        camera_low = std::min(camera_low, x);
        camera_high = std::max(camera_high, x);
    }
    EXPECT_GT(multi_code_frames, 60) << "turns of two or three codes were read";
    EXPECT_GT(camera_high - camera_low, 1.0f) << "the camera moved while the card was read";
    if (run.level == 5) {
        EXPECT_GT(boss_frames, 60) << "the boss's codes were read";
    }
}

// After a correct code the trace stays a moment, white, while the hero strikes and the
// camera follows.
TEST_P(FightLines, TheJudgedTraceStaysOnTheDrawAreasDots) {
    engine::Scene& scene = session_.scene();
    engine::SceneObject* canvas = scene.find("Main Camera/Canvas");
    engine::SceneObject* area = scene.find("Main Camera/Canvas/InGame/DrawArea");
    ASSERT_TRUE(canvas && area);
    auto* drawer = area->get_component<PatterDrawerNew>();
    int judged_frames = 0;
    float camera_low = 1e9f, camera_high = -1e9f;
    for (int frame = 0; frame < GetParam().frames; ++frame) {
        session_.step(1.0f / 60.0f);
        engine::TrailLine* line = drawer->current_trail();
        if (!area->active_in_hierarchy() || !line || line->points.size() < 2) continue;
        SCOPED_TRACE("frame " + std::to_string(frame) + ", trace " + drawer->made_pattern);
        const std::vector<engine::Vec3> world = line->world_points();
        ASSERT_EQ(world.size(), drawer->made_pattern.size());
        for (std::size_t i = 0; i < world.size(); ++i) {
            const int k = drawer->made_pattern[i] - '0';
            const engine::Vec2 dot =
                centre(drawer->Dots[k]->get_component<engine::UiRect>()->rect_in_canvas());
            ASSERT_LT(distance(on_canvas(*canvas, world[i]), dot), 2.0f) << "point " << i;
            ASSERT_LT(distance(seen_on_canvas(*canvas, world[i]), dot), 2.0f) << "point " << i;
        }
        // While the finger is down the cursor line starts on the last dot taken.
        if (engine::TrailLine* cursor = drawer->cursor_trail();
            cursor && cursor->points.size() > 1) {
            const int k = drawer->made_pattern.back() - '0';
            const engine::Vec2 dot =
                centre(drawer->Dots[k]->get_component<engine::UiRect>()->rect_in_canvas());
            ASSERT_LT(distance(on_canvas(*canvas, cursor->world_points().front()), dot), 2.0f);
        }
        if (drawer->can_swipe_now) continue;
        ++judged_frames;
        camera_low = std::min(camera_low, camera_x());
        camera_high = std::max(camera_high, camera_x());
    }
    EXPECT_GT(judged_frames, 60);
    EXPECT_GT(camera_high - camera_low, 1.0f) << "the camera moved while a judged trace showed";
}

INSTANTIATE_TEST_SUITE_P(
    ChapterOne, FightLines,
    ::testing::Values(CardRun{4, 2400}, CardRun{5, 3600}, CardRun{4, 2400, {1170, 2532}},
                      CardRun{5, 3600, {1125, 2436}}, CardRun{4, 2400, {1536, 2048}}),
    [](const ::testing::TestParamInfo<CardRun>& info) {
        const engine::Vec2 s = info.param.screen;
        return "Level" + std::to_string(info.param.level) +
               (s.x == 1080 && s.y == 1920 ? std::string()
                                           : "_" + std::to_string(static_cast<int>(s.x)) + "x" +
                                                 std::to_string(static_cast<int>(s.y)));
    });

}  // namespace
