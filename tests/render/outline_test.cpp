// Outline rims around a Visual: from the outline effect or from the Visual's own material.

#include <gtest/gtest.h>

#include "core/outline.hpp"
#include "engine/camera.hpp"
#include "engine/scene.hpp"
#include "engine/visual.hpp"
#include "render/draw_list.hpp"

using namespace engine;

namespace {

// Body and rim need clearly different RGB values, because the tests find their commands in the
// list by colour alone.
constexpr Color kBody{0.2f, 0.3f, 0.4f, 1};
constexpr Color kRim{1, 0, 1, 1};

struct Outlined {
    Scene scene;
    // Points at a component of an object in scene, so it must not be used after this struct is
    // gone.
    Visual* visual = nullptr;
    explicit Outlined(Visual::Kind kind) {
        SceneObject& cam = scene.create_object("Main Camera");
        cam.set_tag("MainCamera");
        cam.transform().set_position({0, 1, -10});
        cam.add_component<Camera>();
        SceneObject& o = scene.create_object("Target");
        visual = &o.add_component<Visual>();
        visual->kind = kind;
        visual->style = "hero";
        visual->size = {1, 1.8f, 1};
        visual->color = kBody;
        scene.tick(1 / 60.0f);
    }
    // Builds a new list on each call, so a change made to the visual between two calls shows in
    // the second.
    render::DrawList draw() {
        render::DrawList list;
        render::build_draw_list(scene, list, render::Frame::fit({540, 960}));
        return list;
    }
};

// Alpha is left out, so a rim asked for at half alpha is still found when searching for the opaque
// kRim.
bool same(Color a, Color b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f &&
           std::abs(a.b - b.b) < 1e-4f;
}

// Commands drawing in `c` (a shape's colour or its points'), in list order.
std::vector<std::size_t> in_colour(const render::DrawList& l, Color c) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < l.size(); ++i) {
        const render::Command& cmd = l[i];
        // A command with points is judged by their colours and not by its own. Clear is left out
        // because it paints the background, not a shape.
        bool hit = same(cmd.color, c) && cmd.count == 0 && cmd.kind != render::CommandKind::Clear;
        for (const render::PathPoint& p : l.points(cmd))
            hit |= same(p.color, c);
        // Added once however many points match, and in ascending order, so front() and back() are
        // the first and last commands drawn in the colour.
        if (hit) out.push_back(i);
    }
    return out;
}

TEST(OutlineTest, ARimIsDrawnUnderTheVisualOnlyWhileAskedFor) {
    enum class Source { Effect, Material };
    for (Visual::Kind kind : {Visual::Kind::Figure, Visual::Kind::Box, Visual::Kind::Sphere})
        for (Source source : {Source::Effect, Source::Material}) {
            // Tens give the kind and units the source, so 21 means kind 2 with its rim from the
            // material.
            SCOPED_TRACE(static_cast<int>(kind) * 10 + static_cast<int>(source));
            Outlined o(kind);
            EXPECT_TRUE(in_colour(o.draw(), kRim).empty()) << "no rim by default";
            if (source == Source::Effect) {
                auto& effect = o.visual->object().add_component<core::Outline>();
                effect.color = kRim;
                effect.width = 7;
            } else {
                o.visual->set_float(core::kOutlineWidthProperty, 7);
                o.visual->set_color(core::kOutlineColorProperty, kRim);
            }
            const render::DrawList list = o.draw();
            const auto rim = in_colour(list, kRim);
            // Both lists must be known to hold something before back() and front() are called on
            // them below.
            ASSERT_FALSE(rim.empty());
            const auto body = in_colour(list, kBody);
            ASSERT_FALSE(body.empty());
            // Comparing the last rim command with the first body command covers figures made of
            // several shapes: the whole rim has to come before any part in the body colour.
            EXPECT_LT(rim.back(), body.front()) << "drawn before the body, which covers it";

            if (source == Source::Effect) {
                // Colour and width stay set, so disabling the component has to be enough to remove
                // the rim.
                o.visual->object().get_component<core::Outline>()->set_enabled(false);
            } else {
                // The colour property stays set here, so a width of zero alone must mean no rim.
                o.visual->set_float(core::kOutlineWidthProperty, 0);
            }
            EXPECT_TRUE(in_colour(o.draw(), kRim).empty()) << "switched off";
        }
}

TEST(OutlineTest, TheRimIsItsWidthInCanvasPixelsAndItsAlphaThinsIt) {
    for (float alpha : {1.0f, 0.5f, 0.0f}) {
        Outlined o(Visual::Kind::Sphere);
        auto& effect = o.visual->object().add_component<core::Outline>();
        effect.color = kRim.with_alpha(alpha);
        effect.width = 7;
        const render::DrawList list = o.draw();
        const auto rim = in_colour(list, kRim);
        if (alpha == 0) {
            EXPECT_TRUE(rim.empty()) << "alpha 0 draws nothing";
            // Leaves before rim[0] is read, since the list is empty in this case.
            continue;
        }
        ASSERT_EQ(rim.size(), 1u);
        const render::Command& ring = list[rim[0]];
        // Relies on the ball being the very next command after its ring. The sizes are full
        // widths, so the rim counts twice: 2 * 7 * 0.5 = 7 pixels at alpha 1, and 3.5 at alpha
        // 0.5.
        const render::Command& ball = list[rim[0] + 1];
        // 540 pixels across a 1080-point canvas: half a pixel per canvas pixel, on each side.
        EXPECT_NEAR(ring.size.x - ball.size.x, 2 * 7 * 0.5f * alpha, 0.01f);
        // The requested alpha has already gone into the width, so it must not fade the colour as
        // well.
        EXPECT_EQ(ring.color.a, 1) << "drawn opaque, so overlaps show no seams";
    }
}

}  // namespace
