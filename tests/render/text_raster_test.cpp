// The shared text rasteriser: lines wrap in their box and align in it, the rim sits under the
// glyphs, turned and grown texts land where their box says, a missing font is told once and
// draws nothing, and the cache stays bounded. Painted into plain pixels, as an SDL-free front
// end would, and through an SDL renderer's textures, as the window does.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "render/draw_list.hpp"
#include "render/sdl_painter.hpp"
#include "render/text_raster.hpp"

namespace {

using render::Color;
using render::DrawList;
using render::PixelRect;
using render::TextAlign;
using render::TextDraw;
using render::TextRaster;

const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu";
const Color kWhite{1, 1, 1, 1};
const Color kRed{1, 0, 0, 1};

bool have_dejavu() {
    return std::filesystem::exists(kDejaVu + "/DejaVuSans.ttf") &&
           std::filesystem::exists(kDejaVu + "/DejaVuSans-Bold.ttf");
}

#define NEED_FONT() \
    if (!have_dejavu()) GTEST_SKIP() << "fonts-dejavu-core is not installed"

// Plain ARGB pixels on black, as an SDL-free software painter has them.
struct Pixels {
    int w, h;
    std::vector<std::uint32_t> px;
    Pixels(int w_, int h_) : w(w_), h(h_), px(static_cast<std::size_t>(w_) * h_, 0xFF000000u) {}
    render::PixelTarget target() { return {px.data(), w, h, w}; }
    void blend(const TextDraw& d) { render::blend_text(d, target(), {0, 0, w, h}); }
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
    int red(int x, int y) const { return (at(x, y) >> 16) & 255; }
    int green(int x, int y) const { return (at(x, y) >> 8) & 255; }
    // Glyph pixels: white (a red rim has no green).
    bool ink(int x, int y) const { return green(x, y) > 128; }
    int ink_count() const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                n += ink(x, y);
        return n;
    }
};

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    void add(int x, int y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    bool empty() const { return x1 < 0; }
};

// The bands of rows holding ink, top to bottom, each with its ink's extent.
std::vector<Box> ink_lines(const Pixels& p) {
    std::vector<Box> lines;
    bool in_line = false;
    for (int y = 0; y < p.h; ++y) {
        Box row;
        for (int x = 0; x < p.w; ++x)
            if (p.ink(x, y)) row.add(x, y);
        if (row.empty()) {
            in_line = false;
            continue;
        }
        if (!in_line) lines.push_back({});
        in_line = true;
        lines.back().add(row.x0, y);
        lines.back().add(row.x1, y);
    }
    return lines;
}

TEST(TextRaster, LinesWrapInsideTheBoxAndAlignInIt) {
    NEED_FONT();
    const PixelRect box{50, 40, 220, 240};
    struct Case {
        TextAlign align;
        const char* name;
    } cases[] = {{TextAlign::TopLeft, "left"},
                 {TextAlign::Top, "centre"},
                 {TextAlign::TopRight, "right"},
                 {TextAlign::BottomRight, "bottom right"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TextRaster raster;
        DrawList list;
        // A long word-wrapped sentence, then a forced break and a short line.
        list.text("Trace the codes in order before the countdown ends\nGo!", box, 24, kWhite,
                  k.align);
        auto d = raster.layout(list, list[0]);
        ASSERT_TRUE(d.has_value());
        Pixels p(320, 320);
        p.blend(*d);
        const std::vector<Box> lines = ink_lines(p);
        ASSERT_GE(lines.size(), 3u) << "wrapped, plus the line after the break";
        for (const Box& l : lines) {
            EXPECT_GE(l.x0, box.x) << "inside the box";
            EXPECT_LE(l.x1, box.x + box.w);
            const float mid = (l.x0 + l.x1) * 0.5f;
            // Within a letter's side bearing of the edge it is aligned to.
            if (k.align == TextAlign::TopLeft) {
                EXPECT_LE(l.x0, box.x + 6);
            } else if (k.align == TextAlign::Top) {
                EXPECT_NEAR(mid, box.x + box.w * 0.5f, 3);
            } else {
                EXPECT_GE(l.x1, box.x + box.w - 6);
            }
        }
        EXPECT_LT(lines.back().x1 - lines.back().x0, 60) << "\"Go!\" alone on the last line";
        if (k.align == TextAlign::BottomRight) {
            EXPECT_LE(lines.back().y1, box.y + box.h);
            EXPECT_GE(lines.back().y1, box.y + box.h - 12) << "at the bottom of the box";
        } else {
            EXPECT_GE(lines.front().y0, box.y);
            EXPECT_LE(lines.front().y0, box.y + 12) << "at the top of the box";
        }
    }
}

TEST(TextRaster, RimLiesUnderTheGlyphsAsWideAsAsked) {
    NEED_FONT();
    TextRaster raster;
    DrawList list;
    list.text("Rim", {20, 20, 200, 80}, 48, kWhite, TextAlign::Center, true);
    list.outline_last_text(4, kRed);
    auto d = raster.layout(list, list[0]);
    ASSERT_TRUE(d && d->rim);
    EXPECT_EQ(d->rim->width, d->glyphs->width + 8);
    EXPECT_FLOAT_EQ(d->rim_corners[0].x, d->corners[0].x - 4);
    EXPECT_FLOAT_EQ(d->rim_corners[2].y, d->corners[2].y + 4);

    Pixels p(240, 120);
    p.blend(*d);
    Box glyphs, rim;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            if (p.ink(x, y)) glyphs.add(x, y);
            if (p.red(x, y) > 128) rim.add(x, y);
        }
    ASSERT_FALSE(glyphs.empty());
    // The rim reaches four pixels past the glyphs on every side (its soft edge give or take one).
    EXPECT_NEAR(glyphs.x0 - rim.x0, 4, 1);
    EXPECT_NEAR(rim.x1 - glyphs.x1, 4, 1);
    EXPECT_NEAR(glyphs.y0 - rim.y0, 4, 1);
    EXPECT_NEAR(rim.y1 - glyphs.y1, 4, 1);
    // Drawn under: the middle of a stroke is the glyphs' white, not the rim's red.
    const int mid_y = (glyphs.y0 + glyphs.y1) / 2;
    int white = 0;
    for (int x = glyphs.x0; x <= glyphs.x1; ++x)
        white += p.at(x, mid_y) == 0xFFFFFFFFu;
    EXPECT_GT(white, 5);
}

TEST(TextRaster, TurnedTextsTurnAboutTheirBoxAndGrowingTextsShareAnImage) {
    NEED_FONT();
    TextRaster raster;
    DrawList list;
    const PixelRect box{60, 60, 160, 160};
    list.text("PERFECT", box, 30, kWhite);
    list.last()->rotation = std::numbers::pi_v<float> / 2;  // a quarter turn clockwise
    auto d = raster.layout(list, list[0]);
    ASSERT_TRUE(d);
    // The image's top edge now runs down the screen, and the text stays centred on its box.
    EXPECT_NEAR(d->corners[0].x, d->corners[1].x, 0.01f);
    EXPECT_GT(d->corners[1].y, d->corners[0].y);
    EXPECT_NEAR((d->corners[0].x + d->corners[2].x) * 0.5f, 140, 3);
    EXPECT_NEAR((d->corners[0].y + d->corners[2].y) * 0.5f, 140, 3);
    Pixels p(280, 280);
    p.blend(*d);
    Box ink;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (p.ink(x, y)) ink.add(x, y);
    EXPECT_GT(ink.y1 - ink.y0, 2 * (ink.x1 - ink.x0)) << "painted standing up";

    // Big texts that grow are set once per 5% step and scaled to their exact size.
    DrawList grow;
    grow.text("x2", {0, 0, 400, 400}, 150, kWhite);
    grow.text("x2", {0, 0, 400, 400}, 152, kWhite);
    auto a = raster.layout(grow, grow[0]);
    ASSERT_TRUE(a);
    const std::uint64_t id = a->glyphs->id;
    const float wide_a = a->corners[1].x - a->corners[0].x;
    auto b = raster.layout(grow, grow[1]);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->glyphs->id, id);
    EXPECT_NEAR((b->corners[1].x - b->corners[0].x) / wide_a, 152.0f / 150.0f, 1e-3f);

    // A text that changes size from draw to draw keeps its image, scaled, while it moves, and
    // is set at its own size once it holds still.
    DrawList pop;
    for (float size = 60; size <= 120; size += 3)
        pop.text("Great!", {0, 0, 600, 300}, size, kWhite, TextAlign::Center, true);
    pop.text("Great!", {0, 0, 600, 300}, 120, kWhite, TextAlign::Center, true);
    const long before = raster.stats().rendered;
    std::optional<TextDraw> last;
    for (std::size_t i = 0; i + 1 < pop.size(); ++i) {
        last = raster.layout(pop, pop[i]);
        ASSERT_TRUE(last);
        const float drawn = last->corners[1].x - last->corners[0].x;
        EXPECT_GT(drawn, 0);
    }
    EXPECT_LE(raster.stats().rendered - before, 4) << "set every frame while it grew";
    const std::uint64_t moving = last->glyphs->id;
    auto still = raster.layout(pop, pop[pop.size() - 1]);
    ASSERT_TRUE(still);
    EXPECT_NE(still->glyphs->id, moving) << "set anew at its size once still";
    EXPECT_NEAR(still->corners[1].x - still->corners[0].x,
                static_cast<float>(still->glyphs->width) * 120.0f /
                    static_cast<float>(
                        std::lround(std::pow(1.05, std::round(std::log(120.0) / std::log(1.05))))),
                1.0f);
}

TEST(TextRaster, BoldIsHeavierWithOrWithoutABoldFace) {
    NEED_FONT();
    render::FontSource regular_only;
    regular_only.regular = kDejaVu + "/DejaVuSans.ttf";
    for (const render::FontSource& fonts : {render::FontSource{}, regular_only}) {
        SCOPED_TRACE(fonts.regular.empty() ? "bold face" : "regular face emboldened");
        TextRaster raster(fonts);
        DrawList list;
        list.text("Heavy words", {0, 0, 300, 60}, 28, kWhite, TextAlign::Center, false);
        list.text("Heavy words", {0, 0, 300, 60}, 28, kWhite, TextAlign::Center, true);
        Pixels thin(300, 60), bold(300, 60);
        thin.blend(*raster.layout(list, list[0]));
        bold.blend(*raster.layout(list, list[1]));
        EXPECT_GT(bold.ink_count(), thin.ink_count() * 5 / 4);
    }
}

TEST(TextRaster, FontsComeFromAFileADirectoryMemoryOrTheEnvironment) {
    NEED_FONT();
    std::ifstream in(kDejaVu + "/DejaVuSans.ttf", std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    render::FontSource file;
    file.regular = kDejaVu + "/DejaVuSans.ttf";
    render::FontSource dir;
    dir.regular = kDejaVu;  // a directory given as the path
    for (const render::FontSource& fonts : {file, dir, render::FontSource::in_directory(kDejaVu),
                                            render::FontSource::from_memory(bytes)}) {
        TextRaster raster(fonts);
        DrawList list;
        list.text("Zähler ✓", {0, 0, 200, 40}, 20, kWhite);
        EXPECT_TRUE(raster.layout(list, list[0]).has_value());
    }

    const char* old = std::getenv("TRACEBLADE_FONT");
    const std::string saved = old ? old : "";
    setenv("TRACEBLADE_FONT", (kDejaVu + "/DejaVuSans-Bold.ttf").c_str(), 1);
    EXPECT_EQ(render::find_fonts().regular, kDejaVu + "/DejaVuSans-Bold.ttf");
    EXPECT_TRUE(render::find_fonts().bold.empty()) << "one file: bold is emboldened from it";
    setenv("TRACEBLADE_FONT", kDejaVu.c_str(), 1);
    EXPECT_EQ(render::find_fonts().bold, kDejaVu + "/DejaVuSans-Bold.ttf");
    {
        // A setting that names no font is told once, and the system's font draws instead.
        setenv("TRACEBLADE_FONT", "/nonexistent/font.ttf", 1);
        engine::LogCapture log;
        TextRaster raster;
        DrawList list;
        list.text("LEVEL 1", {0, 0, 200, 40}, 20, kWhite);
        EXPECT_TRUE(raster.layout(list, list[0]).has_value());
        EXPECT_TRUE(raster.layout(list, list[0]).has_value());
        EXPECT_EQ(log.lines.size(), 1u);  // no assertion: the setting is put back below
        const std::string line = log.lines.empty() ? "" : log.lines[0];
        EXPECT_NE(line.find("TRACEBLADE_FONT"), std::string::npos) << line;
        EXPECT_NE(line.find("/nonexistent/font.ttf"), std::string::npos);
    }
    if (old)
        setenv("TRACEBLADE_FONT", saved.c_str(), 1);
    else
        unsetenv("TRACEBLADE_FONT");
}

TEST(TextRaster, AMissingOrBrokenFontIsReportedOnceAndDrawsNothing) {
    const auto empty_dir = std::filesystem::temp_directory_path() / "traceblade_no_fonts";
    std::filesystem::create_directories(empty_dir);
    render::FontSource missing, directory;
    missing.regular = "/nonexistent/font.ttf";
    directory.regular = empty_dir.string();
    struct Case {
        const char* name;
        render::FontSource fonts;
    } cases[] = {
        {"missing file", missing},
        {"directory without the font", directory},
        {"bytes that are no font",
         render::FontSource::from_memory({'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't', 0, 0})},
        {"empty bytes", render::FontSource::from_memory({})},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        engine::LogCapture log;
        TextRaster raster(k.fonts);
        DrawList list;
        list.text("LEVEL 1", {0, 0, 200, 40}, 20, kWhite);
        EXPECT_FALSE(raster.layout(list, list[0]).has_value());
        EXPECT_FALSE(raster.layout(list, list[0]).has_value());
        EXPECT_FALSE(raster.ready());
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("text is not drawn"), std::string::npos) << log.lines[0];
    }
    std::filesystem::remove_all(empty_dir);
}

TEST(TextRaster, OddTextsDrawWhatTheyCanAndNothingElse) {
    NEED_FONT();
    TextRaster raster;
    struct Case {
        const char* text;
        bool drawn;
    } cases[] = {
        {"", false},        {"   ", false},     {"\n\n", false},
        {"ok\xff", true},   {"\xe2\x82", true},  // a cut sequence shows as one replacement mark
        {"\xc0\xaf", true},                      // an overlong slash is no slash
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        DrawList list;
        list.text(k.text, {0, 0, 100, 40}, 18, kWhite);
        // The list may already leave an empty text out.
        EXPECT_EQ(!list.empty() && raster.layout(list, list[0]).has_value(), k.drawn);
    }
    DrawList tiny;
    tiny.text("width of one letter", {0, 0, 50, 40}, 18, kWhite);  // wrapped hard, no hang
    EXPECT_TRUE(raster.layout(tiny, tiny[0]).has_value());
}

TEST(TextRaster, CacheStaysBoundedAndReleasesEveryImageOnce) {
    NEED_FONT();
    TextRaster raster;
    std::vector<std::uint64_t> released;
    raster.on_release([&](const render::TextImage& image) { released.push_back(image.id); });
    raster.set_capacity(4);
    DrawList list;
    for (int i = 0; i < 10; ++i) {
        list.text("score " + std::to_string(i), {0, 0, 200, 40}, 20, kWhite);
        list.outline_last_text(2, kRed);
    }
    std::set<std::uint64_t> ids;
    for (const render::Command& c : list.commands()) {
        auto d = raster.layout(list, c);
        ASSERT_TRUE(d);
        ids.insert(d->glyphs->id);
        ids.insert(d->rim->id);
    }
    EXPECT_EQ(ids.size(), 20u) << "every image its own id";
    EXPECT_EQ(raster.stats().cached, 4u);
    EXPECT_EQ(raster.stats().rendered, 10);
    EXPECT_EQ(released.size(), 12u) << "glyphs and rim of the six dropped";

    raster.layout(list, list[9]);
    EXPECT_EQ(raster.stats().rendered, 10) << "a kept text is not set again";
    raster.layout(list, list[0]);
    EXPECT_EQ(raster.stats().rendered, 11) << "a dropped one is";

    raster.set_capacity(100, 1);  // a byte bound: only the text drawn last stays
    EXPECT_EQ(raster.stats().cached, 1u);
    raster.set_fonts({});
    EXPECT_EQ(raster.stats().cached, 0u);
    EXPECT_EQ(std::set<std::uint64_t>(released.begin(), released.end()).size(), released.size())
        << "none released twice";
    EXPECT_EQ(released.size(), 22u) << "the eleven set, all released in the end";
}

// In a frame (begin_frame) every image laid out stays intact until the next frame, however
// small the cache: a painter lays out a whole frame's texts before painting any. A rim asked
// at another width leaves the one drawn earlier in the frame as it was.
TEST(TextRaster, ImagesOfAFrameStayUntilTheNext) {
    NEED_FONT();
    TextRaster raster;
    std::vector<std::uint64_t> released;
    raster.on_release([&](const render::TextImage& image) { released.push_back(image.id); });
    raster.set_capacity(1);
    DrawList list;
    for (int i = 0; i < 4; ++i)
        list.text("word " + std::to_string(i), {0, 0, 200, 40}, 20, kWhite);
    list.text("word 0", {0, 0, 200, 40}, 20, kWhite);
    list.outline_last_text(2, kRed);
    list.text("word 0", {0, 0, 200, 40}, 20, kWhite);
    list.outline_last_text(5, kRed);
    raster.begin_frame();
    struct Seen {
        const render::TextImage* image;
        std::uint64_t id;
        std::vector<std::uint8_t> coverage;
    };
    std::vector<Seen> seen;
    for (const render::Command& c : list.commands()) {
        auto d = raster.layout(list, c);
        ASSERT_TRUE(d);
        for (const render::TextImage* image : {d->glyphs, d->rim})
            if (image) seen.push_back({image, image->id, image->coverage});
    }
    EXPECT_TRUE(released.empty()) << "nothing drawn this frame leaves during it";
    for (const Seen& s : seen) {
        EXPECT_EQ(s.image->id, s.id);
        EXPECT_EQ(s.image->coverage, s.coverage);
    }
    raster.begin_frame();
    EXPECT_EQ(raster.stats().cached, 1u) << "back within its bounds";
    EXPECT_EQ(released.size(), 4u) << "three texts' glyphs and the rim made for that frame alone";
    raster.set_fonts({});
    EXPECT_EQ(std::set<std::uint64_t>(released.begin(), released.end()).size(), released.size());
    EXPECT_EQ(released.size(), 6u) << "every image released once";
}

// The page's cut-down font sets the game's text exactly as the full one does.
TEST(TextRaster, SubsetFontSetsTextLikeTheFullFont) {
    NEED_FONT();
    if (std::system("command -v pyftsubset >/dev/null 2>&1 || "
                    "/usr/bin/python3 -c 'import fontTools.subset' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-fonttools is not installed";
    const auto dir = std::filesystem::temp_directory_path() / "traceblade_subset_test";
    std::filesystem::create_directories(dir);
    const std::string script = std::string(TRACEBLADE_TEST_DATA) + "/../../tools/subset-font.sh";
    const std::string out = (dir / "DejaVuSans.ttf").string();
    ASSERT_EQ(std::system(
                  (script + " " + kDejaVu + "/DejaVuSans.ttf " + out + " >/dev/null 2>&1").c_str()),
              0);
    EXPECT_LT(std::filesystem::file_size(out),
              std::filesystem::file_size(kDejaVu + "/DejaVuSans.ttf") / 4);
    render::FontSource full, cut;
    full.regular = kDejaVu + "/DejaVuSans.ttf";
    full.bold = full.regular;
    cut.regular = out;
    cut.bold = out;
    TextRaster a(full), b(cut);
    DrawList list;
    list.text("AVATAR To Ty: Fähre £5 ½", {0, 0, 400, 40}, 22, kWhite);
    auto da = a.layout(list, list[0]), db = b.layout(list, list[0]);
    ASSERT_TRUE(da && db);
    EXPECT_EQ(da->glyphs->width, db->glyphs->width) << "kerning kept";
    EXPECT_EQ(da->glyphs->coverage, db->glyphs->coverage);
    std::filesystem::remove_all(dir);
}

// The window's path (textures through the renderer) and the software path draw the same text.
TEST(TextRaster, RendererTexturesAndSoftwarePixelsAgree) {
    NEED_FONT();
    DrawList list;
    list.clear_target({0, 0, 0, 1});
    list.text_gradient("Well done!", {20, 20, 260, 80}, 36, kWhite, {0.6f, 1, 0.6f, 1},
                       render::GradientDirection::Vertical, TextAlign::Center, true);
    list.outline_last_text(3, kRed);
    list.text("turned", {40, 120, 200, 60}, 26, kWhite);
    list.last()->rotation = 0.4f;
    std::vector<std::uint32_t> picture[2];
    for (int direct = 0; direct < 2; ++direct) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 300, 200, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_NE(s, nullptr);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
        ASSERT_NE(r, nullptr);
        {
            render::SdlPainter painter(r, direct ? s : nullptr);
            ASSERT_EQ(painter.direct(), direct == 1);
            painter.paint(list);
        }
        const auto* px = static_cast<const std::uint32_t*>(s->pixels);
        picture[direct].assign(px, px + 300 * 200);
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(s);
    }
    // Glyph and rim pixels of the software picture, and how many the renderer's has alike.
    auto glyph = [](std::uint32_t v) { return ((v >> 8) & 255) > 128; };
    auto rim = [](std::uint32_t v) { return ((v >> 16) & 255) > 128 && ((v >> 8) & 255) < 64; };
    int glyphs = 0, rims = 0, same_glyphs = 0, same_rims = 0;
    for (std::size_t i = 0; i < picture[1].size(); ++i) {
        const std::uint32_t soft = picture[1][i], gpu = picture[0][i];
        glyphs += glyph(soft);
        rims += rim(soft);
        same_glyphs += glyph(soft) && glyph(gpu);
        same_rims += rim(soft) && rim(gpu);
    }
    EXPECT_GT(glyphs, 1500);
    EXPECT_GT(rims, 500);
    // SDL's own software renderer takes the nearest texel, so soft edges differ a little.
    EXPECT_GT(same_glyphs, glyphs * 9 / 10);
    EXPECT_GT(same_rims, rims * 4 / 5);
}

}  // namespace
