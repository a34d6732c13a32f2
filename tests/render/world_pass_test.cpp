// The world pass: objects with a Visual, trails and bursts seen through the main camera.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"
#include "render/draw_list.hpp"
#include "render/figure.hpp"

using namespace engine;
using render::CommandKind;
using render::DrawList;
using render::Frame;

namespace {

// A main camera at z = -10 looking along +z, as in the game.
struct WorldScene {
    Scene scene;
    Camera* camera = nullptr;
    FogSettings fog;

    // The fog is handed over by address, so a test that changes it later sees the change in its
    // next build_draw_list. The camera sits at z = -10, so an object's depth is its z plus 10: z =
    // 5 is depth 15.
    WorldScene() {
        SceneObject& cam = scene.create_object("Main Camera");
        cam.set_tag("MainCamera");
        cam.transform().set_position({0, 1, -10});
        camera = &cam.add_component<Camera>();
        scene.set_service(&fog);
    }

    // Makes a new object on every call, even for a name already used, and returns its Visual so
    // that a test can set style, order or facing before it builds the list.
    Visual& visual(const char* name, Visual::Kind kind, Vec3 at, Vec3 size, Color c) {
        SceneObject& o = scene.create_object(name);
        o.transform().set_position(at);
        Visual& v = o.add_component<Visual>();
        v.kind = kind;
        v.size = size;
        v.color = c;
        return v;
    }

    // Where the camera puts a world point, scaled from its own pixels onto the frame.
    Vec2 expected(Vec3 world, const Frame& f) const {
        // Viewport y runs up from 0 to 1 while the frame's y runs down, hence 1 - vp.y. The
        // viewport's own x and y shift the point past any bars.
        Vec3 vp = camera->world_to_viewport(world);
        return {f.viewport.x + vp.x * f.viewport.w, f.viewport.y + (1 - vp.y) * f.viewport.h};
    }
};

// Most tests here use this frame: 540 pixels show a canvas 1080 wide, so canvas units halve on
// their way to pixels.
const Frame kPortrait = Frame::fit({540, 960});

// The pointers lead into the list itself. Building into that list again makes them stale, so
// callers fetch them anew after each build_draw_list.
std::vector<const render::Command*> of_kind(const DrawList& l, CommandKind k) {
    std::vector<const render::Command*> out;
    for (const auto& c : l.commands())
        if (c.kind == k) out.push_back(&c);
    return out;
}

// Starts inside out, so the first point added sets all four sides. With no point added it stays
// inverted.
struct Bounds {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    void add(Vec2 p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
};

// Every point and shape centre the list draws, except the background.
Bounds bounds_of(const DrawList& l) {
    // Line widths and shape sizes are not counted, so what is painted can reach a little past
    // these bounds.
    Bounds b;
    for (const auto& c : l.commands()) {
        // The background has no place of its own; its centre would stretch the bounds.
        if (c.kind == CommandKind::Clear) continue;
        if (c.kind == CommandKind::Polyline || c.kind == CommandKind::Polygon)
            for (const auto& p : l.points(c))
                b.add(p.position);
        else
            b.add(c.center);
    }
    return b;
}

TEST(WorldPass, SphereLandsAtItsProjectedPlaceAndSize) {
    // A portrait target that is filled, a wide one that gets bars, and portrait at double
    // resolution: place and size must follow the viewport, not the raw target.
    const Frame frames[] = {kPortrait, Frame::fit({1000, 960}), Frame::fit({1080, 1920})};
    for (const Frame& f : frames) {
        WorldScene w;
        Vec3 at{2, 3, 5};
        w.visual("Ball", Visual::Kind::Sphere, at, {1, 1, 1}, {1, 0.5f, 0, 1});
        DrawList list;
        render::build_draw_list(w.scene, list, f);
        auto circles = of_kind(list, CommandKind::Ellipse);
        ASSERT_FALSE(circles.empty());
        Vec2 want = w.expected(at, f);
        // The first ellipse is the ball's body; its highlight follows it in the list.
        EXPECT_NEAR(circles[0]->center.x, want.x, 0.05f);
        EXPECT_NEAR(circles[0]->center.y, want.y, 0.05f);
        // One world unit at depth 15 seen with a 60 degree vertical field.
        float px_per_unit = f.viewport.h / (2 * 15 * std::tan(30 * kDegToRad));
        // At depth 15 the view is 2 * 15 * tan(30°), about 17.3 units high, so on a viewport 960
        // high a unit covers about 55.4 pixels.
        EXPECT_NEAR(circles[0]->size.y, px_per_unit, 0.05f);
    }
}

TEST(WorldPass, CameraWhosePictureIsTheTargetDrawsAtItsScreenPoints) {
    // A front end whose screen is the whole (wide) target: the camera sees the target's shape
    // and the bars crop it, so the world keeps its proportions and matches world_to_screen.
    WorldScene w;
    // With the camera's own size equal to the target's, world_to_screen gives target pixels
    // directly. That is why this test compares with it and not with expected, which squeezes the
    // picture into the viewport.
    w.camera->set_pixel_size({1000, 960});
    Vec3 at{2, 3, 5};
    w.visual("Ball", Visual::Kind::Sphere, at, {1, 1, 1}, {1, 0.5f, 0, 1});
    DrawList list;
    render::build_draw_list(w.scene, list, Frame::fit({1000, 960}));
    auto circles = of_kind(list, CommandKind::Ellipse);
    ASSERT_FALSE(circles.empty());
    Vec3 want = w.camera->world_to_screen(at);
    EXPECT_NEAR(circles[0]->center.x, want.x, 0.05f);
    EXPECT_NEAR(circles[0]->center.y, want.y, 0.05f);
    EXPECT_NEAR(circles[0]->size.y, 960 / (2 * 15 * std::tan(30 * kDegToRad)), 0.05f);
}

TEST(WorldPass, HiddenBehindAndDisabledDrawNothing) {
    WorldScene w;
    // This ball, the switched-off one and the inactive box all stand at depth 15 in mid-view, so
    // nothing but their switches can keep them out of the list. The one behind has depth -10.
    Visual& hidden = w.visual("Hidden", Visual::Kind::Sphere, {0, 1, 5}, {1, 1, 1}, {1, 1, 1, 1});
    hidden.visible = false;
    w.visual("Behind", Visual::Kind::Sphere, {0, 1, -20}, {1, 1, 1}, {1, 1, 1, 1});
    Visual& off = w.visual("Off", Visual::Kind::Sphere, {0, 1, 5}, {1, 1, 1}, {1, 1, 1, 1});
    off.set_enabled(false);
    Visual& inactive = w.visual("Inactive", Visual::Kind::Box, {0, 1, 5}, {1, 1, 1}, {1, 1, 1, 1});
    // Switches off the whole object, where the case before switches off just the component.
    inactive.object().set_active(false);
    DrawList list;
    render::build_draw_list(w.scene, list, kPortrait);
    // A build starts the list afresh with one background command, so a size of 1 means that no
    // object added anything.
    EXPECT_EQ(list.size(), 1u) << "only the background";
}

TEST(WorldPass, FarObjectsDrawFirstUnlessSortOrderSaysOtherwise) {
    WorldScene w;
    // Depths 12 and 40. The near ball is made first, so drawing in order of creation would fail
    // the test.
    w.visual("Near", Visual::Kind::Sphere, {0, 1, 2}, {1, 1, 1}, {1, 0, 0, 1});
    w.visual("Far", Visual::Kind::Sphere, {0, 1, 30}, {1, 1, 1}, {0, 0, 1, 1});
    DrawList list;
    render::build_draw_list(w.scene, list, kPortrait);
    auto balls = of_kind(list, CommandKind::Ellipse);
    ASSERT_EQ(balls.size(), 4u) << "two balls, each with a highlight";
    // Each ball adds its body and then its highlight, so the bodies sit at 0 and 2, and index 2 is
    // the one painted on top.
    EXPECT_EQ(balls[0]->color, (Color{0, 0, 1, 1})) << "far first";
    EXPECT_EQ(balls[2]->color, (Color{1, 0, 0, 1}));

    Visual& far = *w.scene.find("Far")->get_component<Visual>();
    // The near ball keeps its default order, so this lifts the far one above it although its depth
    // is still 40.
    far.sort_order = 1;
    render::build_draw_list(w.scene, list, kPortrait);
    balls = of_kind(list, CommandKind::Ellipse);
    EXPECT_EQ(balls[2]->color, (Color{0, 0, 1, 1})) << "a higher order draws over nearer ones";
}

TEST(WorldPass, FogBlendsByDistance) {
    WorldScene w;
    w.fog.enabled = true;
    w.fog.color = {1, 1, 1, 1};
    w.fog.mode = FogMode::Linear;
    // At depth 20 the linear blend is (20 - 10) / (30 - 10) = 0.5, which takes the black ball
    // halfway to the white fog.
    w.fog.start = 10;
    w.fog.end = 30;
    w.visual("Mid", Visual::Kind::Sphere, {0, 1, 10}, {1, 1, 1}, {0, 0, 0, 1});  // depth 20
    DrawList list;
    render::build_draw_list(w.scene, list, kPortrait);
    auto balls = of_kind(list, CommandKind::Ellipse);
    ASSERT_FALSE(balls.empty());
    EXPECT_NEAR(balls[0]->color.r, 0.5f, 1e-3f) << "halfway through the fog";
    // The same scene is built again, so the colour must go back to plain black; the blend may not
    // stick to the Visual.
    w.fog.enabled = false;
    render::build_draw_list(w.scene, list, kPortrait);
    EXPECT_NEAR(of_kind(list, CommandKind::Ellipse)[0]->color.r, 0, 1e-6f);
}

TEST(WorldPass, BoxShowsTheFacesTurnedToTheCamera) {
    WorldScene w;
    // Below the camera: the front and the top face show, nothing else.
    Visual& ground =
        w.visual("Ground", Visual::Kind::Platform, {0, -1, 5}, {4, 1, 2}, {0.4f, 0.3f, 0.2f, 1});
    // Set apart from the body colour so that the top face can be told from the front.
    ground.secondary_color = {0.2f, 0.8f, 0.2f, 1};
    DrawList list;
    render::build_draw_list(w.scene, list, kPortrait);
    auto faces = of_kind(list, CommandKind::Polygon);
    // The box is centred on the camera's x, so both ends turn away from it, as do the back and the
    // bottom. Its top, at y = -0.5, lies below the eye at y = 1 and shows.
    ASSERT_EQ(faces.size(), 2u);
    bool green_top = false;
    for (const auto* f : faces)
        if (f->count == 4 && list.points(*f)[0].color == ground.secondary_color) green_top = true;
    EXPECT_TRUE(green_top) << "a platform's top face is its secondary colour";
    // The front face covers the projected front corners.
    Bounds b = bounds_of(list);
    // The box is 1 high and 2 deep around (0, -1, 5), so its front lies at z = 4 between y = -1.5
    // and y = -0.5. Being nearest, the front sets the widest extent. Screen y grows downwards, so
    // the bottom corner gives the bounds' y1.
    Vec2 lo = w.expected({-2, -1.5f, 4}, kPortrait), hi = w.expected({2, -0.5f, 4}, kPortrait);
    EXPECT_NEAR(b.x0, lo.x, 0.5f);
    EXPECT_NEAR(b.x1, hi.x, 0.5f);
    EXPECT_NEAR(b.y1, lo.y, 0.5f);
}

// The ground is a row of slabs side by side. A slab's end face that turns to the camera lies
// behind its neighbour's front face, so the slab farther off to the side is painted first: its
// end never shows as a dark seam across the ground.
TEST(WorldPass, SideBySideSlabsPaintTheFartherOneFirst) {
    WorldScene w;
    const Color colors[] = {{0.9f, 0, 0, 1}, {0, 0.9f, 0, 1}, {0, 0, 0.9f, 1}, {0.9f, 0.9f, 0, 1}};
    // The slabs are 1 wide, so they touch: the one at 0 spans -0.5 to 0.5 and hides both its ends
    // from a camera at x = 0, while the one at 1 shows its left end at 0.5.
    const float xs[] = {-1, 0, 1, 2};
    for (int i = 0; i < 4; ++i) {
        Visual& slab =
            w.visual("Ground", Visual::Kind::Platform, {xs[i], -8, 60}, {1, 16, 6}, colors[i]);
        // One colour for top and body, so that any face of a slab can be found by that slab's
        // colour and a brightness.
        slab.secondary_color = colors[i];
    }
    DrawList list;
    render::build_draw_list(w.scene, list, kPortrait);
    // Where each slab's faces come in the list, by the slab's own colour.
    auto first_of = [&](Color c, float light) {
        // Faces are told apart by shading: an end is the slab's colour at 0.78, so red 0.9 is
        // looked up as 0.702.
        const Color want{c.r * light, c.g * light, c.b * light, 1};
        // Counts commands of every kind, so two results compare as places in the paint order.
        int at = 0;
        for (const auto& cmd : list.commands()) {
            if (cmd.kind == CommandKind::Polygon) {
                const Color got = list.points(cmd)[0].color;
                if (std::fabs(got.r - want.r) + std::fabs(got.g - want.g) +
                        std::fabs(got.b - want.b) <
                    1e-3f)
                    return at;
            }
            ++at;
        }
        // No face had this shade; the ASSERT_GE checks below turn that into a failure instead of a
        // false order.
        return -1;
    };
    // These have to match the brightness the renderer gives end and front faces, or first_of finds
    // nothing. The unshaded top also matches kFront, so the lookup gives whichever of top and
    // front is painted first.
    const float kSide = 0.78f, kFront = 1.0f;
    // Left of the camera the red slab shows its right end, right of it the blue and the yellow
    // their left ends: each end comes before the front of the slab nearer the middle.
    const std::pair<int, int> ends_before_fronts[] = {{0, 1}, {2, 1}, {3, 2}};
    for (auto [end, front] : ends_before_fronts) {
        const int e = first_of(colors[end], kSide), f = first_of(colors[front], kFront);
        ASSERT_GE(e, 0) << end;
        ASSERT_GE(f, 0) << front;
        EXPECT_LT(e, f) << "slab " << end << "'s end over slab " << front << "'s front";
    }
}

// Ground runs far past both sides of the picture. What lies wholly off it is left out of the
// list, but a slab that reaches in by a little, or whose soft edge or lip does, still shows.
TEST(WorldPass, OnlyScenerySeenOnTheTargetIsListed) {
    struct Case {
        const char* what;
        float x;  // centre of a 4-wide platform at depth 15, in world units
        bool listed;
    };
    WorldScene probe;
    // Where the picture's right edge lies at the slab's back, 26 away: off to one side, the
    // back corners are the ones nearest the middle of the picture.
    const Camera& cam = *probe.camera;
    // The slab is centred at z = 15 and 2 deep, so its back is at z = 16, depth 26. The camera
    // stands at x = 0, so the picture's left edge there is at minus this value.
    const float half_width = cam.viewport_to_world({1, 0.5f, 26}).x;
    // The slab reaches 2 to either side, so a centre at half_width + 1.97 puts its near end 0.03
    // units inside the picture. At depth 26 a unit is about 32 pixels, which makes that roughly
    // one pixel.
    const Case cases[] = {
        {"in the middle", 0, true},
        {"reaching in from the left by a pixel", -half_width - 1.97f, true},
        {"reaching in from the right by a pixel", half_width + 1.97f, true},
        {"far off to the left", -half_width - 40, false},
        {"far off to the right", half_width + 40, false},
    };
    for (const Case& c : cases) {
        WorldScene w;
        Visual& slab = w.visual("Slab", Visual::Kind::Platform, {c.x, -1, 15}, {4, 1, 2},
                                {0.4f, 0.3f, 0.2f, 1});
        slab.secondary_color = {0.2f, 0.8f, 0.2f, 1};
        DrawList list;
        render::build_draw_list(w.scene, list, kPortrait);
        EXPECT_EQ(!of_kind(list, CommandKind::Polygon).empty(), c.listed) << c.what;
        // The lip is drawn as a line apart from the faces, so it has to be left out, or kept,
        // along with them.
        EXPECT_EQ(!of_kind(list, CommandKind::Polyline).empty(), c.listed) << c.what << ": lip";
    }
}

TEST(WorldPass, GroundReachingBehindTheCameraIsClipped) {
    WorldScene w;
    // 40 long around z = -10, so it runs from depth -20 to depth 20, right beneath the camera.
    w.visual("Long", Visual::Kind::Box, {0, -1, -10}, {10, 1, 40}, {1, 1, 1, 1});
    DrawList list;
    render::build_draw_list(w.scene, list, kPortrait);
    auto faces = of_kind(list, CommandKind::Polygon);
    ASSERT_FALSE(faces.empty()) << "the part in front still shows";
    for (const auto* f : faces)
        for (const auto& p : list.points(*f)) {
            // Projecting divides by depth: a corner at depth 0 would go to infinity and one behind
            // would flip over. Cutting the faces in front of the camera keeps the points finite
            // and within a bound.
            EXPECT_TRUE(std::isfinite(p.position.x) && std::isfinite(p.position.y));
            EXPECT_LT(std::fabs(p.position.y), 1e5f);
        }
}

TEST(WorldPass, FigureStandsOnItsFeetAtItsHeight) {
    WorldScene w;
    // A figure's position is the point between its feet and size.y its height, unlike a box, whose
    // position is its centre.
    Visual& hero = w.visual("Hero", Visual::Kind::Figure, {-1, 0, 0}, {0.6f, 1.8f, 0.5f},
                            {0.1f, 0.2f, 0.6f, 1});
    hero.style = "hero";
    DrawList list;
    render::build_draw_list(w.scene, list, kPortrait);
    Bounds b = bounds_of(list);
    Vec2 feet = w.expected({-1, 0, 0}, kPortrait);
    Vec2 head = w.expected({-1, 1.8f, 0}, kPortrait);
    float height = feet.y - head.y;
    // At depth 10 the 1.8 units cover about 150 pixels, so the feet may be off by 9 and the head
    // by 18. The bounds leave out widths and sizes, hence the slack.
    EXPECT_NEAR(b.y1, feet.y, height * 0.06f) << "feet on the ground point";
    EXPECT_NEAR(b.y0, head.y, height * 0.12f) << "head near the top of its height";
    EXPECT_NEAR((b.x0 + b.x1) * 0.5f, feet.x, height * 0.3f);
}

TEST(WorldPass, FigureFollowsItsAnimationAndFacing) {
    WorldScene w;
    Visual& enemy = w.visual("Enemy", Visual::Kind::Figure, {0, 0, 0}, {0.6f, 1.8f, 0.5f},
                             {0.6f, 0.1f, 0.1f, 1});
    enemy.style = "enemy";
    // Idle has no look and stands in the idle pose; Death lies down because its look names the
    // pose "fall", not because of the state's name.
    ControllerBuilder b("fighter");
    b.state("Idle", 1, true);
    engine::StateLook down;
    down.pose = "fall";
    b.state("Death", 1).look(down);
    auto& anim = enemy.object().add_component<AnimationController>(b.build());
    DrawList list;
    anim.play("Idle");
    render::build_draw_list(w.scene, list, kPortrait);
    Bounds standing = bounds_of(list);
    // No tick runs between play and the build, so the figure has to show the new state at once.
    anim.play("Death", 0, 1);
    render::build_draw_list(w.scene, list, kPortrait);
    Bounds lying = bounds_of(list);
    EXPECT_GT(standing.y1 - standing.y0, (standing.x1 - standing.x0) * 1.2f) << "upright";
    EXPECT_LT(lying.y1 - lying.y0, (lying.x1 - lying.x0) * 0.8f) << "on the ground";

    // Facing left mirrors the figure about its feet.
    anim.play("Idle");
    // Idle is played again first, so that the mirrored bounds are measured against the standing
    // ones and not the lying ones.
    enemy.facing = -1;
    render::build_draw_list(w.scene, list, kPortrait);
    Bounds mirrored = bounds_of(list);
    float feet_x = w.expected({0, 0, 0}, kPortrait).x;
    // What reached left of the feet must now reach as far right: a left edge 20 pixels before
    // feet_x becomes a right edge 20 pixels after it.
    EXPECT_NEAR(mirrored.x1 - feet_x, feet_x - standing.x0, 0.5f);
}

TEST(WorldPass, TrailIsProjectedWithWidthsAndColours) {
    WorldScene w;
    SceneObject& o = w.scene.create_object("Slash");
    TrailLine& t = o.add_component<TrailLine>();
    // Two segments of equal length, so the middle point is at half the trail whether that is
    // measured by points or by distance.
    t.points = {{-1, 1, 5}, {0, 2, 5}, {1, 1, 5}};
    t.start_width = 0.2f;
    t.end_width = 0.0f;
    t.start_color = {1, 0, 0, 1};
    t.end_color = {0, 0, 1, 0};
    DrawList list;
    render::build_draw_list(w.scene, list, kPortrait);
    auto lines = of_kind(list, CommandKind::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    auto pts = list.points(*lines[0]);
    ASSERT_EQ(pts.size(), 3u);
    Vec2 mid = w.expected({0, 2, 5}, kPortrait);
    EXPECT_NEAR(pts[1].position.x, mid.x, 0.05f);
    EXPECT_NEAR(pts[1].position.y, mid.y, 0.05f);
    // About 55.4 pixels a unit at depth 15: the width starts near 11.1 pixels and is down to 5.5
    // at the middle point.
    float ppu = kPortrait.viewport.h / (2 * 15 * std::tan(30 * kDegToRad));
    EXPECT_NEAR(pts[0].width, 0.2f * ppu, 0.05f);
    EXPECT_NEAR(pts[1].width, 0.1f * ppu, 0.05f) << "width runs from start to end";
    EXPECT_NEAR(pts[1].color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(pts[2].color.a, 0, 1e-4f);
}

TEST(WorldPass, TraceOnTheCanvasPlaneDrawsOverThatCanvas) {
    WorldScene w;
    Canvas& canvas = Canvas::create(w.scene);
    // Sets the canvas 5 units before the camera and sizes it to the field of view, so that canvas
    // points and projected world points can meet on screen.
    canvas.set_placement(CanvasPlacement::in_front_of(w.camera->transform().position(),
                                                      w.camera->transform().rotation(),
                                                      w.camera->field_of_view, 5));
    SceneObject& dot = w.scene.create_object("Dot_1", &canvas.object());
    UiRect& r = dot.add_component<UiRect>();
    r.set_size(100, 100);
    r.set_anchored_position({-200, -300});
    dot.add_component<UiImage>().sprite = "circle";

    SceneObject& line = w.scene.create_object("Trace");
    TrailLine& trace = line.add_component<TrailLine>();
    // Read after the canvas is placed, since the dot's world position depends on that placement.
    Vec3 dot_world = r.world_position();
    // The camera looks along +z, so a step along x stays on the canvas plane.
    trace.points = {dot_world, dot_world + Vec3{0.5f, 0, 0}};
    SceneObject& deep = w.scene.create_object("Far trail");
    TrailLine& far = deep.add_component<TrailLine>();
    // Depth 30, well behind the canvas at 5.
    far.points = {{0, 0, 20}, {1, 0, 20}};

    DrawList list;
    render::build_draw_list(w.scene, list, kPortrait);
    Vec2 far_start = w.expected({0, 0, 20}, kPortrait);
    int far_at = -1, dot_at = -1, trace_at = -1;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& c = list[i];
        int at = static_cast<int>(i);
        if (c.kind == CommandKind::Ellipse) dot_at = at;
        // Both trails are polylines, so they are told apart by where they start: the one that
        // begins at the projected far point sets far_at, the other sets trace_at.
        if (c.kind == CommandKind::Polyline)
            ((list.points(c)[0].position - far_start).length() < 0.5f ? far_at : trace_at) = at;
    }
    // Nothing found leaves -1, which must stop the test here, before the values are cast to
    // unsigned indices below.
    ASSERT_GE(dot_at, 0);
    ASSERT_GE(trace_at, 0);
    ASSERT_GE(far_at, 0);
    EXPECT_LT(far_at, dot_at) << "world behind the canvas draws under it";
    EXPECT_GT(trace_at, dot_at) << "the trace on the canvas plane draws over the dots";
    Vec2 trace_start = list.points(list[static_cast<std::size_t>(trace_at)])[0].position;
    Vec2 dot_centre = list[static_cast<std::size_t>(dot_at)].center;
    EXPECT_NEAR(trace_start.x, dot_centre.x, 0.05f) << "world points of a dot project onto it";
    EXPECT_NEAR(trace_start.y, dot_centre.y, 0.05f);
    // The dot's canvas rect and the projected trace agree on screen.
    Vec2 canvas_point = canvas.local_to_canvas({-200, -300});
    // Checks the same dot by a second route, from its canvas position alone, with the half scale
    // of a 540-wide target.
    EXPECT_NEAR(dot_centre.x, canvas_point.x * 0.5f, 0.05f);
    EXPECT_NEAR(dot_centre.y, canvas_point.y * 0.5f, 0.05f);
}

TEST(WorldPass, CanvasMarkedAsWorldLabelIsSeenThroughTheCamera) {
    WorldScene w;
    SceneObject& fighter = w.scene.create_object("Enemy");
    fighter.transform().set_position({1, 0, 5});
    Canvas& label = Canvas::create(w.scene, "Damage", &fighter);
    // Relative to the fighter at (1, 0, 5), so the label hangs at (1, 2, 5), depth 15.
    label.object().transform().set_local_position({0, 2, 0});
    label.object().transform().set_local_scale({0.01f, 0.01f, 0.01f});
    // This Visual of kind Canvas is what has the label drawn in the world pass, at its own place
    // and depth.
    label.object().add_component<Visual>().kind = Visual::Kind::Canvas;
    SceneObject& t = w.scene.create_object("Amount", &label.object());
    t.add_component<UiRect>().set_size(200, 100);
    UiText& text = t.add_component<UiText>();
    text.text = "-25";
    text.font_size = 60;
    w.visual("Behind", Visual::Kind::Sphere, {1, 2, 30}, {1, 1, 1}, {0, 0, 1, 1});

    DrawList list;
    render::build_draw_list(w.scene, list, kPortrait);
    auto texts = of_kind(list, CommandKind::Text);
    ASSERT_EQ(texts.size(), 1u);
    Vec2 want = w.expected({1, 2, 5}, kPortrait);
    EXPECT_NEAR(texts[0]->center.x, want.x, 0.05f);
    EXPECT_NEAR(texts[0]->center.y, want.y, 0.05f);
    float ppu = kPortrait.viewport.h / (2 * 15 * std::tan(30 * kDegToRad));
    // 60 font units at scale 0.01 are 0.6 world units, about 33 pixels at depth 15.
    EXPECT_NEAR(texts[0]->text_size, 60 * 0.01f * ppu, 0.05f) << "sized by its distance";
    // Compares addresses: both commands are in the same list, so the higher one is painted later.
    // The ball is at depth 40 and has to come first.
    EXPECT_GT(texts[0], of_kind(list, CommandKind::Ellipse)[0]) << "nearer than the ball";
}

TEST(WorldPass, BurstShowsWhilePlaying) {
    WorldScene w;
    SceneObject& o = w.scene.create_object("Hit");
    o.transform().set_position({0, 1, 0});
    ParticleEffect& fx = o.add_component<ParticleEffect>();
    // The check below asks for 4 streaks out of these 12, so it does not depend on how each spark
    // happens to fly.
    fx.count = 12;
    DrawList list;
    render::build_draw_list(w.scene, list, kPortrait);
    EXPECT_EQ(list.size(), 1u) << "not played yet";
    fx.play();
    // The burst moves with the scene's time, so it needs a tick after play before there is
    // anything to measure.
    w.scene.tick(0.1f);
    render::build_draw_list(w.scene, list, kPortrait);
    auto sparks = of_kind(list, CommandKind::Polyline);
    EXPECT_GE(sparks.size(), 4u);
    Vec2 centre = w.expected({0, 1, 0}, kPortrait);
    // A spark may have gone 1.5 * 0.1 = 0.15 units by now. At depth 10 a unit is about 83 pixels,
    // so the limit is some 12.5 pixels and one more for rounding.
    for (const auto* s : sparks) {
        Vec2 p = list.points(*s)[1].position;
        EXPECT_LT((p - centre).length(),
                  1.5f * 0.1f * kPortrait.viewport.h / (2 * 10 * std::tan(30 * kDegToRad)) + 1);
    }
    // Six seconds in small steps, long enough for the burst to end.
    for (int i = 0; i < 60; ++i)
        w.scene.tick(0.1f);
    render::build_draw_list(w.scene, list, kPortrait);
    EXPECT_EQ(list.size(), 1u) << "gone once it stops";
}

TEST(Poses, TheStatesLookNamesThePoseNothingIsGuessedFromItsName) {
    using render::PoseKind;
    // Every pose the game's controllers name is one the figures draw: a misspelt one would
    // stand idle through its whole state, and nothing else would tell.
    namespace fs = std::filesystem;
    // Counts the names met, so that a scan that finds no files or no poses fails instead of
    // passing with nothing checked.
    int named = 0;
    // A std::function because the lambda calls itself for nested values, which it can't do through
    // an auto variable in its own initialiser.
    std::function<void(const nlohmann::json&, const std::string&)> walk =
        [&](const nlohmann::json& j, const std::string& file) {
            if (j.is_object()) {
                for (auto it = j.begin(); it != j.end(); ++it) {
                    if (it.key() == "pose" && it->is_string()) {
                        ++named;
                        EXPECT_TRUE(render::pose_known(it->get<std::string>()))
                            << file << ": pose " << *it;
                    }
                    // Keyed poses are pairs of a time and a name, such as [0.2, "slash"]; entries
                    // of another shape are passed over.
                    if (it.key() == "poses" && it->is_array())
                        for (const auto& key : *it)
                            if (key.is_array() && key.size() == 2 && key[1].is_string()) {
                                ++named;
                                EXPECT_TRUE(render::pose_known(key[1].get<std::string>()))
                                    << file << ": pose " << key[1];
                            }
                    // Goes into every value, the poses array too. Names are counted under their
                    // key in an object, so walking the pairs again counts nothing twice.
                    walk(*it, file);
                }
            } else if (j.is_array()) {
                for (const auto& e : j)
                    walk(e, file);
            }
        };
    for (const auto& e : fs::directory_iterator(fs::path(TRACEBLADE_TEST_CONTENT) / "controllers"))
        if (e.path().extension() == ".json") {
            std::ifstream in(e.path());
            // parse throws on malformed JSON, so a broken controller file fails the test as well.
            walk(nlohmann::json::parse(in), e.path().filename().string());
        }
    EXPECT_GT(named, 20) << "the hero's and the fighters' looks name their poses";
    // Names that are no pose stand idle and armed, whatever they look like.
    for (const char* name : {"Attack_4Combo_1", "", "Slash"}) {
        // "Slash" differs from the pose "slash" by its capital alone, so names are matched by
        // case. An unknown or empty name falls back to the armed idle pose and raises no error.
        const render::Pose p = render::pose_named(name, 0.5f, 0.5f);
        EXPECT_EQ(p.kind, PoseKind::Idle) << name;
        EXPECT_TRUE(p.armed) << name;
    }
    // Bare-fisted poses put the weapon away; their armed kin keep it.
    for (auto [armed, bare] : {std::pair{"idle", "guard"}, std::pair{"slash", "hook"},
                               std::pair{"fall", "fighter_fall"}}) {
        // Both names give the same kind of pose, so the body moves alike and the armed flag makes
        // the difference.
        const render::Pose a = render::pose_named(armed, 0.5f, 0),
                           b = render::pose_named(bare, 0.5f, 0);
        EXPECT_EQ(a.kind, b.kind) << bare;
        EXPECT_TRUE(a.armed) << armed;
        EXPECT_FALSE(b.armed) << bare;
    }
    // Through a controller: a state named like an attack without a look stands idle, and a
    // keyed look changes pose over the clip.
    std::string error;
    auto def = engine::parse_controller_def(nlohmann::json::parse(R"({"states": [
        {"name": "Attack_5Combo_1", "length": 1, "loop": true},
        {"name": "Combo", "length": 1, "loop": true,
         "look": {"pose": "idle", "poses": [[0.2, "slash"], [0.6, "thrust"]]}}]})"),
                                            "hero.json", error);
    // An assertion, since the lines below read through def.
    ASSERT_TRUE(def) << error;
    engine::StateLook none = def->layers[0].states[0].look;
    EXPECT_EQ(render::pose_named(none.pose_at(0.5f), 0.5f, 0).kind, PoseKind::Idle);
    // The keys take over in turn: "idle" holds until 0.2, "slash" from there to 0.6 and "thrust"
    // after it. So 0.1, 0.3 and 0.7 sample one stretch each.
    const engine::StateLook& combo = def->layers[0].states[1].look;
    EXPECT_EQ(render::pose_named(combo.pose_at(0.1f), 0.1f, 0).kind, PoseKind::Idle);
    EXPECT_EQ(render::pose_named(combo.pose_at(0.3f), 0.3f, 0).variant, 0);
    EXPECT_EQ(render::pose_named(combo.pose_at(0.7f), 0.7f, 0).variant, 2);
}

TEST(Poses, SwingsMoveTheBladeAndRunsSwapTheLegs) {
    using render::Pose;
    using render::PoseKind;
    // All three attack variants must wind up by 0.3 and be striking at 0.55. Poses are solved in
    // the figure's own space, with x forward and y up from the ground.
    for (int variant = 0; variant < 3; ++variant) {
        auto windup = render::solve_pose({PoseKind::Attack, 0.3f, 0, variant}, "hero");
        auto strike = render::solve_pose({PoseKind::Attack, 0.55f, 0, variant}, "hero");
        EXPECT_GT(strike.blade_tip.x, windup.blade_tip.x + 0.2f) << "the blade comes forward";
        EXPECT_GT(strike.swing, 0.5f) << "a slash shows during the strike";
    }
    // The two samples are half a cycle apart, so the legs should have changed places.
    auto a = render::solve_pose({PoseKind::Run, 0.25f, 0, 0}, "hero");
    auto b = render::solve_pose({PoseKind::Run, 0.75f, 0, 0}, "hero");
    EXPECT_GT(a.foot[1].x, a.foot[0].x);
    EXPECT_LT(b.foot[1].x, b.foot[0].x) << "half a cycle later the other leg leads";
    // The lower foot must be at y = 0 at both moments, or the runner would float or sink.
    for (const auto* s : {&a, &b})
        EXPECT_NEAR(std::min(s->foot[0].y, s->foot[1].y), 0, 1e-4f) << "a foot on the ground";
    // Bare fists: a punch drives the near hand out level with the shoulder, ahead of the guard.
    auto guard = render::solve_pose({PoseKind::Idle, 0, 0, 0, false}, "hero");
    auto jab = render::solve_pose({PoseKind::Attack, 0.55f, 0, 2, false}, "hero");
    EXPECT_GT(guard.hand[1].y, guard.neck.y - 0.1f) << "fists up in guard";
    EXPECT_GT(jab.hand[1].x, guard.hand[1].x + 0.1f);
    EXPECT_FALSE(jab.armed);
    // The kick's foot comes out at hip height, well ahead of the body.
    auto kick = render::solve_pose({PoseKind::Kick, 0.4f, 0, 0}, "boss");
    EXPECT_GT(kick.foot[1].x, kick.hip.x + 0.4f);
    // y runs up in a pose, so this asks for the foot to be at 70% of the hip's height or more.
    EXPECT_GT(kick.foot[1].y, kick.hip.y * 0.7f);
    auto hurt = render::solve_pose({PoseKind::Hurt, 0.15f, 0, 0}, "enemy");
    // x points forward, so a head behind the hip means leaning away from the blow. The sample is
    // early, at 0.15, while the flash is still near full.
    EXPECT_LT(hurt.head.x, hurt.hip.x) << "recoils backwards";
    EXPECT_GT(hurt.flash, 0.9f);
}

}  // namespace
