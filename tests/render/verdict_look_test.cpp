// Right and wrong never look alike: the painted screen five frames after a correct and after a
// wrong trace, side by side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui.hpp"
#include "render/draw_list.hpp"
#include "render/offscreen_backend.hpp"
#include "support/game_fixture.hpp"
#include "tracing/PatterDrawerNew.hpp"

namespace {

using engine::Vec2;

class VerdictLook : public support::GameFixture {
protected:
    Vec2 dot(int i) {
        auto* area = scene().find("Main Camera/Canvas/InGame/DrawArea");
        return area->get_component<PatterDrawerNew>()
            ->Dots[i]
            ->get_component<engine::UiRect>()
            ->rect_in_canvas()
            .center();
    }
    // Traces the code in a fresh practice of "0148" and paints the fifth frame after the lift.
    engine::Color panel_after(const std::string& code) {
        content::SceneSettings s;
        s.practice_codes = {"0148"};
        build_world(s);
        seconds(0.8f);
        scene().input.pointer_down_at(dot(code[0] - '0'));
        frames(1);
        for (std::size_t i = 1; i < code.size(); ++i) {
            scene().input.pointer_move_to(dot(code[i] - '0'));
            frames(1);
        }
        scene().input.pointer_up_at(scene().input.pointer_position());
        frames(6);
        render::OffscreenBackend target(540, 960);
        render::DrawList list;
        render::build_draw_list(scene(), list, target.frame());
        target.paint(list);
        // The panel between its dots, where no dot or trail is drawn.
        const Vec2 c = dot(4);
        engine::Color sum{0, 0, 0, 0};
        for (Vec2 d : {Vec2{-145, -145}, Vec2{145, -145}, Vec2{-145, 145}, Vec2{145, 145}}) {
            const render::Rgba8 px = target.pixel(static_cast<int>((c.x + d.x) * 0.5f),
                                                  static_cast<int>((c.y + d.y) * 0.5f));
            sum.r += px.r / 255.0f / 4, sum.g += px.g / 255.0f / 4, sum.b += px.b / 255.0f / 4;
        }
        return sum;
    }
};

TEST_F(VerdictLook, ARightAndAWrongTraceLookApartAtAGlance) {
    const engine::Color right = panel_after("0148");
    const engine::Color wrong = panel_after("012");
    EXPECT_GT(right.g, right.r + 0.1f) << "green after a right trace";
    EXPECT_GT(wrong.r, wrong.g + 0.1f) << "red after a wrong one";
    EXPECT_GT(right.g - wrong.g, 0.15f);
    EXPECT_GT(wrong.r - right.r, 0.15f);
}

}  // namespace
