// The interface pass: what a canvas turns into, and how it looks once painted.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>

#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "render/draw_list.hpp"
#include "render/offscreen_backend.hpp"

using namespace engine;
using render::CommandKind;
using render::DrawList;
using render::Frame;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The painted tests see this colour as 26, 51, 77: each channel times 255, so 0.1 gives 25.5 and
// rounds to 26. Changing it means changing those pixel values and the blended green as well.
const Color kBackground{0.1f, 0.2f, 0.3f, 1};
const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};

// A main camera and a canvas holding: a red image, a text, an inactive image, and a group at
// half alpha with a green image in it. Rectangles are given in canvas points (top-left, y down).
struct UiScene {
    // The pointers below refer to objects created in this scene, so they are good only as long as
    // the fixture that holds it.
    Scene scene;
    Camera* camera = nullptr;
    Canvas* canvas = nullptr;
    UiImage* red = nullptr;
    UiText* label = nullptr;
    UiImage* hidden = nullptr;
    UiGroup* group = nullptr;
    UiImage* faded = nullptr;

    // Creation order is sibling order and so drawing order: the tests index the commands as red,
    // text, faded. The canvas has to exist before the first image or text, because rect() converts
    // positions through it.
    UiScene() {
        SceneObject& cam = scene.create_object("Main Camera");
        cam.set_tag("MainCamera");
        cam.transform().set_position({0, 0, -10});
        camera = &cam.add_component<Camera>();
        camera->background_color = kBackground;
        canvas = &Canvas::create(scene);
        red = &image(canvas->object(), "Red", {100, 200, 300, 150}, kRed);
        label = &text(canvas->object(), "Label", {0, 1500, 1080, 200}, "LEVEL 3");
        hidden = &image(canvas->object(), "Hidden", {700, 200, 200, 200}, {0, 0, 1, 1});
        hidden->object().set_active(false);
        SceneObject& g = scene.create_object("Group", &canvas->object());
        // Stretched over the whole canvas, the group shares the canvas's rectangle, so children
        // placed in it by canvas coordinates land where the numbers say.
        g.add_component<UiRect>().stretch_to_parent();
        group = &g.add_component<UiGroup>();
        group->set_alpha(0.5f);
        faded = &image(g, "Faded", {600, 800, 200, 200}, kGreen);
    }

    // Turns a top-left rectangle into a size and a centre: {100, 200, 300, 150} is centred on
    // (250, 275). The conversion goes through the main canvas whatever the parent is, so the
    // position is exact only under a parent with the same rectangle. Tests that nest images
    // elsewhere, or put them on another canvas, compare colours and not places.
    UiRect& rect(SceneObject& parent, std::string name, PixelRect r) {
        SceneObject& o = scene.create_object(std::move(name), &parent);
        UiRect& rt = o.add_component<UiRect>();
        rt.set_size(r.w, r.h);
        rt.set_anchored_position(canvas->canvas_to_local(r.center()));
        return rt;
    }
    // With the default empty sprite the image comes out as a rounded rectangle of radius 0, which
    // is a plain box.
    UiImage& image(SceneObject& parent, std::string name, PixelRect r, Color c,
                   std::string sprite = "") {
        UiImage& img = rect(parent, std::move(name), r).object().add_component<UiImage>();
        img.color = c;
        img.sprite = std::move(sprite);
        return img;
    }
    UiText& text(SceneObject& parent, std::string name, PixelRect r, std::string s) {
        UiText& t = rect(parent, std::move(name), r).object().add_component<UiText>();
        t.text = std::move(s);
        t.font_size = 96;
        t.color = {1, 1, 1, 1};
        return t;
    }
};

// Uses EXPECT and not ASSERT, so one run reports every channel that differs. Alpha is compared
// too, which is how the group fade is checked.
void expect_color(Color got, Color want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 1e-4f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-4f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-4f) << what;
    EXPECT_NEAR(got.a, want.a, 1e-4f) << what;
}

// The tolerance is in the unit of the compared values, target pixels in these tests.
void expect_vec(Vec2 got, Vec2 want, const char* what, float eps = 0.01f) {
    EXPECT_NEAR(got.x, want.x, eps) << what;
    EXPECT_NEAR(got.y, want.y, eps) << what;
}

// Commands other than the background clear, in order.
std::vector<const render::Command*> shapes(const DrawList& list) {
    // The pointers refer to commands stored in the list, not to copies. Collect them again after
    // the list is rebuilt.
    std::vector<const render::Command*> out;
    for (const auto& c : list.commands())
        if (c.kind != CommandKind::Clear) out.push_back(&c);
    return out;
}

// A 1080 x 1920 canvas fits this target at exactly half scale with no bars, so tests using it can
// expect exact command counts and halve every canvas number.
const Frame kPortrait = Frame::fit({540, 960});

TEST(UiPass, FixtureCommandsLandInPlaceInHierarchyOrder) {
    UiScene s;
    DrawList list;
    render::build_draw_list(s.scene, list, kPortrait);

    // ASSERT stops the test here, since the next line indexes the list. The size checks before
    // cmds[...] in the other tests serve the same purpose.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0].kind, CommandKind::Clear) << "the background comes first";
    expect_color(list[0].color, kBackground, "camera background");

    auto cmds = shapes(list);
    ASSERT_EQ(cmds.size(), 3u) << "red image, text, faded image; the inactive one is skipped";

    // Canvas 1080 x 1920 onto 540 x 960: half size.
    const auto& red = *cmds[0];
    EXPECT_EQ(red.kind, CommandKind::RoundedRect);
    EXPECT_FLOAT_EQ(red.corner_radius, 0);
    // The centre (250, 275) and size 300 x 150 on the canvas are both halved.
    expect_vec(red.center, {125, 137.5f}, "red centre");
    expect_vec(red.size, {150, 75}, "red size");
    expect_color(red.color, kRed, "red colour");

    const auto& text = *cmds[1];
    EXPECT_EQ(text.kind, CommandKind::Text);
    EXPECT_EQ(list.text(text), "LEVEL 3");
    EXPECT_NEAR(text.text_size, 48, 0.01f) << "96 canvas pixels at half scale";
    // Text commands carry a box with a top-left origin, whereas shapes carry a centre: canvas (0,
    // 1500) with size 1080 x 200 becomes (0, 750) with size 540 x 100.
    expect_vec({text.rect.x, text.rect.y}, {0, 750}, "text box origin");
    expect_vec({text.rect.w, text.rect.h}, {540, 100}, "text box size");

    const auto& faded = *cmds[2];
    // The canvas rectangle {600, 800, 200, 200} is centred on (700, 900), halved to (350, 450).
    expect_vec(faded.center, {350, 450}, "faded centre");
    expect_color(faded.color, kGreen.with_alpha(0.5f), "group halves the alpha");
}

TEST(UiPass, SkipsDisabledComponentsButNotTheirChildren) {
    UiScene s;
    UiImage& child = s.image(s.red->object(), "Child", {150, 250, 50, 50}, {1, 1, 0, 1});
    // This disables only the component, unlike set_active(false), which takes the object out. The
    // red image's own command goes and its child's takes the first place, so the count stays at
    // three: child, text, green image.
    s.red->set_enabled(false);
    s.group->set_enabled(false);  // a disabled group no longer fades
    DrawList list;
    render::build_draw_list(s.scene, list, kPortrait);
    auto cmds = shapes(list);
    ASSERT_EQ(cmds.size(), 3u);
    expect_color(cmds[0]->color, child.color, "child of a disabled image still drawn");
    expect_color(cmds[2]->color, kGreen, "group off: full alpha");
}

TEST(UiPass, LaterSiblingsAndHigherCanvasesDrawOnTop) {
    UiScene s;
    s.label->object().set_active(false);
    s.group->object().set_active(false);
    UiImage& later = s.image(s.canvas->object(), "Later", {0, 0, 10, 10}, {0, 0, 1, 1});
    Canvas& overlay = Canvas::create(s.scene, "Overlay");
    overlay.sort_order = 5;
    UiImage& top = s.image(overlay.object(), "Top", {0, 0, 20, 20}, {1, 0, 1, 1});
    // Created after the overlay but expected first, so creation order alone cannot pass this test.
    // The main canvas has to sort between -1 and 5.
    Canvas& under = Canvas::create(s.scene, "Under");
    under.sort_order = -1;
    UiImage& bottom = s.image(under.object(), "Bottom", {0, 0, 30, 30}, {0, 1, 1, 1});

    DrawList list;
    render::build_draw_list(s.scene, list, kPortrait);
    auto cmds = shapes(list);
    ASSERT_EQ(cmds.size(), 4u);
    expect_color(cmds[0]->color, bottom.color, "lower sort order first");
    expect_color(cmds[1]->color, kRed, "then the main canvas in sibling order");
    expect_color(cmds[2]->color, later.color, "");
    expect_color(cmds[3]->color, top.color, "highest sort order last");
}

struct SpriteCase {
    const char* sprite;
    CommandKind kind;
    float radius;  // expected corner radius (target pixels), -1: not checked
};

TEST(UiPass, SpritesPickTheirShapes) {
    const SpriteCase cases[] = {
        {"", CommandKind::RoundedRect, 0},
        {"circle", CommandKind::Ellipse, -1},
        {"ring", CommandKind::EllipseOutline, -1},
        {"rounded", CommandKind::RoundedRect, 10},  // corner_radius 20 canvas px
        {"bar", CommandKind::RoundedRect, 20},      // pill: half the 40 px height
        {"arrow", CommandKind::Polygon, -1},
        {"no-such-sprite", CommandKind::RoundedRect, -1},
    };
    // Each case gets a fresh scene, so a sprite or radius set for one cannot leak into the next.
    for (const SpriteCase& c : cases) {
        UiScene s;
        s.label->object().set_active(false);
        s.group->object().set_active(false);
        s.red->sprite = c.sprite;
        // The std::string makes this a comparison of characters; == on two const char pointers
        // would compare addresses.
        s.red->corner_radius = std::string(c.sprite) == "rounded" ? 20 : 0;
        // 300 x 80 on the canvas is 150 x 40 on the target, hence the bar's expected radius of 20.
        // The rounded case's 20 canvas pixels become 10.
        s.red->rect()->set_size(300, 80);
        DrawList list;
        render::build_draw_list(s.scene, list, kPortrait);
        auto cmds = shapes(list);
        // Only emptiness is ruled out, not an exact count, and the kind is checked on the first
        // command alone.
        ASSERT_FALSE(cmds.empty()) << c.sprite;
        EXPECT_EQ(cmds[0]->kind, c.kind) << c.sprite;
        if (c.radius >= 0) {
            EXPECT_NEAR(cmds[0]->corner_radius, c.radius, 0.01f) << c.sprite;
        }
        if (std::string(c.sprite) == "no-such-sprite") {
            EXPECT_GT(cmds[0]->corner_radius, 0) << "unknown sprites are rounded rectangles";
        }
    }
}

TEST(UiPass, ArrowPointsAlongTheRotatedRect) {
    UiScene s;
    s.label->object().set_active(false);
    s.group->object().set_active(false);
    s.red->sprite = "arrow";
    // The arrow runs along the width: 200 canvas points are 100 target pixels, so the tip lies 50
    // from the centre.
    s.red->rect()->set_size(200, 100);
    s.red->transform().set_local_euler_angles({0, 0, 90});  // +x turns to canvas up
    DrawList list;
    render::build_draw_list(s.scene, list, kPortrait);
    // The head is the triangle: its tip is the point farthest along the arrow.
    const render::Command* head = nullptr;
    // The three-point polygon is taken as the head. The pointer stays usable after the loop
    // because it refers to the list, not to the temporary vector that shapes() returns.
    for (const auto* c : shapes(list))
        if (c->kind == CommandKind::Polygon && c->count == 3) head = c;
    ASSERT_NE(head, nullptr);
    Vec2 centre{125, 137.5f};
    float best = 1e9f;
    // With y pointing down, the highest point has the smallest y. The tip is expected at 137.5 -
    // 50 = 87.5.
    for (const auto& p : list.points(*head))
        best = std::min(best, p.position.y);
    EXPECT_NEAR(best, centre.y - 50, 0.5f) << "tip half the arrow's length above the centre";
}

TEST(UiPass, FillAmountsCutTheShape) {
    // At fill 0.25 the width 150 shrinks to 37.5 and the height 75 to 18.75, held against the edge
    // named by the origin. From the left the centre is 50 + 18.75 = 68.75, from the right 200 -
    // 18.75 = 181.25; from the bottom it is 175 - 9.375 = 165.625, from the top 100 + 9.375 =
    // 109.375.
    struct Case {
        const char* name;
        FillMethod method;
        int origin;
        Vec2 center, size;  // expected rounded rect, target pixels
    };
    // The red image spans x 50..200, y 100..175 on the target.
    const Case cases[] = {
        {"horizontal from left", FillMethod::Horizontal, 0, {68.75f, 137.5f}, {37.5f, 75}},
        {"horizontal from right", FillMethod::Horizontal, 1, {181.25f, 137.5f}, {37.5f, 75}},
        {"vertical from bottom", FillMethod::Vertical, 0, {125, 165.625f}, {150, 18.75f}},
        {"vertical from top", FillMethod::Vertical, 1, {125, 109.375f}, {150, 18.75f}},
    };
    for (const Case& c : cases) {
        UiScene s;
        s.label->object().set_active(false);
        s.group->object().set_active(false);
        s.red->fill_method = c.method;
        s.red->fill_origin = c.origin;
        s.red->fill_amount = 0.25f;
        DrawList list;
        render::build_draw_list(s.scene, list, kPortrait);
        auto cmds = shapes(list);
        ASSERT_EQ(cmds.size(), 1u) << c.name;
        expect_vec(cmds[0]->center, c.center, c.name);
        expect_vec(cmds[0]->size, c.size, c.name);
    }
    // Fill 0 has to emit no command at all, not a shape of zero size.
    UiScene empty;
    empty.label->object().set_active(false);
    empty.group->object().set_active(false);
    empty.red->fill_method = FillMethod::Horizontal;
    empty.red->fill_amount = 0;
    DrawList list;
    render::build_draw_list(empty.scene, list, kPortrait);
    EXPECT_TRUE(shapes(list).empty()) << "nothing shows at fill 0";
}

TEST(UiPass, RadialFillSweepsFromItsOrigin) {
    UiScene s;
    s.label->object().set_active(false);
    s.group->object().set_active(false);
    s.red->sprite = "ring";
    s.red->rect()->set_size(200, 200);
    s.red->fill_method = FillMethod::Radial360;
    s.red->fill_origin = 2;  // top
    s.red->fill_amount = 0.75f;
    s.red->fill_clockwise = false;
    DrawList list;
    render::build_draw_list(s.scene, list, kPortrait);
    auto cmds = shapes(list);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0]->kind, CommandKind::Arc);
    // Angles grow clockwise when y points down, so straight up is minus a quarter turn and a
    // counter-clockwise sweep is negative: 0.75 of 2 pi gives -1.5 pi.
    EXPECT_NEAR(cmds[0]->start_angle, -kPi / 2, 1e-4f) << "top, on a y-down screen";
    EXPECT_NEAR(cmds[0]->sweep, -1.5f * kPi, 1e-4f) << "three quarters, counter-clockwise";
    EXPECT_GT(cmds[0]->inner_ratio, 0.5f) << "a ring keeps its hole";

    // A rectangle fills as a fan whose rim stays on the rectangle's edge.
    s.red->sprite = "";
    // Origin 0 is the bottom here, where the ring used 2 for the top. The same list is built
    // again, and the count of one below also shows that a build replaces the old commands.
    s.red->fill_origin = 0;
    s.red->fill_amount = 0.5f;
    s.red->fill_clockwise = true;
    render::build_draw_list(s.scene, list, kPortrait);
    cmds = shapes(list);
    ASSERT_EQ(cmds.size(), 1u);
    ASSERT_EQ(cmds[0]->kind, CommandKind::Polygon);
    // Half a turn clockwise from the bottom on a y-down screen covers the left half.
    for (const auto& p : list.points(*cmds[0])) {
        // The 200-point square is 100 pixels wide around x 125, so its left half runs from 75 to
        // 125. The lower bound catches a round fan that would bulge past the edge.
        EXPECT_LE(p.position.x, 125 + 0.01f);
        EXPECT_GE(p.position.x, 75 - 0.01f);
    }
}

TEST(UiPass, GradientTintsImagesAndTexts) {
    UiScene s;
    s.group->object().set_active(false);
    auto& g = s.red->object().add_component<UiGradient>();
    // The white stop at position 0 must come first in the built list, although it is given last.
    g.stops = {{1, Color{0, 0, 1, 1}}, {0, Color{1, 1, 1, 1}}};  // out of order on purpose
    auto& tg = s.label->object().add_component<UiGradient>();
    tg.stops = {{0, Color{1, 1, 0, 1}}, {1, Color{1, 0, 0, 1}}};
    DrawList list;
    render::build_draw_list(s.scene, list, kPortrait);
    auto cmds = shapes(list);
    ASSERT_EQ(cmds.size(), 2u);
    ASSERT_EQ(cmds[0]->kind, CommandKind::Gradient);
    auto stops = list.stops(*cmds[0]);
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_FLOAT_EQ(stops[0].position, 0);
    expect_color(stops[0].color, {1, 1, 1, 1}, "stops sorted, white at the top");
    // The image colour travels in the command beside the stops, whose own colours stay untinted.
    expect_color(cmds[0]->color, kRed, "tinted by the image colour");
    // A text gradient is read from the command's two colours, top in color and bottom in color2,
    // instead of from a list of stops.
    EXPECT_TRUE(cmds[1]->text_gradient);
    expect_color(cmds[1]->color, {1, 1, 0, 1}, "text top");
    expect_color(cmds[1]->color2, {1, 0, 0, 1}, "text bottom");
}

TEST(UiPass, LetterboxedFramePlacesTheCanvasBetweenBars) {
    UiScene s;
    DrawList list;
    Frame wide = Frame::fit({1000, 960});  // wider than 3:4: a 720 x 960 picture at x 140
    // The game's screen is the picture: the canvas grows to 1440 x 1920, the image keeps its
    // place from the middle.
    s.scene.input.set_screen_size({wide.viewport.w, wide.viewport.h});
    s.canvas->fit_screen();
    render::build_draw_list(s.scene, list, wide);
    auto cmds = shapes(list);
    ASSERT_GE(cmds.size(), 5u);
    // The canvas gains 1440 - 1080 = 360 points of width, 180 on each side, so the red centre
    // moves from x 250 to 430. Halved that is 215, and the bar adds 140 to make 355.
    expect_vec(cmds[0]->center, {140 + (180 + 250) * 0.5f, 137.5f}, "red image beside a bar");
    // The two side bars close the list.
    const auto& left = *cmds[cmds.size() - 2];
    // Bars come last so that they cover anything reaching outside the picture. Each is 140 wide,
    // which puts the centres at x 70 and 860 + 70 = 930.
    const auto& right = *cmds[cmds.size() - 1];
    expect_vec(left.center, {70, 480}, "left bar");
    expect_vec(right.center, {860 + 70, 480}, "right bar");
    expect_color(left.color, wide.bar_color, "bar colour");
}

// ---------------------------------------------------------------- painted

std::filesystem::path temp_png(const char* name) {
    return std::filesystem::temp_directory_path() / name;
}

render::Rgba8 at(SDL_Surface* s, int x, int y) {
    // Rows may be padded, so the step from one to the next is the pitch in bytes, not width times
    // pixel size. The caller must keep x and y inside the surface, as nothing checks them here.
    const auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
    Uint32 v;
    SDL_PixelFormat* f = s->format;
    std::memcpy(&v, row + x * f->BytesPerPixel, f->BytesPerPixel);
    render::Rgba8 c;
    SDL_GetRGBA(v, f, &c.r, &c.g, &c.b, &c.a);
    return c;
}

// Alpha is not compared. The tolerance absorbs rounding in blending and in the conversion to
// bytes.
void expect_pixel(render::Rgba8 got, int r, int g, int b, const char* what, int tol = 2) {
    EXPECT_NEAR(got.r, r, tol) << what;
    EXPECT_NEAR(got.g, g, tol) << what;
    EXPECT_NEAR(got.b, b, tol) << what;
}

TEST(UiPaint, OffscreenPngShowsTheFixture) {
    UiScene s;
    render::OffscreenBackend screen(540, 960);
    ASSERT_TRUE(screen.ok());
    DrawList list;
    // Building with the backend's own frame keeps the commands in the pixel space of the surface
    // that is painted.
    render::build_draw_list(s.scene, list, screen.frame());
    screen.paint(list);
    auto path = temp_png("traceblade_render_fixture.png");
    ASSERT_TRUE(screen.save_png(path.string()));

    SDL_Surface* img = IMG_Load(path.string().c_str());
    ASSERT_NE(img, nullptr) << IMG_GetError();
    EXPECT_EQ(img->w, 540);
    EXPECT_EQ(img->h, 960);
    // SDL requires the lock before pixels are read directly on surfaces that need one, and at()
    // does read them directly.
    SDL_LockSurface(img);
    expect_pixel(at(img, 125, 137), 255, 0, 0, "red image");
    // The image spans x 50 to 200 and y 100 to 175, so this point two pixels in would show
    // background if the corner were rounded.
    expect_pixel(at(img, 52, 102), 255, 0, 0, "inside the red image's corner");
    expect_pixel(at(img, 47, 137), 26, 51, 77, "just left of it: background");
    expect_pixel(at(img, 400, 150), 26, 51, 77, "where the inactive image would be");
    // Half-transparent green over the background.
    expect_pixel(at(img, 350, 450), 13, 153, 38, "faded green", 3);
    expect_pixel(at(img, 10, 940), 26, 51, 77, "background corner");
    SDL_UnlockSurface(img);
    SDL_FreeSurface(img);
    std::filesystem::remove(path);
}

TEST(UiPaint, TextIsDrawnInItsBoxAndCachedBetweenFrames) {
    UiScene s;
    render::OffscreenBackend screen(540, 960);
    if (!screen.painter().has_font()) GTEST_SKIP() << "no font on this machine";
    DrawList list;
    render::build_draw_list(s.scene, list, screen.frame());
    screen.paint(list);
    int lit = 0, outside = 0;
    for (int y = 750; y < 850; ++y)
        for (int x = 0; x < 540; ++x) {
            render::Rgba8 p = screen.pixel(x, y);
            // Demanding all three channels counts the nearly white pixels and leaves out the dim
            // edges of the glyphs.
            if (p.r > 200 && p.g > 200 && p.b > 200) ++lit;
        }
    for (int y = 600; y < 740; ++y)
        for (int x = 0; x < 540; ++x)
            if (screen.pixel(x, y).r > 200) ++outside;
    EXPECT_GT(lit, 200) << "white glyph pixels inside the text box";
    EXPECT_EQ(outside, 0) << "and none above it";

    // The counter keeps growing, so the checks compare against its value after the first paint.
    long rendered = screen.painter().text_stats().rendered;
    render::build_draw_list(s.scene, list, screen.frame());
    screen.paint(list);
    EXPECT_EQ(screen.painter().text_stats().rendered, rendered) << "same text, no re-render";
    // Only the changed string should cost a new rendering, so the count rises by exactly one.
    s.label->text = "LEVEL 4";
    render::build_draw_list(s.scene, list, screen.frame());
    screen.paint(list);
    EXPECT_EQ(screen.painter().text_stats().rendered, rendered + 1);
}

TEST(UiPaint, MissingFontReportsOnceAndDrawsNoText) {
    UiScene s;
    render::OffscreenBackend screen(540, 960);
    // Capturing starts before the fonts are changed, so a report is counted whether it comes from
    // set_fonts or from painting.
    LogCapture log;
    render::FontSource missing;
    missing.regular = "/nonexistent/font.ttf";
    screen.painter().set_fonts(missing);
    DrawList list;
    render::build_draw_list(s.scene, list, screen.frame());
    screen.paint(list);
    // The second paint is what shows that the report is not repeated every frame.
    screen.paint(list);
    int reports = 0;
    for (const auto& l : log.lines)
        if (l.find("font") != std::string::npos) ++reports;
    EXPECT_EQ(reports, 1);
    expect_pixel(screen.pixel(270, 800), 26, 51, 77, "no text drawn");
    expect_pixel(screen.pixel(125, 137), 255, 0, 0, "shapes still drawn");
}

TEST(UiPaint, LetterboxBarsSurroundThePicture) {
    UiScene s;
    render::OffscreenBackend screen(800, 600);  // wide: a 3:4 picture, 450 x 600, in the middle
    DrawList list;
    render::build_draw_list(s.scene, list, screen.frame());
    screen.paint(list);
    // The expected bar goes through to_rgba8, so the two comparisons below can be exact, with no
    // tolerance.
    render::Rgba8 bar = render::to_rgba8(screen.frame().bar_color);
    // The bars are (800 - 450) / 2 = 175 pixels wide, so x 5 and x 795 both lie well inside them.
    render::Rgba8 left = screen.pixel(5, 300), right = screen.pixel(795, 300);
    EXPECT_EQ(left, bar);
    EXPECT_EQ(right, bar);
    expect_pixel(screen.pixel(400, 590), 26, 51, 77, "inside: background");
}

}  // namespace
