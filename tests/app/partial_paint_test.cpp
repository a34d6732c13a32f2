// An idle window repaints only where its picture changed: painting that region over the last
// picture gives exactly the picture a whole paint gives, and an idle frame's region is small.
#include <gtest/gtest.h>

#include "app/window_pacing.hpp"
#include "render/draw_list.hpp"
#include "render/offscreen_backend.hpp"
#include "support/game_fixture.hpp"
#include "tracing/PatterDrawerNew.hpp"

namespace {

class PartialPaint : public support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        content::SceneSettings s;
        s.practice_codes = {"0148", "2467"};
        build_world(s);
        scene().input.set_screen_size({540, 960});
        seconds(1.0f);
    }
    engine::Vec2 dot(int i) {
        return scene()
                   .find_component<PatterDrawerNew>()
                   ->Dots[i]
                   ->get_component<engine::UiRect>()
                   ->rect_in_canvas()
                   .center() *
               0.5f;
    }
    static bool same_pixels(const render::OffscreenBackend& a, const render::OffscreenBackend& b) {
        for (int y = 0; y < 960; ++y)
            for (int x = 0; x < 540; ++x) {
                const render::Rgba8 p = a.pixel(x, y), q = b.pixel(x, y);
                if (p.r != q.r || p.g != q.g || p.b != q.b) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " differs";
                    return false;
                }
            }
        return true;
    }
};

TEST_F(PartialPaint, TheChangedRegionPaintedOverTheLastPictureIsTheWholePicture) {
    const engine::PixelRect whole{0, 0, 540, 960};
    render::OffscreenBackend kept(540, 960), fresh(540, 960);
    render::DrawList before, after;
    render::build_draw_list(scene(), before, kept.frame());
    kept.paint(before);

    // Idle: the hero's sway only.
    frames(3);
    render::build_draw_list(scene(), after, kept.frame());
    auto idle = app::changed_area(after, before, whole);
    ASSERT_TRUE(idle);
    EXPECT_LT(idle->w * idle->h, whole.w * whole.h * 0.25f) << "an idle frame repaints a corner";
    kept.painter().paint(after, *idle);
    fresh.paint(after);
    EXPECT_TRUE(same_pixels(kept, fresh));

    // A finger on the dots: the trail, the taken dots, their bursts and the hint move.
    std::swap(before, after);
    scene().input.pointer_down_at(dot(0));
    frames(1);
    scene().input.pointer_move_to(dot(1));
    frames(2);
    render::build_draw_list(scene(), after, kept.frame());
    auto traced = app::changed_area(after, before, whole);
    ASSERT_TRUE(traced);
    kept.painter().paint(after, *traced);
    fresh.paint(after);
    EXPECT_TRUE(same_pixels(kept, fresh));

    EXPECT_FALSE(app::changed_area(after, after, whole)) << "nothing changed, nothing to paint";
}

}  // namespace
