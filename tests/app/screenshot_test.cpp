#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/frontends.hpp"
#include "app/session.hpp"
#include "engine/null_audio_output.hpp"

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
};

Rgb pixel(SDL_Surface* s, int x, int y) {
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    const auto* p = static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 4;
    Rgb out{p[0], p[1], p[2]};
    SDL_FreeSurface(rgb);
    return out;
}

// The practice scene painted offscreen: the right size, and the panels' colours where the
// panels are.
TEST(ScreenshotTest, SceneFramePaintsPanelsWhereTheyAre) {
    char tmpl[] = "/tmp/tb-shot-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    app::Options o;
    o.data_dir = (dir / "data").string();
    o.practice = "0148,2467";
    o.screenshot = (dir / "shot.png").string();
    o.frames = 30;
    engine::NullAudioOutput audio;
    app::Session session;
    ASSERT_FALSE(session.init(o, &audio));
    ASSERT_EQ(app::run_offscreen(o, session), 0);

    SDL_Surface* img = IMG_Load(o.screenshot.c_str());
    ASSERT_NE(img, nullptr) << IMG_GetError();
    EXPECT_EQ(img->w, 540);
    EXPECT_EQ(img->h, 960);
    // Canvas pixels are halved at 540 x 960.
    Rgb sky = pixel(img, 20, 160);  // under the backdrop band at the top
    EXPECT_GT(sky.b, 200) << "sky blue above the prompt";
    EXPECT_GT(sky.b, sky.r);
    Rgb panel = pixel(img, 270, 210);  // the prompt panel's lower edge area, between grids
    EXPECT_GT(panel.r, 230) << "the white prompt panel";
    EXPECT_GT(panel.g, 230);
    Rgb first_dot = pixel(img, 190, 143);  // grid 1's first dot: blue in the active look
    EXPECT_GT(first_dot.b, 150);
    EXPECT_LT(first_dot.r, 100);
    Rgb dot = pixel(img, 415, 885);  // a draw-area dot: dark grey on the light backdrop
    EXPECT_LT(dot.r, 160);
    EXPECT_NEAR(dot.r, dot.g, 25);
    SDL_FreeSurface(img);
    fs::remove_all(dir);
}

}  // namespace
