// Fitting the picture into windows of every shape (all of a portrait window from 9:21 to 3:4,
// bars beyond), and where clicks land.

#include "render/letterbox.hpp"

#include <gtest/gtest.h>

#include "render/draw_list.hpp"

using engine::PixelRect;
using engine::Vec2;
using render::Letterbox;

namespace {

struct WindowCase {
    const char* name;
    Vec2 window;         // points
    Vec2 drawable;       // pixels
    PixelRect viewport;  // expected, drawable pixels
};

// A viewport keeps the drawable's shape between 9:21 and 3:4; beyond that it is cut to the nearer
// limit and centred. For 1280x720 the width becomes 720 * 3/4 = 540, leaving (1280 - 540) / 2 =
// 370 on each side. For 540x1400 the height becomes 540 * 21/9 = 1260, leaving 70 above and below.
const WindowCase kWindows[] = {
    {"default portrait", {540, 960}, {540, 960}, {0, 0, 540, 960}},
    {"tall phone", {585, 1266}, {1170, 2532}, {0, 0, 1170, 2532}},
    {"tablet", {768, 1024}, {1536, 2048}, {0, 0, 1536, 2048}},
    {"between", {600, 1000}, {600, 1000}, {0, 0, 600, 1000}},
    {"landscape", {1280, 720}, {1280, 720}, {370, 0, 540, 720}},
    {"taller than 9:21", {540, 1400}, {540, 1400}, {0, 70, 540, 1260}},
    {"high-DPI 2x", {540, 960}, {1080, 1920}, {0, 0, 1080, 1920}},
    {"high-DPI 2x wide", {800, 600}, {1600, 1200}, {350, 0, 900, 1200}},
    {"odd sizes, 9:21 exactly", {333, 777}, {333, 777}, {0, 0, 333, 777}},
};

TEST(Letterbox, ViewportIsAllOfAPortraitWindowAndThePortraitNearestOtherwise) {
    for (const auto& c : kWindows) {
        Letterbox lb(c.window, c.drawable);
        PixelRect v = lb.viewport();
        EXPECT_FLOAT_EQ(v.x, c.viewport.x) << c.name;
        EXPECT_FLOAT_EQ(v.y, c.viewport.y) << c.name;
        EXPECT_FLOAT_EQ(v.w, c.viewport.w) << c.name;
        EXPECT_FLOAT_EQ(v.h, c.viewport.h) << c.name;
        // Some rows sit right on a limit, such as 333x777 and 768x1024, so the slack covers float
        // rounding.
        EXPECT_GE(v.w / v.h, 9.0f / 21.0f - 0.005f) << c.name;
        EXPECT_LE(v.w / v.h, 3.0f / 4.0f + 0.005f) << c.name;
    }
}

TEST(Letterbox, ClickOnACanvasPointLandsBackOnIt) {
    // Canvas units, not window points. The canvas is 1440 wide in a 3:4 picture, so x = 1080 is
    // not its right edge there.
    const Vec2 points[] = {{0, 0}, {1080, 1920}, {540, 960}, {123.5f, 1700}, {1079, 3}};
    for (const auto& c : kWindows) {
        Letterbox lb(c.window, c.drawable);
        for (Vec2 p : points) {
            Vec2 window = lb.canvas_to_window(p);
            Vec2 back = lb.window_to_canvas(window);
            EXPECT_NEAR(back.x, p.x, 1e-2f) << c.name;
            EXPECT_NEAR(back.y, p.y, 1e-2f) << c.name;
            // A touch at the same place, normalized to the window, agrees with the mouse.
            Vec2 touch = lb.touch_to_canvas({window.x / c.window.x, window.y / c.window.y});
            // Touches are normalized over the whole window, bars included. In the landscape case
            // canvas x 540 lies at 370 + 540 * 0.375 = 572.5 points, which is 572.5 / 1280 = 0.447
            // as a touch.
            EXPECT_NEAR(touch.x, p.x, 1e-2f) << c.name;
            EXPECT_NEAR(touch.y, p.y, 1e-2f) << c.name;
            // And the painter puts that canvas point on the same drawable pixel.
            render::Frame f;
            f.target_size = c.drawable;
            f.viewport = lb.viewport();
            Vec2 drawn = f.canvas_to_target(p);
            // The window position is in points, so it is scaled to drawable pixels before the two
            // are compared.
            Vec2 mouse_px{window.x * lb.pixel_scale().x, window.y * lb.pixel_scale().y};
            EXPECT_NEAR(drawn.x, mouse_px.x, 0.75f) << c.name;
            EXPECT_NEAR(drawn.y, mouse_px.y, 0.75f) << c.name;
        }
    }
}

TEST(Letterbox, HighDpiMapsWindowPointsNotPixels) {
    Letterbox lb({800, 600}, {1600, 1200});
    PixelRect pts = lb.viewport_points();
    // The pixel viewport is 900 wide and starts at 350; at two pixels to a point that gives 450
    // and 175.
    EXPECT_FLOAT_EQ(pts.x, 175);
    EXPECT_FLOAT_EQ(pts.w, 450);
    EXPECT_NEAR(lb.canvas_size().x, 1440, 1e-3f);
    Vec2 centre = lb.window_to_canvas({400, 300});
    // (400 - 175) / 450 * 1440 = 720, the middle of the canvas.
    EXPECT_NEAR(centre.x, 720, 1e-3f);
    EXPECT_NEAR(centre.y, 960, 1e-3f);
    EXPECT_TRUE(lb.in_picture({400, 300}));
    EXPECT_FALSE(lb.in_picture({50, 300})) << "a click in the bar is outside the canvas";
    Vec2 bar = lb.window_to_canvas({50, 300});
    // Positions in the bar are not clamped to the edge: (50 - 175) / 450 * 1440 = -400.
    EXPECT_LT(bar.x, 0);
}

TEST(Letterbox, DegenerateWindowsStaySane) {
    Letterbox zero({0, 0}, {0, 0});
    // A width of at least 1 keeps the mapping below from dividing by a zero-sized picture.
    EXPECT_GE(zero.viewport().w, 1);
    Vec2 p = zero.window_to_canvas({0, 0});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

}  // namespace
