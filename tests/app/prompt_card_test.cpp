// The pattern prompt as the player reads it while the fight camera moves: every shown grid's
// line on its own dots, and nothing of a reset grid left beside the card. Played by the expert
// bot through the session, in a level of two- and three-code turns and in a boss fight after
// the camera has pulled back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "app/session.hpp"
#include "engine/effects.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/ui.hpp"
#include "flow/MainManager.hpp"
#include "tracing/DrawPattern.hpp"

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
};

class PromptCard : public ::testing::TestWithParam<CardRun> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("traceblade-card-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(GetParam().level));
        fs::remove_all(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Where the renderer puts a line point on the canvas: through the canvas root as it stands in
// the frame drawn.
engine::Vec2 on_canvas(const engine::SceneObject& canvas_root, engine::Vec3 world) {
    const engine::Vec3 local =
        canvas_root.transform().world_matrix().inverse_affine().transform_point(world);
    return {local.x + engine::Canvas::kReferenceWidth * 0.5f,
            engine::Canvas::kReferenceHeight * 0.5f - local.y};
}

TEST_P(PromptCard, LinesStayOnTheirDotsAndAResetLeavesNothingBesideTheCard) {
    const CardRun run = GetParam();
    engine::NullAudioOutput audio;
    app::Session session;
    app::Options o;
    o.data_dir = (dir_ / "data").string();
    o.level = app::Options::Level{1, run.level};
    std::string error;
    o.autoplay = app::parse_skill("expert", error);
    ASSERT_TRUE(o.autoplay) << error;
    ASSERT_FALSE(session.init(o, &audio));
    session.set_screen({1080, 1920}, 0, 0, 1080, 1920);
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
        const float x = scene.find("Main Camera")->transform().position().x;
        camera_low = std::min(camera_low, x);
        camera_high = std::max(camera_high, x);
    }
    EXPECT_GT(multi_code_frames, 60) << "turns of two or three codes were read";
    EXPECT_GT(camera_high - camera_low, 1.0f) << "the camera moved while the card was read";
    if (run.level == 5) {
        EXPECT_GT(boss_frames, 60) << "the boss's codes were read";
    }
}

INSTANTIATE_TEST_SUITE_P(ChapterOne, PromptCard,
                         ::testing::Values(CardRun{4, 2400}, CardRun{5, 3600}),
                         [](const ::testing::TestParamInfo<CardRun>& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

}  // namespace
