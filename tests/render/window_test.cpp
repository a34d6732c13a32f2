// The window front end, on SDL's display-less "dummy" video driver.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "render/draw_list.hpp"
#include "render/sdl_window_backend.hpp"

namespace {

// Reads one pixel back from the window's software surface. A missing surface or a point past its
// right or bottom edge gives all zeros, so a failed read can't pass for a channel expected to be
// 255.
render::Rgba8 window_pixel(SDL_Window* w, int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(w);
    render::Rgba8 c{};
    if (!s || x >= s->w || y >= s->h) return c;
    // Steps by the pitch, as rows may be padded, and takes four bytes for a pixel.
    Uint32 v = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) +
                                                y * s->pitch + x * 4);
    SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

TEST(Window, OpensPortraitPaintsAndFollowsResizes) {
    // Has to come before create, since SDL picks its video driver when video starts.
    setenv("SDL_VIDEODRIVER", "dummy", 0);  // a user's own choice wins
    std::string error;
    auto window = render::SdlWindowBackend::create({}, &error);
    if (!window) GTEST_SKIP() << "no window possible here: " << error;

    render::Frame f = window->frame();
    EXPECT_FLOAT_EQ(f.target_size.x, 540);
    EXPECT_FLOAT_EQ(f.target_size.y, 960);
    engine::Vec2 centre = window->window_to_canvas({270, 480});
    EXPECT_NEAR(centre.x, 540, 1e-3f);
    EXPECT_NEAR(centre.y, 960, 1e-3f);

    render::DrawList list;
    list.clear_target({0, 0, 1, 1});
    list.fill_rect({100, 100, 50, 50}, {1, 0, 0, 1});
    window->paint(list);
    if (!window->hardware()) {
        // Target pixel (120, 120) lies inside the rectangle, which spans 100 to 150 both ways;
        // (10, 10) shows the blue clear.
        render::Rgba8 bg = window_pixel(window->window(), 10, 10);
        render::Rgba8 red = window_pixel(window->window(), 120, 120);
        EXPECT_EQ(bg.b, 255);
        EXPECT_EQ(red.r, 255);
        EXPECT_EQ(red.b, 0);
    }

    SDL_SetWindowSize(window->window(), 600, 960);
    // 600 / 960 is 0.625, still narrower than 3:4. The canvas stays at two units a pixel, hence
    // 1200 across.
    f = window->frame();
    EXPECT_FLOAT_EQ(f.viewport.x, 0) << "a portrait window a little wide is filled";
    EXPECT_FLOAT_EQ(f.viewport.w, 600);
    EXPECT_NEAR(f.canvas_size().x, 1200, 1e-3f);
    SDL_SetWindowSize(window->window(), 1000, 960);
    f = window->frame();
    // 3:4 of 960 is 720, and (1000 - 720) / 2 leaves 140 on either side.
    EXPECT_FLOAT_EQ(f.viewport.x, 140) << "a landscape window keeps 3:4 between bars";
    EXPECT_FLOAT_EQ(f.viewport.w, 720);
    engine::Vec2 back = window->canvas_to_window({0, 0});
    EXPECT_NEAR(back.x, 140, 1e-3f);
    window->paint(list);  // painting after a resize must not touch the old surface
    if (!window->hardware()) {
        // x = 900 is past the viewport's right edge at 860 and past the first window's 540, so the
        // blue must come from the resized surface, bar included.
        EXPECT_EQ(window_pixel(window->window(), 900, 10).b, 255);
    }
}

}  // namespace
