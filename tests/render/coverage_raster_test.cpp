// The software painter's exact-coverage edges: each pixel gets the share of its square the shape
// covers, holes and overlaps add up as the shape does, a clip never changes what lands inside
// it, and shapes keep the weight the one-pixel fringe of the triangle painters gives them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/draw_list.hpp"
#include "render/raster.hpp"
#include "render/software_paint.hpp"
#include "render/tessellate.hpp"

namespace {

using render::ClipBox;
using render::Outline;
using render::PixelTarget;
using render::Rgba8;
using render::Vec2;

// A small ARGB picture, black unless filled otherwise.
struct Picture {
    int w, h;
    std::vector<std::uint32_t> px;
    Picture(int width, int height, std::uint32_t fill = 0xFF000000u)
        : w(width), h(height), px(static_cast<std::size_t>(width * height), fill) {}
    PixelTarget target() { return {px.data(), w, h, w, 16, 8, 0, 24}; }
    ClipBox whole() const { return {0, 0, w, h}; }
    int red(int x, int y) const { return static_cast<int>((px[y * w + x] >> 16) & 255); }
    double ink() const {  // the red channel summed, in whole pixels
        double sum = 0;
        for (std::uint32_t p : px)
            sum += static_cast<double>((p >> 16) & 255) / 255.0;
        return sum;
    }
};

Outline polygon(std::initializer_list<Vec2> pts, Rgba8 color = {255, 0, 0, 255}) {
    Outline o;
    o.color = color;
    std::vector<Vec2> v(pts);
    o.add_contour(v);
    return o;
}

TEST(CoverageRaster, EdgePixelsGetTheAreaTheShapeCoversOfThem) {
    struct Case {
        const char* what;
        Outline shape;
        int x, y;
        int red;  // 255 * covered area, rounded
    };
    const Case cases[] = {
        {"inside", polygon({{2.25f, 2.5f}, {7.75f, 2.5f}, {7.75f, 7}, {2.25f, 7}}), 4, 4, 255},
        {"left edge a quarter in", polygon({{2.75f, 2}, {8, 2}, {8, 8}, {2.75f, 8}}), 2, 4, 64},
        {"top edge half in", polygon({{2, 2.5f}, {8, 2.5f}, {8, 8}, {2, 8}}), 4, 2, 128},
        {"corner, a quarter of a half", polygon({{2.5f, 2.5f}, {8, 2.5f}, {8, 8}, {2.5f, 8}}), 2, 2,
         64},
        {"diagonal through the pixel", polygon({{0, 0}, {9, 0}, {0, 9}}), 4, 4, 128},
        {"outside", polygon({{2, 2}, {8, 2}, {8, 8}, {2, 8}}), 9, 4, 0},
        {"a sliver thinner than a pixel", polygon({{1, 4.25f}, {9, 4.25f}, {9, 4.5f}, {1, 4.5f}}),
         5, 4, 64},
    };
    for (const Case& c : cases) {
        Picture p(10, 10);
        render::fill_outline(c.shape, p.target(), p.whole());
        EXPECT_NEAR(p.red(c.x, c.y), c.red, 1) << c.what;
    }
}

TEST(CoverageRaster, HolesCutAndOverlapsCountOnce) {
    // A ring: the inner contour cut out, whichever way round either runs.
    for (bool reversed : {false, true}) {
        Outline ring;
        ring.color = {255, 0, 0, 255};
        std::vector<Vec2> outer{{1, 1}, {19, 1}, {19, 19}, {1, 19}};
        std::vector<Vec2> inner{{6, 6}, {14, 6}, {14, 14}, {6, 14}};
        if (reversed) std::reverse(outer.begin(), outer.end());
        ring.add_contour(outer, 1);
        ring.add_contour(inner, -1);
        Picture p(20, 20);
        render::fill_outline(ring, p.target(), p.whole());
        EXPECT_EQ(p.red(10, 10), 0) << "the hole stays empty";
        EXPECT_EQ(p.red(3, 10), 255);
        EXPECT_NEAR(p.ink(), 18 * 18 - 8 * 8, 0.5);
    }
    // Two overlapping pieces of one translucent shape blend once where they overlap.
    Outline two;
    two.color = {255, 0, 0, 128};
    two.add_contour(std::vector<Vec2>{{1, 1}, {12, 1}, {12, 12}, {1, 12}});
    two.add_contour(std::vector<Vec2>{{8, 8}, {19, 8}, {19, 19}, {8, 19}});
    Picture p(20, 20);
    render::fill_outline(two, p.target(), p.whole());
    EXPECT_EQ(p.red(10, 10), p.red(3, 3));
    EXPECT_EQ(p.red(3, 3), 128);
}

// Shapes that reach far past the picture, on either side, fill what they cover of it; ones
// that are not numbers paint nothing.
TEST(CoverageRaster, ShapesBeyondThePictureAndBadPointsAreSafe) {
    Picture p(40, 20);
    render::fill_outline(polygon({{-5000, 5}, {9000, 5}, {9000, 10}, {-5000, 10}}), p.target(),
                         p.whole());
    for (int x : {0, 20, 39})
        EXPECT_EQ(p.red(x, 7), 255) << x;
    EXPECT_EQ(p.red(20, 12), 0);

    Picture q(40, 20);
    const float nan = std::nanf("");
    render::fill_outline(polygon({{1, 1}, {nan, 1}, {30, 15}}), q.target(), q.whole());
    render::fill_outline(polygon({{1e30f, -1e30f}, {-1e30f, 1e30f}, {1e30f, 1e30f}}), q.target(),
                         {10, 5, 20, 10});
    render::fill_outline(polygon({{3e38f, -3e38f}, {-3e38f, 3e38f}, {-3e38f, -3e38f}}), q.target(),
                         {0, 0, 5, 20});
    EXPECT_EQ(q.red(5, 5), 0) << "a shape with a point that is no number paints nothing";
}

// A region painted alone gets exactly the pixels a whole paint puts there, and nothing lands
// outside it.
TEST(CoverageRaster, AClipChangesNothingInsideIt) {
    Outline o;
    o.color = {255, 40, 40, 200};
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
        const float a = 0.3f + static_cast<float>(i) * 0.6283f, r = i % 2 ? 9.3f : 27.7f;
        star.push_back({31.3f + r * std::cos(a), 29.1f + r * std::sin(a)});
    }
    o.add_contour(star);
    Picture whole(64, 64, 0xFF204060u);
    render::fill_outline(o, whole.target(), whole.whole());
    const ClipBox clips[] = {{0, 0, 20, 64}, {17, 11, 41, 37}, {30, 0, 64, 30}, {5, 50, 60, 64}};
    for (const ClipBox& c : clips) {
        Picture region(64, 64, 0xFF204060u);
        render::fill_outline(o, region.target(), c);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const bool in = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                ASSERT_EQ(region.px[y * 64 + x], in ? whole.px[y * 64 + x] : 0xFF204060u)
                    << x << "," << y << " clip " << c.x0 << "," << c.y0;
            }
    }
}

// A translucent run blends every pixel the same way, however long the run and wherever it
// starts (the wide loop and the one-pixel loop agree).
TEST(CoverageRaster, TranslucentRunsBlendEveryPixelAlike) {
    Picture p(37, 3);
    for (int i = 0; i < 37 * 3; ++i)
        p.px[static_cast<std::size_t>(i)] =
            0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u);
    const std::vector<std::uint32_t> before = p.px;
    const Rgba8 c{200, 100, 50, 77};
    render::fill_rect(p.target(), p.whole(), 1, 0, 35, 3, c);
    auto expect = [&](std::uint32_t d) {
        const std::uint32_t a = c.a, inv = 255 - a;
        auto ch = [&](std::uint32_t s, int shift) {
            const std::uint32_t t = s * a + 128;
            return (((t + (t >> 8)) >> 8) + ((((d >> shift) & 255) * inv) >> 8)) << shift;
        };
        return ((a + ((255 * inv) >> 8)) << 24) | ch(c.r, 16) | ch(c.g, 8) | ch(c.b, 0);
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 37; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * 37 + x);
            EXPECT_EQ(p.px[i], x >= 1 && x < 36 ? expect(before[i]) : before[i]) << x << "," << y;
        }
}

// Painted with exact coverage, shapes keep the weight the triangle painters' one-pixel fade
// gives them: the same ink within a few per cent, round, thin and ringed alike.
TEST(CoverageRaster, ShapesKeepTheWeightOfTheFringedTriangles) {
    render::DrawList list;
    list.fill_circle({40.3f, 38.7f}, 21.4f, {1, 0, 0, 1});
    list.stroke_circle({40.3f, 38.7f}, 30.2f, 3.5f, {1, 0, 0, 1});
    list.fill_rounded_rect({40, 40}, {50, 20}, 7, {1, 0, 0, 1}, 0.4f);
    list.fill_arc({40, 40}, {60, 60}, 0.6f, 0.2f, 2.5f, {1, 0, 0, 1});
    list.begin_polyline();
    list.add_point({5.5f, 70.2f}, 2.0f, {1, 0, 0, 1});
    list.add_point({40.1f, 10.7f}, 2.0f, {1, 0, 0, 1});
    list.add_point({75.3f, 66.9f}, 2.0f, {1, 0, 0, 1});
    list.end_shape();
    for (const render::Command& c : list.commands()) {
        Picture fringed(80, 80), exact(80, 80);
        render::Mesh mesh;
        render::tessellate(list, c, mesh);
        render::rasterize(mesh, fringed.target(), fringed.whole());
        render::paint_shape(list, c, exact.target(), exact.whole(), {}, mesh);
        EXPECT_NEAR(exact.ink(), fringed.ink(), fringed.ink() * 0.03)
            << "command kind " << static_cast<int>(c.kind);
        // Smooth: the edge has pixels between empty and full.
        int partial = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                partial += exact.red(x, y) > 20 && exact.red(x, y) < 235;
        EXPECT_GT(partial, 20) << "command kind " << static_cast<int>(c.kind);
    }
}

// A frame that starts with a clear and then a backdrop over everything paints the backdrop
// alone, and one whose backdrop leaves a strip keeps the clear there.
TEST(CoverageRaster, AClearUnderAWholeBackdropIsLeftOut) {
    render::DrawList list;
    list.clear_target({0, 1, 0, 1});
    const render::GradientStop stops[] = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
    list.fill_gradient({20, 20}, {40, 40}, render::GradientDirection::Vertical, stops);
    EXPECT_TRUE(render::covers_opaquely(list, list[1], {0, 0, 40, 40}));
    EXPECT_FALSE(render::covers_opaquely(list, list[1], {0, 0, 41, 40}));
    render::DrawList see_through;
    const render::GradientStop faint[] = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 0.5f}}};
    see_through.fill_gradient({20, 20}, {40, 40}, render::GradientDirection::Vertical, faint);
    EXPECT_FALSE(render::covers_opaquely(see_through, see_through[0], {0, 0, 40, 40}));
    see_through.fill_rounded_rect({20, 20}, {40, 40}, 4, {1, 0, 0, 1});
    EXPECT_FALSE(render::covers_opaquely(see_through, see_through[1], {0, 0, 40, 40}))
        << "rounded corners leave the clear showing";
}

}  // namespace

namespace {

// What an opaque ground over the bottom of the picture hides is left out of the sky and the
// shapes under it, with the very picture painting them all would give; a ground under a clip
// hides nothing.
TEST(CoverageRaster, RowsALaterOpaqueShapeCoversWholeAreLeftOut) {
    render::DrawList list;
    const render::GradientStop sky[] = {{0, {0.4f, 0.6f, 1, 1}}, {1, {0.2f, 0.3f, 0.9f, 1}}};
    list.fill_gradient({32, 32}, {64, 64}, render::GradientDirection::Vertical, sky);
    list.fill_circle({30, 45}, 9.3f, {1, 1, 0, 0.7f});
    list.begin_polygon();
    for (Vec2 p : {Vec2{-500, 40.2f}, Vec2{600, 40.2f}, Vec2{700, 300}, Vec2{-600, 300}})
        list.add_point(p, {0.3f, 0.2f, 0.1f, 1});
    list.end_shape();
    list.fill_circle({40, 38}, 6.1f, {1, 0, 0, 0.5f});

    render::Overdraw overdraw;
    overdraw.find(list, {0, 0, 64, 64});
    EXPECT_EQ(overdraw.hidden(0).y0, 40) << "row 40 has its centre 40.5 below the top edge";
    EXPECT_EQ(overdraw.hidden(0).y1, 64);
    EXPECT_EQ(overdraw.hidden(2).y1, 0) << "nothing after the ground hides rows";

    Picture skipped(64, 64), all(64, 64);
    render::TextRaster text;
    render::paint_software(list, skipped.target(), text);
    render::Mesh mesh;
    for (const render::Command& c : list.commands())
        render::paint_shape(list, c, all.target(), all.whole(), {}, mesh);
    EXPECT_EQ(skipped.px, all.px);

    render::DrawList clipped;
    clipped.fill_gradient({32, 32}, {64, 64}, render::GradientDirection::Vertical, sky);
    clipped.clip({0, 0, 30, 64});
    clipped.begin_polygon();
    for (Vec2 p : {Vec2{-500, 40.2f}, Vec2{600, 40.2f}, Vec2{700, 300}, Vec2{-600, 300}})
        clipped.add_point(p, {0.3f, 0.2f, 0.1f, 1});
    clipped.end_shape();
    clipped.clip_reset();
    overdraw.find(clipped, {0, 0, 64, 64});
    EXPECT_EQ(overdraw.hidden(0).y1, 0);
}

}  // namespace
