// A painter painting frame after frame into the same pixels paints again only what changed,
// and the pixels come out exactly as a whole paint of each frame makes them: shapes that move,
// come, go or change places, clips, texts, frames that owe pixels to the one before, and a
// played fight.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/session.hpp"
#include "engine/null_audio_output.hpp"
#include "render/draw_list.hpp"
#include "render/offscreen_backend.hpp"

namespace {

namespace fs = std::filesystem;
using render::Color;
using render::DrawList;
using render::OffscreenBackend;
using render::Vec2;

long long repainted(const render::SoftwarePainter& p) {
    long long a = 0;
    for (const render::ClipBox& b : p.repainted())
        a += static_cast<long long>(b.x1 - b.x0) * (b.y1 - b.y0);
    return a;
}

// The first pixel where two pictures differ, or -1.
long first_difference(const OffscreenBackend& a, const OffscreenBackend& b) {
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.pixel(x, y) == b.pixel(x, y))) return static_cast<long>(y) * a.width() + x;
    return -1;
}

// A small scene in two frames: `change` says what the second frame does differently.
struct Scene2 {
    bool backdrop = true;
    std::function<void(DrawList&, int frame)> change;
};

void build(DrawList& l, const Scene2& s, int frame) {
    l.clear();
    if (s.backdrop) l.clear_target({0.2f, 0.3f, 0.5f, 1});
    l.fill_rounded_rect({60, 50}, {80, 40}, 8, {0.9f, 0.6f, 0.1f, 0.8f});
    s.change(l, frame);
    l.fill_circle({130, 120}, 20, {0.1f, 0.8f, 0.3f, 0.6f});
    l.text("fixed", {10, 150, 100, 30}, 18, {1, 1, 1, 1});
}

TEST(Repaint, EveryFrameComesOutAsAWholePaintMakesIt) {
    const Color red{1, 0, 0, 0.7f}, blue{0, 0, 1, 0.5f};
    struct Case {
        const char* what;
        Scene2 scene;
        bool less;  // paints less than the whole the second time
    } cases[] = {
        {"a shape moves",
         {true,
          [&](DrawList& l, int f) {
              l.fill_circle({40.0f + 9.5f * f, 110}, 14, red);
          }},
         true},
        {"a shape comes",
         {true,
          [&](DrawList& l, int f) {
              if (f) l.fill_ellipse({150, 40}, {30, 18}, red, 0.4f);
          }},
         true},
        {"a shape goes",
         {true,
          [&](DrawList& l, int f) {
              if (!f) l.fill_ellipse({150, 40}, {30, 18}, red, 0.4f);
          }},
         true},
        {"two overlapping shapes change places",
         {true,
          [&](DrawList& l, int f) {
              auto a = [&] { l.fill_circle({120, 100}, 25, red); };
              auto b = [&] { l.fill_rounded_rect({135, 110}, {40, 40}, 4, blue); };
              if (f) {
                  b();
                  a();
              } else {
                  a();
                  b();
              }
          }},
         true},
        {"a clip narrows",
         {true,
          [&](DrawList& l, int f) {
              l.clip({100, 80, f ? 20.0f : 60.0f, 60});
              l.fill_circle({125, 110}, 30, red);
              l.clip_reset();
          }},
         true},
        {"a text changes colour and another grows",
         {true,
          [&](DrawList& l, int f) {
              l.text("hello", {20, 90, 120, 40}, 20, f ? red : blue);
              l.text("grow", {100, 10, 90, 60}, 30.0f + 6.0f * f, {1, 1, 1, 1});
          }},
         true},
        {"a polyline bends",
         {true,
          [&](DrawList& l, int f) {
              l.begin_polyline();
              l.add_point({20, 180}, 6, red);
              l.add_point({60, 140 + 10.0f * f}, 6, red);
              l.add_point({100, 185}, 6, red);
              l.end_shape();
          }},
         true},
        // Without a clear every pixel keeps something of the frame before: all painted.
        {"no backdrop",
         {false,
          [&](DrawList& l, int f) {
              l.fill_circle({40.0f + 9.5f * f, 110}, 14, red);
          }},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OffscreenBackend kept(200, 200), whole(200, 200);
        DrawList list;
        for (int f = 0; f < 3; ++f) {
            build(list, c.scene, f % 2);
            kept.paint(list);
            whole.painter().forget();
            whole.paint(list);
            ASSERT_EQ(first_difference(kept, whole), -1) << "frame " << f;
            const bool less = repainted(kept.painter()) < 200 * 200;
            EXPECT_TRUE(f == 0 || less == c.less) << "frame " << f;
        }
        // The same frame again paints nothing, unless it owes pixels to the one before.
        kept.paint(list);
        EXPECT_EQ(repainted(kept.painter()) == 0, c.less);
    }
}

TEST(Repaint, ChangesOutsideTheListPaintEverything) {
    OffscreenBackend screen(120, 120);
    DrawList list;
    list.clear_target({0, 0, 0, 1});
    list.fill_circle({60, 60}, 30.3f, {1, 1, 1, 1});
    screen.paint(list);
    screen.paint(list);
    EXPECT_EQ(repainted(screen.painter()), 0);
    screen.painter().options().antialias = false;  // the same list, painted another way
    screen.paint(list);
    EXPECT_EQ(repainted(screen.painter()), 120 * 120);
    screen.painter().paint(list,
                           render::PixelRect{0, 0, 10, 10});  // the rest holds some other frame now
    screen.paint(list);
    EXPECT_EQ(repainted(screen.painter()), 120 * 120);
}

// Three seconds of a fight, each frame painted into the pixels of the one before by threads
// sharing the picture in bands, match a whole paint of it on one thread pixel for pixel.
TEST(Repaint, APlayedFightMatchesWholePaints) {
    const fs::path dir =
        fs::temp_directory_path() / ("traceblade-repaint-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    app::Options o;
    o.data_dir = (dir / "data").string();
    o.level = app::Options::Level{1, 2};
    std::string error;
    o.autoplay = app::parse_skill("expert", error);
    ASSERT_TRUE(o.autoplay) << error;
    engine::NullAudioOutput audio;
    app::Session session;
    ASSERT_FALSE(session.init(o, &audio));
    OffscreenBackend kept(540, 960), whole(540, 960);
    kept.painter().set_threads(4);
    whole.painter().set_threads(1);
    session.set_screen(kept.frame());
    for (int i = 0; i < 280; ++i)
        session.step(session.loop().fixed_delta());
    DrawList list;
    long long painted = 0;
    for (int f = 0; f < 180; ++f) {
        session.step(session.loop().fixed_delta());
        render::build_draw_list(session.scene(), list, kept.frame());
        kept.paint(list);
        whole.painter().forget();
        whole.paint(list);
        ASSERT_EQ(first_difference(kept, whole), -1) << "frame " << f;
        if (f > 0) painted += repainted(kept.painter());
    }
    EXPECT_LT(painted, 179LL * 540 * 960) << "some frames paint less than the whole picture";
    fs::remove_all(dir);
}

}  // namespace
