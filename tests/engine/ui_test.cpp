/*
 * Tests rect layout inside parent rects, the mapping between canvas and screen, pointer events and
 * hit testing, canvas stacking, group alpha and gradients. Most tests share a fixture holding a
 * scene, an event system, a frame loop and a canvas: a test adds rects or images under the canvas
 * root, queues pointer input on the scene, steps the loop once to deliver it, and compares the log
 * that the images' handlers wrote. Many tests run a table of named changes, and a case that builds
 * its own tree clears it before the next one. Where the engine keeps sizes, corners, frames or hit
 * lists between asks, the test works the answer out again from the tree and compares, often
 * without tolerance. Such a test asks once before it makes the change, because otherwise nothing
 * kept could go stale.
 */
#include "engine/ui.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/camera.hpp"
#include "engine/frame_loop.hpp"
#include "engine/scene.hpp"

using namespace engine;

namespace {

// Absolute tolerance, used for canvas points, screen pixels and world units alike. Tests that
// promise a bit-for-bit match do not use it; they compare with EXPECT_EQ or ==.
constexpr float kEps = 1e-3f;

void expect_near(Vec2 a, Vec2 b, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, kEps) << what;
    EXPECT_NEAR(a.y, b.y, kEps) << what;
}

void expect_near(Vec3 a, Vec3 b, const char* what = "") {
    EXPECT_NEAR(a.x, b.x, kEps) << what;
    EXPECT_NEAR(a.y, b.y, kEps) << what;
    EXPECT_NEAR(a.z, b.z, kEps) << what;
}

// Fields are x, y, w, h. In canvas space x and y are the top-left corner with y growing downward,
// so a rect higher on the screen has a smaller y.
void expect_rect(const PixelRect& r, PixelRect want, const char* what = "") {
    EXPECT_NEAR(r.x, want.x, kEps) << what;
    EXPECT_NEAR(r.y, want.y, kEps) << what;
    EXPECT_NEAR(r.w, want.w, kEps) << what;
    EXPECT_NEAR(r.h, want.h, kEps) << what;
}

// A canvas on a 1080 x 1920 screen (screen points = canvas points unless a test changes it),
// the event system in the real frame loop, and a log of the pointer events images get.
struct UiFixture : ::testing::Test {
    // The scene has to stay the first member: members are initialised in declaration order, and
    // the event system, the loop and the canvas below are all built from it. Destruction runs the
    // other way, so the scene outlives the system and the loop.
    Scene scene;
    UiEventSystem events{scene};
    FrameLoop loop{scene};
    Canvas& canvas = Canvas::create(scene);
    // Filled by the handlers that track() installs and emptied by take(), in the order the
    // handlers ran. A test that forgets to take() sees old events in its next comparison.
    std::vector<std::string> got;

    SceneObject& root() { return canvas.object(); }

    // The size is set while the rect still has its default anchors. Callers that want other
    // anchors change them on the returned rect afterwards, which is why rects meant to stretch are
    // made with size {0, 0}.
    UiRect& rect(SceneObject& parent, std::string name, Vec2 size, Vec2 anchored = {}) {
        SceneObject& o = scene.create_object(std::move(name), &parent);
        UiRect& r = o.add_component<UiRect>();
        r.set_size(size);
        r.set_anchored_position(anchored);
        return r;
    }

    // An image centred at `local` (canvas local, y up, when its parents sit at the centre).
    UiImage& image(SceneObject& parent, std::string name, Vec2 size, Vec2 local = {}) {
        // The name is moved away here, so it must not be read again below; track() gets it back
        // from the object instead.
        UiRect& r = rect(parent, std::move(name), size, local);
        UiImage& img = r.object().add_component<UiImage>();
        track(img);
        return img;
    }

    void track(UiGraphic& g) {
        // The name is copied into each handler because the handlers outlive this call. Tests may
        // replace a handler or set it to nullptr afterwards, which takes that event out of the log
        // or lets it go to a parent.
        std::string n = g.object().name();
        g.on_pointer_enter = [this, n](const PointerEvent&) { got.push_back("enter " + n); };
        g.on_pointer_exit = [this, n](const PointerEvent&) { got.push_back("exit " + n); };
        g.on_pointer_down = [this, n](const PointerEvent&) { got.push_back("down " + n); };
        g.on_pointer_up = [this, n](const PointerEvent&) { got.push_back("up " + n); };
        g.on_pointer_click = [this, n](const PointerEvent&) { got.push_back("click " + n); };
    }

    // Goes from canvas local (origin at the centre, y up) to canvas points (origin at the top
    // left, y down) to screen points. On the 1080 x 1920 canvas, local (-440, 860) becomes canvas
    // (540 - 440, 960 - 860) = (100, 100).
    Vec2 screen(Vec2 local) const { return canvas.canvas_to_screen(canvas.local_to_canvas(local)); }
    void move(Vec2 local) {
        // The event is only queued here; the frame below delivers it. Each of move, press and
        // release therefore costs exactly one frame, and two calls in a row give two separate hit
        // tests.
        scene.input.pointer_move_to(screen(local));
        frame();
    }
    void press(Vec2 local) {
        scene.input.pointer_down_at(screen(local));
        frame();
    }
    void release(Vec2 local) {
        scene.input.pointer_up_at(screen(local));
        frame();
    }
    void frame() { loop.step(); }
    // Every rect stands where a fresh layout puts it; then the root is emptied for the next case.
    void expect_fresh_layout_then_clear(std::string_view what) {
        // Positions are copied out before any layout() runs, since laying out writes to the same
        // transforms. Old and new are then matched by index, which relies on layout leaving the
        // order of the walk alone.
        std::vector<Vec3> placed;
        for (UiRect* r : root().get_components_in_children<UiRect>(true))
            placed.push_back(r->transform().local_position());
        // Every rect, parents first: a rect below one that lost its own is reached too.
        for (UiRect* r : root().get_components_in_children<UiRect>(true))
            r->layout();
        std::size_t i = 0;
        for (UiRect* r : root().get_components_in_children<UiRect>(true)) {
            const Vec3 now = r->transform().local_position();
            // The index is checked first so that a longer second walk fails the test instead of
            // reading past the end. The comparison has no tolerance: even a rounding difference
            // means the rect was not standing where layout puts it.
            EXPECT_TRUE(i < placed.size() && now == placed[i])
                << what << ": " << r->object().name();
            ++i;
        }
        for (Transform* c : root().transform().children())
            scene.destroy(c->object());
        // Lets the removals land before the next case builds its rects under the same root.
        frame();
    }
    // Hands over the log and leaves it empty, so each expectation covers just the events since the
    // previous take().
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(got);
        return out;
    }
};

using Events = std::vector<std::string>;

// ------------------------------------------------------------------ layout

struct LayoutCase {
    const char* what;
    Vec2 parent_pivot;
    // Anchors are fractions of the parent's rect and the pivot is a fraction of the rect itself.
    // The size is the anchor span times the parent's size plus size_delta; the position is the
    // point that lies at the pivot's fraction between the two anchors, plus anchored.
    Vec2 anchor_min, anchor_max, pivot, anchored, size_delta;
    Vec2 want_local;  // Transform local position in the parent
    Vec2 want_size;
};

using UiLayoutTest = UiFixture;

// Traced for the upper-half case: the parent reaches from (-200, -100) to (200, 100), the anchors
// run from 0.5 to 1 in y, and the pivot of 0.5 picks 0.75 between them, so y = -100 + 0.75 * 200 =
// 50. The height is 0.5 * 200 = 100.
TEST_F(UiLayoutTest, AnchorsAndPivotPlaceTheRectInItsParent) {
    // Parent 400 x 200.
    const LayoutCase cases[] = {
        {"centre point anchor",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, 20},
         {50, 50},
         {10, 20},
         {50, 50}},
        {"bottom-left corner",
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {0, 0},
         {5, 5},
         {50, 50},
         {-195, -95},
         {50, 50}},
        {"top-right corner, pivot at its own corner",
         {0.5f, 0.5f},
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -10},
         {50, 50},
         {190, 90},
         {50, 50}},
        {"parent pivot bottom-left moves the parent rect",
         {0, 0},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {50, 50},
         {200, 100},
         {50, 50}},
        {"stretched across, inset 10 each side",
         {0.5f, 0.5f},
         {0, 0.5f},
         {1, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {-20, 60},
         {0, 0},
         {380, 60}},
        {"stretched both ways, pivot top-left",
         {0.5f, 0.5f},
         {0, 0},
         {1, 1},
         {0, 1},
         {0, 0},
         {0, 0},
         {-200, 100},
         {400, 200}},
        {"stretched over the upper half",
         {0.5f, 0.5f},
         {0, 0.5f},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {0, 50},
         {400, 100}},
    };
    for (const LayoutCase& c : cases) {
        UiRect& parent = rect(root(), "Parent", {400, 200});
        // The child's wanted position is measured from this pivot. With pivot (0, 0) the parent's
        // rect runs from (0, 0) to (400, 200), so a child at the centre anchor lands at (200, 100)
        // and not at (0, 0).
        parent.set_pivot(c.parent_pivot);
        parent.set_anchored_position({});
        SceneObject& child_obj = scene.create_object("Child", &parent.object());
        UiRect& child = child_obj.add_component<UiRect>();
        child.set_anchors(c.anchor_min, c.anchor_max);
        child.set_pivot(c.pivot);
        child.set_size_delta(c.size_delta);
        child.set_anchored_position(c.anchored);
        expect_near(
            Vec2{child.transform().local_position().x, child.transform().local_position().y},
            c.want_local, c.what);
        expect_near(child.rect_size(), c.want_size, c.what);
        // Removes the child as well, and the frame that follows lets the removal land before the
        // next case makes another "Parent".
        scene.destroy(parent.object());
        frame();
    }
}

TEST_F(UiLayoutTest, ResizingAParentRelaysItsChildrenAndTheirChildren) {
    UiRect& panel = rect(root(), "Panel", {400, 200});
    UiRect& corner = rect(panel.object(), "Corner", {40, 40});
    corner.set_anchors({1, 1}, {1, 1});
    corner.set_pivot({1, 1});
    UiRect& fill = rect(panel.object(), "Fill", {0, 0});
    fill.stretch_to_parent();
    UiRect& inner = rect(fill.object(), "Inner", {10, 10});
    inner.set_anchors({0, 0}, {0, 0});

    // The only call made after the children are set up. The children are not touched again, so
    // whatever they report below has to come from the resize passing down to them.
    panel.set_size({600, 400});

    // The panel is centred at canvas (540, 960), so at 600 x 400 its top-right corner is (840,
    // 760). The corner rect has its own top-right pivot there and starts 40 further left, at (800,
    // 760).
    expect_rect(corner.rect_in_canvas(), {540 + 300 - 40, 960 - 200, 40, 40}, "corner follows");
    expect_near(fill.rect_size(), {600, 400}, "stretched child grows");
    // The fill's bottom-left corner is at canvas (240, 1160), and the 10 x 10 rect is centred on
    // it, which puts its top left at (235, 1155). This rect is two levels below the one that was
    // resized.
    expect_rect(inner.rect_in_canvas(), {540 - 300 - 5, 960 + 200 - 5, 10, 10},
                "grandchild follows the stretched child's corner");

    // A pivot change moves the parent's rect around its position, and the children with it.
    panel.set_pivot({0, 0});
    // With pivot (0, 0) the panel spreads right and up from (540, 960): its right edge is at 1140
    // and its top at 560, so the corner rect starts at (1100, 560).
    expect_rect(corner.rect_in_canvas(), {540 + 600 - 40, 960 - 400, 40, 40}, "after pivot");
}

// The canvas corners are kept between asks: after every kind of change they must be what the
// world placement says (the canvas root sits at the origin, unscaled).
TEST_F(UiLayoutTest, CanvasCornersFollowEveryChangeBetweenAsks) {
    using Change = std::function<void(UiFixture&, UiRect & panel, UiRect & dot)>;
    const std::vector<std::pair<const char*, Change>> cases = {
        {"its own setter",
         [](UiFixture&, UiRect&, UiRect& d) {
             d.set_anchored_position({30, 7});
         }},
        {"its Transform moved directly",
         [](UiFixture&, UiRect&, UiRect& d) {
             d.transform().set_local_position({-80, 12, 0});
         }},
        {"turned",
         [](UiFixture&, UiRect&, UiRect& d) {
             d.transform().set_local_euler_angles({0, 0, 30});
         }},
        {"resized",
         [](UiFixture&, UiRect&, UiRect& d) {
             d.set_size({90, 10});
         }},
        {"pivot",
         [](UiFixture&, UiRect&, UiRect& d) {
             d.set_pivot({0, 1});
         }},
        {"the parent moved",
         [](UiFixture&, UiRect& p, UiRect&) {
             p.transform().set_local_position({5, 300, 0});
         }},
        {"the parent scaled",
         [](UiFixture&, UiRect& p, UiRect&) {
             p.transform().set_local_scale({2, 3, 1});
         }},
        {"the parent resized under a corner anchor",
         [](UiFixture&, UiRect& p, UiRect& d) {
             d.set_anchors({1, 1}, {1, 1});
             (void)d.canvas_corners();
             // The ask just before stores corners worked out for the new anchors, so this resize
             // alone has to make them stale. The anchor point moves from (200, 100) to (350, 25),
             // measured from the panel's centre.
             p.set_size({700, 50});
         }},
        {"moved to another parent",
         [](UiFixture& f, UiRect&, UiRect& d) {
             UiRect& other = f.rect(f.root(), "Other", {10, 10}, {-300, -400});
             d.transform().set_parent(&other.transform(), false);
         }},
        {"the screen changed shape",
         [](UiFixture& f, UiRect&, UiRect&) {
             // The canvas widens from 1080 to 1440 points, so its centre goes from x = 540 to x =
             // 720. The rects' local positions stay the same, yet their canvas corners shift by
             // 180.
             f.canvas.set_screen_size({1440, 1920});
         }},
        {"the canvas was placed in the world and turned",
         [](UiFixture& f, UiRect& p, UiRect&) {
             // The fields are position, right axis, up axis and world units per canvas point.
             // Right along +y and up along -x is a quarter turn about z. The corners in canvas
             // points must not notice the placement, only the panel's move after it.
             f.canvas.set_placement({{3, 4, 5}, {0, 1, 0}, {-1, 0, 0}, 0.01f});
             p.transform().set_local_position({-20, 60, 0});
         }},
    };
    for (const auto& [what, change] : cases) {
        canvas.set_screen_size({1080, 1920});
        UiRect& panel = rect(root(), "Panel", {400, 200}, {100, -50});
        UiRect& dot = rect(panel.object(), "Dot", {40, 20}, {10, 20});
        (void)dot.canvas_corners();
        // The ask just before this has filled the kept corners, so a change that fails to renew
        // them shows up as old values below.
        change(*this, panel, dot);
        const std::array<Vec2, 4> got = dot.canvas_corners();
        const std::array<Vec3, 4> world = dot.world_corners();
        for (std::size_t i = 0; i < 4; ++i) {
            // The reference takes the long way round: world corners back through the root's
            // inverse transform to canvas local, then to canvas points. Undoing the root's own
            // transform is what makes it hold for a canvas placed and turned in the world too.
            const Vec3 local = root().transform().inverse_transform_point(world[i]);
            expect_near(got[i], canvas.local_to_canvas({local.x, local.y}), what);
        }
        // The canvas and its root live on through the whole table, so a placement made by one case
        // has to be undone by hand. Clearing the children alone would leave the root turned and
        // scaled for whichever case came next.
        canvas.clear_placement();
        root().transform().set_position({});
        root().transform().set_rotation({});
        root().transform().set_local_scale({1, 1, 1});
        for (Transform* t : root().transform().children())
            scene.destroy(t->object());
        frame();
    }
}

// A rect's size worked out afresh up its chain of parent rects, the same sums in the same
// order as a layout's.
Vec2 fresh_size(const UiRect& r) {
    const SceneObject* parent = r.object().parent();
    // Only the direct parent counts. A plain object in between gives a frame of no size, even if a
    // rect stands further up, and the size is then just size_delta. The recursion ends at such a
    // rect.
    const UiRect* above = parent ? parent->get_component<UiRect>() : nullptr;
    Vec2 frame{};
    if (above) {
        frame = fresh_size(*above);
        // Safe insets narrow the frame the rect is anchored in, not the parent's own size: left
        // and right come off the width, top and bottom off the height.
        if (r.in_safe_area())
            if (const Canvas* c = r.object().get_component_in_parent<Canvas>()) {
                const SafeInsets in = c->safe_insets();
                frame = frame - Vec2{in.left + in.right, in.top + in.bottom};
            }
    }
    // A parent of 400 x 200, a span of (1, 0) and a size_delta of (-20, 60) give 1 * 400 - 20 =
    // 380 by 0 * 200 + 60 = 60. Keep the form of this sum: an equal expression in another order
    // may round differently and break the exact comparisons.
    const Vec2 span = r.anchor_max() - r.anchor_min();
    return Vec2{span.x * frame.x, span.y * frame.y} + r.size_delta();
}

// Sizes are kept by each rect and worked out again only when something they hang on
// changed: through random changes of every kind, asked in random order, each is what a
// fresh sum up its parents gives, bit for bit.
TEST_F(UiLayoutTest, KeptSizesAreFreshSizesThroughRandomChanges) {
    // The seed is fixed, so a failing step number can be reached again by running the test again.
    // Adding, removing or re-ordering calls to the generator gives a different run of changes.
    std::mt19937 rng(11);
    // The argument must not be 0, since the remainder by zero is undefined; callers that pick from
    // a list that may be too short check its size first.
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    // Gives 0 to 1 in steps of a thousandth, both ends included.
    auto unit = [&] { return static_cast<float>(rng() % 1001) / 1000; };
    // The canvas root stays at index 0. It can be picked as a parent, while the changes that move,
    // remove or switch an object pick from index 1 on and so leave it alone.
    std::vector<SceneObject*> objects{&root()};
    int made = 0;
    // Parents are drawn from the objects made so far, so the tree grows to random depth. Starting
    // anchors lie at or below 0.5 for the minimum and at or above it for the maximum, so the first
    // spans are not negative; later changes may cross them.
    auto add = [&](bool with_rect) {
        SceneObject& parent = *objects[pick(objects.size())];
        SceneObject& o = scene.create_object("R" + std::to_string(made++), &parent);
        if (with_rect)
            o.add_component<UiRect>().set_anchors({unit() * 0.5f, unit() * 0.5f},
                                                  {0.5f + unit() * 0.5f, 1});
        objects.push_back(&o);
    };
    for (int i = 0; i < 24; ++i)
        add(i % 6 != 5);  // now and then a plain object between rects
    // Null when the pick falls on a plain object or on the root, whose rect the canvas looks
    // after; the change is then skipped. A step may therefore change less than it draws.
    auto any_rect = [&]() -> UiRect* {
        UiRect* r = objects[pick(objects.size())]->get_component<UiRect>();
        return r && &r->object() != &root() ? r : nullptr;
    };
    const std::vector<std::function<void()>> changes = {
        [&] {
            if (UiRect* r = any_rect()) r->set_anchors({unit(), unit()}, {unit(), 1});
        },
        [&] {
            if (UiRect* r = any_rect()) r->set_anchor_min({unit(), unit()});
        },
        [&] {
            if (UiRect* r = any_rect()) r->set_anchor_max({unit(), unit()});
        },
        [&] {
            if (UiRect* r = any_rect()) r->set_size_delta({unit() * 300 - 100, unit() * 200});
        },
        [&] {
            if (UiRect* r = any_rect()) r->set_size({unit() * 500, unit() * 500});
        },
        [&] {
            if (UiRect* r = any_rect()) r->set_pivot({unit(), unit()});
        },
        [&] {
            if (UiRect* r = any_rect()) r->set_offsets({unit() * 50, 0}, {unit() * -50, -10});
        },
        [&] {
            if (UiRect* r = any_rect()) r->stretch_to_parent();
        },
        [&] {
            if (UiRect* r = any_rect()) r->set_in_safe_area(pick(2) == 0);
        },
        [&] {
            // With only the root left, objects.size() - 1 would be 0 and pick would divide by it.
            if (objects.size() < 2) return;
            SceneObject& o = *objects[1 + pick(objects.size() - 1)];
            SceneObject& to = *objects[pick(objects.size())];
            // A move under itself or under something below it would close a loop in the tree, so
            // those picks are dropped.
            if (&to != &o && !to.transform().is_child_of(o.transform()))
                o.transform().set_parent(&to.transform(), pick(2) == 0);
        },
        [&] { add(true); },
        [&] {
            // A rect taken away or given to a plain object: the rects below change parent
            // rect without moving.
            if (objects.size() < 2) return;
            SceneObject& o = *objects[1 + pick(objects.size() - 1)];
            if (UiRect* r = o.get_component<UiRect>()) {
                scene.destroy(*r);
                // The removed rect has to be really gone before sizes are compared, because
                // fresh_size looks for it on the object by get_component.
                frame();
            } else {
                o.add_component<UiRect>().set_size_delta({unit() * 400, unit() * 400});
            }
        },
        [&] {
            if (objects.size() < 12) return;
            SceneObject* gone = objects[1 + pick(objects.size() - 1)];
            if (gone->transform().child_count() > 0) return;  // leaves only: the tree stays big
            // The pointer leaves the list before the object is destroyed, so no later pick can
            // reach a dead object. A plain erase of one entry is enough because only objects
            // without children get this far.
            std::erase(objects, gone);
            scene.destroy(*gone);
            frame();
        },
        [&] {
            canvas.set_screen_size({900 + unit() * 600, 1920});
        },
        [&] {
            canvas.set_safe_insets({unit() * 80, unit() * 30, unit() * 60, unit() * 30});
        },
        [&] {
            // Switching on and off moves no size, however the kept ones are keyed.
            if (objects.size() < 2) return;
            SceneObject& o = *objects[1 + pick(objects.size() - 1)];
            o.set_active(!o.active_self());
        },
        [&] {
            if (UiRect* r = any_rect()) r->set_enabled(!r->enabled());
        },
        [&] {
            // A canvas inside: the rects below it belong to it from now on, and back again
            // once it is gone.
            if (objects.size() < 2) return;
            SceneObject& o = *objects[1 + pick(objects.size() - 1)];
            if (Canvas* c = o.get_component<Canvas>()) {
                scene.destroy(*c);
                // The frame lets the canvas go before the step's checks ask each rect which canvas
                // it belongs to.
                frame();
            } else if (o.get_component<UiRect>()) {
                o.add_component<Canvas>();
            }
        },
    };
    for (int step = 0; step < 800; ++step) {
        // One to three changes are stacked before anything is asked, and only about one step in
        // three runs a frame. Sizes are thus asked for both right after a setter and after the
        // loop has had its turn.
        for (std::size_t n = pick(3) + 1; n > 0; --n)
            changes[pick(changes.size())]();
        if (pick(3) == 0) frame();
        // Asked in a random order: a rect may be asked before or after its parents.
        std::vector<SceneObject*> order = objects;
        // A copy is shuffled, not the list itself, which has to keep the root at index 0.
        std::shuffle(order.begin(), order.end(), rng);
        for (SceneObject* o : order)
            if (const UiRect* r = o->get_component<UiRect>()) {
                // fresh_size reads anchors, size deltas and insets but not rect_size(), so it
                // cannot pick up the kept value it is meant to check.
                const Vec2 want = fresh_size(*r);
                const Vec2 got = r->rect_size();
                // Stops at the first mismatch, so the message names the step where a kept size
                // first went wrong and not the later ones that follow from it.
                ASSERT_EQ(got.x, want.x) << o->name() << " at step " << step;
                ASSERT_EQ(got.y, want.y) << o->name() << " at step " << step;
                // The nearest canvas upward is compared as well, since canvases are added to and
                // taken from the middle of the tree along the way.
                ASSERT_EQ(r->canvas(), o->get_component_in_parent<Canvas>())
                    << o->name() << " at step " << step;
            }
    }
}

// Where a rect's layout puts it, worked out afresh: its parent's frame from fresh sizes, the
// same sums in the same order as a layout's, plus its anchored position.
Vec2 fresh_place(const UiRect& r) {
    const SceneObject* parent = r.object().parent();
    const UiRect* above = parent ? parent->get_component<UiRect>() : nullptr;
    // Both stay zero when the direct parent has no rect; the result is then the anchored position
    // alone.
    Vec2 min{}, size{};
    if (above) {
        size = fresh_size(*above);
        // The frame's bottom-left corner measured from the parent's pivot, which is the origin for
        // the child's local position. A 400 x 200 parent with pivot (0.5, 0.5) gives (-200, -100).
        min = Vec2{size.x * above->pivot().x, size.y * above->pivot().y} * -1.0f;
        if (r.in_safe_area())
            if (const Canvas* c = r.canvas()) {
                const SafeInsets in = c->safe_insets();
                // Left and bottom insets move the frame's corner, and the size then loses both
                // sides. Insets of 10 left and 20 right move min.x by 10 and take 30 off the
                // width.
                min = min + Vec2{in.left, in.bottom};
                size = size - Vec2{in.left + in.right, in.top + in.bottom};
            }
    }
    const Vec2 a = r.anchor_min(), b = r.anchor_max(), p = r.pivot();
    // The reference point lies between the two anchors at the fraction given by the pivot; when
    // both anchors are the same point, the pivot drops out. As in fresh_size, the order of the
    // sums has to stay as it is for the exact comparison.
    const Vec2 at{a.x + (b.x - a.x) * p.x, a.y + (b.y - a.y) * p.y};
    const Vec2 ref = min + Vec2{at.x * size.x, at.y * size.y};
    return ref + r.anchored_position();
}

// A rect moved again and again reuses the frame it worked out last while nothing it hangs on
// changed: after each kind of change elsewhere, the next move puts it where a fresh layout
// would, bit for bit.
TEST_F(UiLayoutTest, ARectMovedAgainAfterAnyChangeStandsWhereAFreshLayoutPutsIt) {
    // Parent hangs in outer and moved hangs in parent, so a change can come from one or two levels
    // up. Other and plain sit beside them under the root as places to move to, one with a rect and
    // one without.
    struct Tree {
        UiRect *outer, *parent, *moved, *other;
        SceneObject* plain;
    };
    using Change = std::function<void(UiFixture&, Tree&)>;
    const std::vector<std::pair<const char*, Change>> cases = {
        {"nothing", [](UiFixture&, Tree&) {}},
        {"the parent resized",
         [](UiFixture&, Tree& t) {
             t.parent->set_size({333, 77});
         }},
        {"the parent's pivot",
         [](UiFixture&, Tree& t) {
             t.parent->set_pivot({0.1f, 0.9f});
         }},
        {"the parent's anchors",
         [](UiFixture&, Tree& t) {
             t.parent->set_anchors({0.2f, 0}, {0.9f, 0.7f});
         }},
        {"the rect above the parent resized",
         [](UiFixture&, Tree& t) {
             t.outer->set_size_delta({-120, 40});
         }},
        {"its own anchors and pivot",
         [](UiFixture&, Tree& t) {
             t.moved->set_anchors({1, 0}, {1, 0});
             t.moved->set_pivot({0, 1});
         }},
        {"the screen changed shape",
         [](UiFixture& f, Tree&) {
             f.canvas.set_screen_size({1500, 1920});
         }},
        {"moved under another rect",
         [](UiFixture&, Tree& t) {
             t.moved->transform().set_parent(&t.other->transform(), false);
         }},
        {"moved under a plain object",
         [](UiFixture&, Tree& t) {
             t.moved->transform().set_parent(&t.plain->transform(), false);
         }},
        {"the plain parent given a rect",
         [](UiFixture&, Tree& t) {
             t.moved->transform().set_parent(&t.plain->transform(), false);
             // Placing it once under the plain object lets it keep a frame of no size. The rect
             // added next changes that frame without moving or reparenting this one.
             t.moved->set_anchored_position({5, 5});
             t.plain->add_component<UiRect>().set_size_delta({40, 60});
         }},
        {"the parent's rect gone",
         [](UiFixture& f, Tree& t) {
             // Destroys the parent's rect and not its object, so the moved rect keeps its place in
             // the tree but loses the frame it was anchored in. The frame run afterwards lets the
             // removal land.
             f.scene.destroy(*t.parent);
             f.frame();
         }},
        {"into the safe area, then the insets changed",
         [](UiFixture& f, Tree& t) {
             t.moved->set_in_safe_area(true);
             // Worked out once with the old insets, so the change of insets after it is what has
             // to drop the kept frame.
             t.moved->set_anchored_position({1, 2});
             f.canvas.set_safe_insets({90, 10, 45, 20});
         }},
        {"the parent switched off and on",
         [](UiFixture&, Tree& t) {
             t.parent->object().set_active(false);
             t.parent->object().set_active(true);
         }},
    };
    for (const auto& [what, change] : cases) {
        // Screen size and insets belong to the canvas shared by all the cases, so what an earlier
        // case set is put back first.
        canvas.set_screen_size({1080, 1920});
        canvas.set_safe_insets({0, 0, 0, 0});
        Tree t{};
        t.outer = &rect(root(), "Outer", {800, 1200}, {10, -20});
        t.parent = &rect(t.outer->object(), "Parent", {0, 0});
        t.parent->set_anchors({0, 0}, {1, 0.5f});
        t.other = &rect(root(), "Other", {250, 350}, {-200, 300});
        t.other->set_pivot({0.25f, 0.75f});
        t.plain = &scene.create_object("Plain", &root());
        t.moved = &rect(t.parent->object(), "Moved", {20, 20}, {3, 4});
        t.moved->set_anchors({0, 1}, {0, 1});
        // Repeated moves with nothing else changing, so that a frame is worked out and kept before
        // the change under test.
        for (int i = 0; i < 3; ++i)
            t.moved->set_anchored_position({7.25f * i, -13.5f * i});
        change(*this, t);
        frame();
        // The first move after the change has to work the frame out again, and the next two may
        // reuse it, so both ways are checked. The fresh place is computed after each move because
        // it reads the anchored position just set.
        for (int i = 0; i < 3; ++i) {
            t.moved->set_anchored_position({100.5f + i, -250.25f * i});
            const Vec2 want = fresh_place(*t.moved);
            const Vec3 got = t.moved->transform().local_position();
            EXPECT_EQ(got.x, want.x) << what << " move " << i;
            EXPECT_EQ(got.y, want.y) << what << " move " << i;
        }
        for (Transform* c : root().transform().children())
            scene.destroy(c->object());
        frame();
    }
}

// Setting a rect's frame at once puts it and everything below it where the three setters one
// after another put them, bit for bit: a fresh rect, one with children, one moved directly.
TEST_F(UiLayoutTest, AFrameSetAtOnceIsTheThreeSettersInARow) {
    struct Case {
        const char* what;
        Vec2 min, max, delta, anchored;
        // Marks the case in which the Transform is written directly before the frame is set, which
        // shifts the anchored position the rect reports.
        bool moved_first;
    };
    const std::vector<Case> cases = {
        {"a point anchor", {0.5f, 0.5f}, {0.5f, 0.5f}, {120, 80}, {-33.3f, 71.7f}, false},
        {"stretched", {0, 0.25f}, {1, 0.75f}, {-40, 10}, {5, -5}, false},
        {"moved directly before", {0, 1}, {0, 1}, {64, 32}, {250.5f, -400.25f}, true},
    };
    for (const Case& c : cases) {
        // Both trees stay alive under the root until they have been compared: index 0 is built
        // with the three setters, index 1 with set_frame, and everything else is the same.
        UiRect* built[2];
        for (int way = 0; way < 2; ++way) {
            UiRect& holder = rect(root(), "Holder", {700, 900}, {40, -30});
            UiRect& r = rect(holder.object(), "R", {200, 200}, {10, 20});
            r.set_pivot({0.3f, 0.6f});
            UiRect& kid = rect(r.object(), "Kid", {0, 0});
            // The kid stretches with R and the leaf hangs on the kid's corner, so a wrong size or
            // position of R also shows two levels down.
            kid.set_anchors({0.1f, 0.2f}, {0.9f, 0.4f});
            rect(kid.object(), "Leaf", {12, 12}, {3, -3}).set_anchors({1, 0}, {1, 0});
            if (c.moved_first) r.transform().set_local_position({-17.5f, 9.25f, 0});
            if (way == 0) {
                r.set_anchors(c.min, c.max);
                r.set_size_delta(c.delta);
                r.set_anchored_position(c.anchored);
            } else {
                r.set_frame(c.min, c.max, c.delta, c.anchored);
            }
            built[way] = &holder;
        }
        const auto one = built[0]->object().get_components_in_children<UiRect>(true);
        const auto other = built[1]->object().get_components_in_children<UiRect>(true);
        // The loop below indexes both lists by the same i, so a difference in length has to stop
        // the test here.
        ASSERT_EQ(one.size(), other.size());
        for (std::size_t i = 0; i < one.size(); ++i) {
            const Vec3 a = one[i]->transform().local_position();
            const Vec3 b = other[i]->transform().local_position();
            EXPECT_TRUE(a == b) << c.what << ": " << one[i]->object().name();
            EXPECT_TRUE(one[i]->rect_size() == other[i]->rect_size()) << c.what;
            EXPECT_TRUE(one[i]->anchored_position() == other[i]->anchored_position()) << c.what;
        }
        for (Transform* t : root().transform().children())
            scene.destroy(t->object());
        frame();
    }
}

// A canvas places its own root rect: layout leaves that object where it is while the canvas
// is on it, and places it again once the canvas is gone.
TEST_F(UiLayoutTest, ARectIsLaidOutAsACanvasRootOnlyWhileItHoldsACanvas) {
    UiRect& r = rect(root(), "Inner", {100, 100}, {100, 0});
    EXPECT_FLOAT_EQ(r.transform().local_position().x, 100);
    Canvas& c = r.object().add_component<Canvas>();
    // The rect has a canvas on it now, so the new anchored position must not move the object:
    // local x stays at 100.
    r.set_anchored_position({200, 0});
    EXPECT_FLOAT_EQ(r.transform().local_position().x, 100) << "a canvas root";
    scene.destroy(c);
    // Until the removal has landed the object may still count as a canvas root, so the next setter
    // waits for the frame.
    frame();
    r.set_anchored_position({300, 0});
    EXPECT_FLOAT_EQ(r.transform().local_position().x, 300) << "a rect again";
}

TEST_F(UiLayoutTest, SetSizeGivesThatSizeUnderAnyAnchors) {
    UiRect& panel = rect(root(), "Panel", {300, 300});
    UiRect& point = rect(panel.object(), "Point", {100, 100});
    UiRect& stretched = rect(panel.object(), "Stretched", {0, 0});
    stretched.set_anchors({0.25f, 0}, {0.75f, 1});

    point.set_size({230, 230});
    stretched.set_size({230, 230});

    expect_near(point.rect_size(), {230, 230});
    expect_near(stretched.rect_size(), {230, 230});
    // The anchors span 0.5 * 300 = 150 across and 1 * 300 = 300 down, so a size of 230 x 230
    // leaves size deltas of 80 and -70. The anchors themselves stay as they were.
    expect_near(stretched.size_delta(), {230 - 150, 230 - 300}, "size_delta keeps the anchors");
    // Both stay centred where they were: a hint that grows in place.
    expect_near(point.rect_in_canvas().center(), {540, 960});
    expect_near(stretched.rect_in_canvas().center(), {540, 960});
}

// A subtree switched back on lays out only where something changed while it was off: after
// each kind of change, laying the whole canvas out afresh must move nothing.
TEST_F(UiLayoutTest, ASubtreeSwitchedBackOnStandsWhereAFreshLayoutPutsIt) {
    struct Tree {
        UiRect *holder, *panel, *middle, *leaf, *other;
    };
    using Change = std::function<void(UiFixture&, Tree&)>;
    const std::vector<std::pair<const char*, Change>> cases = {
        {"nothing", [](UiFixture&, Tree&) {}},
        {"the panel resized",
         [](UiFixture&, Tree& t) {
             t.panel->set_size({500, 120});
         }},
        {"a rect inside moved directly",
         [](UiFixture&, Tree& t) {
             t.leaf->transform().set_local_position({13.3f, -7.1f, 0});
         }},
        {"the holder moved to a parent of another size",
         [](UiFixture&, Tree& t) {
             t.holder->transform().set_parent(&t.other->transform(), false);
         }},
        {"the rect in between went away",
         [](UiFixture& f, Tree& t) {
             f.scene.destroy(*t.middle);
             f.frame();
         }},
        {"the screen changed shape",
         [](UiFixture& f, Tree&) {
             f.canvas.set_screen_size({1440, 1920});
         }},
        {"a rect added inside",
         [](UiFixture& f, Tree& t) {
             f.rect(t.leaf->object(), "New", {4, 4}, {1, 1});
         }},
    };
    for (const auto& [what, change] : cases) {
        canvas.set_screen_size({1080, 1920});
        Tree t{};
        t.holder = &rect(root(), "Holder", {600, 400}, {0, 100});
        t.holder->set_anchors({0.25f, 0.5f}, {0.75f, 0.5f});  // as wide as half its parent
        t.other = &rect(root(), "Other", {200, 900}, {-50, -300});
        t.panel = &rect(t.holder->object(), "Panel", {0, 0});
        t.panel->stretch_to_parent();
        t.middle = &rect(t.panel->object(), "Middle", {0, 0});
        t.middle->set_anchors({0.5f, 0}, {1, 0.5f});
        t.leaf = &rect(t.middle->object(), "Leaf", {30, 30}, {-4, 9});
        t.leaf->set_anchors({1, 1}, {1, 1});
        frame();
        // The tree has had a full frame while active, so its layout is settled. The change then
        // falls between switching off and switching on, and nothing lays the panel's subtree out
        // by hand.
        t.panel->object().set_active(false);
        change(*this, t);
        t.panel->object().set_active(true);
        frame();
        expect_fresh_layout_then_clear(what);
    }
}

// A tree built in a build scope wakes with its rects where their setters put them; a rect
// created lays out only where something moved after that. Whatever order the tree was wired
// in, laying it all out afresh once it is awake must move nothing.
TEST_F(UiLayoutTest, ATreeBuiltDormantWakesWhereAFreshLayoutPutsIt) {
    struct Tree {
        // Objects and not rects are kept here, because the middle one may have no rect until the
        // wiring gives it one.
        SceneObject *panel = nullptr, *middle = nullptr, *leaf = nullptr, *other = nullptr;
    };
    using Wiring = std::function<void(UiFixture&, Tree&)>;
    const std::vector<std::pair<const char*, Wiring>> cases = {
        {"as built", [](UiFixture&, Tree&) {}},
        {"the panel resized after its children were placed",
         [](UiFixture&, Tree& t) {
             t.panel->get_component<UiRect>()->set_size({510, 130});
         }},
        {"the rect in between given its rect last",
         [](UiFixture&, Tree& t) {
             t.middle->add_component<UiRect>();  // no setter: only waking lays it out
         }},
        {"a rect moved directly while dormant",
         [](UiFixture&, Tree& t) {
             t.leaf->transform().set_local_position({11.5f, -3.25f, 0});
         }},
        {"the middle moved under another parent",
         [](UiFixture&, Tree& t) {
             t.middle->transform().set_parent(&t.other->transform(), false);
         }},
        {"the screen changed shape while dormant",
         [](UiFixture& f, Tree&) {
             f.canvas.set_screen_size({1440, 1920});
         }},
    };
    for (const auto& [what, wiring] : cases) {
        canvas.set_screen_size({1080, 1920});
        Tree t;
        {
            // The tree stays dormant as long as this scope lives. The wiring has to run inside it,
            // and the closing brace wakes the tree before the frame below.
            Scene::BuildScope build(scene);
            t.other = &rect(root(), "Other", {300, 700}, {-60, -200}).object();
            UiRect& panel = rect(root(), "Panel", {600, 400}, {0, 100});
            panel.set_anchors({0.25f, 0.5f}, {0.75f, 0.5f});
            t.panel = &panel.object();
            t.middle = &scene.create_object("Middle", t.panel);
            // The leaf is anchored while its parent has no rect yet, so its first placement is
            // against a frame of no size. Giving the middle its rect, or waking the tree, has to
            // put that right.
            UiRect& leaf = rect(*t.middle, "Leaf", {40, 30}, {-4, 9});
            leaf.set_anchors({1, 1}, {1, 1});
            t.leaf = &leaf.object();
            // The case is recognised by its text, so this string and the one in the table must
            // stay the same; if they differ, the middle gets one rect here and a second one from
            // its wiring. The std::string makes this a comparison of characters and not of
            // pointers.
            if (std::string(what) != "the rect in between given its rect last")
                t.middle->add_component<UiRect>().set_anchors({0.5f, 0}, {1, 0.5f});
            wiring(*this, t);
        }
        frame();
        expect_fresh_layout_then_clear(what);
    }
}

TEST_F(UiLayoutTest, ACodeMovedRectKeepsItsOffsetFromItsAnchorWhenItsParentChanges) {
    UiRect& panel = rect(root(), "Panel", {400, 200});
    UiRect& figure = rect(panel.object(), "Figure", {20, 20});
    figure.set_anchors({1, 1}, {1, 1});  // anchored to the panel's top-right corner (200, 100)
    figure.transform().set_local_position({50, 60, 0});

    // The anchor point is the panel's corner at (200, 100), so a local position of (50, 60) reads
    // back as an anchored position of (-150, -40). At 800 x 400 the corner is at (400, 200), and
    // the same offset gives (250, 160).
    expect_near(figure.anchored_position(), {-150, -40});
    panel.set_size({800, 400});
    expect_near(figure.transform().local_position(), Vec3{250, 160, 0}, "follows its anchor");
    figure.set_anchored_position({1, 2});
    expect_near(figure.transform().local_position(), Vec3{401, 202, 0}, "a setter still wins");
}

TEST_F(UiLayoutTest, RotationAndScaleShapeTheBoundsAndTheHitArea) {
    UiImage& bar = image(root(), "Bar", {200, 40});
    bar.transform().set_local_euler_angles({0, 0, 90});
    // A quarter turn swaps 200 x 40 into 40 x 200 around the centre (540, 960), so the bounds
    // start at (520, 860).
    expect_rect(bar.rect()->rect_in_canvas(), {540 - 20, 960 - 100, 40, 200}, "rotated");

    // Inside the rotated bar only, then inside the unrotated footprint only.
    EXPECT_TRUE(bar.rect()->contains_canvas_point({540, 960 - 90}));
    // This point is 90 to the right of the centre: inside the unturned half width of 100, but
    // outside the turned one of 20. The point before it, 90 above the centre, is the opposite
    // case, so a test against the unturned rect would fail both.
    EXPECT_FALSE(bar.rect()->contains_canvas_point({540 + 90, 960}));
    EXPECT_EQ(canvas.raycast_canvas({540, 960 - 90}).size(), 1u);
    EXPECT_TRUE(canvas.raycast_canvas({540 + 90, 960}).empty());

    bar.transform().set_local_euler_angles({0, 0, 0});
    bar.transform().set_local_scale({2, 0.5f, 1});
    // Scale (2, 0.5) makes 200 x 40 into 400 x 20. A point 190 to the side is then inside the half
    // width of 200, and one 15 above is outside the half height of 10.
    expect_rect(bar.rect()->rect_in_canvas(), {540 - 200, 960 - 10, 400, 20}, "scaled");
    EXPECT_TRUE(bar.rect()->contains_canvas_point({540 + 190, 960}));
    EXPECT_FALSE(bar.rect()->contains_canvas_point({540, 960 - 15}));
}

// On its camera's plane, a canvas point and the world point behind it meet on the screen,
// after whatever changed the view or the canvas.
TEST(UiCameraPlane, ACanvasPointAndTheWorldBehindItMeetAfterEveryChange) {
    Scene scene;
    FrameLoop loop{scene};
    scene.input.set_screen_size({1080, 1920});
    SceneObject& eye = scene.create_object("Camera");
    Camera& camera = eye.add_component<Camera>();
    Canvas& canvas = Canvas::create(scene, "Canvas", &eye);
    canvas.set_camera_plane(3);
    // The camera the checks look through. The lambdas capture it by reference and point it at the
    // new camera when the canvas changes hands.
    Camera* viewer = &camera;
    using Change = std::function<void()>;
    const std::vector<std::pair<const char*, Change>> cases = {
        {"as made", [] {}},
        {"the view widened", [&] { camera.field_of_view = 80; }},
        {"the screen got taller",
         [&] {
             scene.input.set_screen_size({1080, 2400});
         }},
        {"the plane moved further off", [&] { canvas.set_camera_plane(7.5f); }},
        {"the camera moved",
         [&] {
             eye.transform().set_position({1, 2, -4});
         }},
        // The placement is written only when something it comes from changed: what moves
        // the root by hand, or puts it under another camera, counts as well.
        {"the root moved by hand",
         [&] {
             canvas.transform().set_local_position({0.5f, -1, 2});
             canvas.transform().set_local_scale({1, 1, 1});
         }},
        {"under another camera",
         [&] {
             SceneObject& other = scene.create_object("Other");
             other.transform().set_position({-3, 0, 1});
             Camera& wide = other.add_component<Camera>();
             wide.field_of_view = 100;
             canvas.transform().set_parent(&other.transform(), false);
             viewer = &wide;
         }},
        {"the camera swapped for another on the same object",
         [&] {
             SceneObject& other = viewer->object();
             other.get_component<Camera>()->set_enabled(false);
             scene.destroy(*other.get_component<Camera>());
             // The old camera has to be gone before the new one is added, or the object would hold
             // two; it also gives the canvas a frame in which the object has no working camera.
             loop.step(1.0f / 60);
             Camera& narrow = other.add_component<Camera>();
             narrow.field_of_view = 30;
             viewer = &narrow;
         }},
    };
    // The changes pile up here: nothing is put back between cases, and later entries rely on the
    // camera that earlier ones left in viewer. Re-ordering the table changes what is tested.
    for (const auto& [what, change] : cases) {
        change();
        // The canvas gets one frame to follow the change before it is compared.
        loop.step(1.0f / 60);
        // Top-left corner, top-right corner and centre. The centre alone would not show a wrong
        // size or field of view, because it stays in the middle of the view.
        for (Vec2 p : {Vec2{0, 0}, Vec2{canvas.size().x, 0}, canvas.size() * 0.5f}) {
            const Vec2 local = canvas.canvas_to_local(p);
            const Vec3 world = canvas.transform().transform_point({local.x, local.y, 0});
            const Vec3 seen = viewer->world_to_screen(world);
            const Vec2 want = canvas.canvas_to_screen(p);
            // The tolerance is wider than kEps because the point goes through the world transform
            // and the camera's projection before it is compared in screen pixels.
            EXPECT_NEAR(seen.x, want.x, 0.05f) << what;
            EXPECT_NEAR(seen.y, want.y, 0.05f) << what;
        }
    }
}

TEST_F(UiLayoutTest, PlacementPutsTheCanvasInTheWorldWithoutMovingHits) {
    UiImage& dot = image(root(), "Dot", {100, 100}, {-440, 860});  // top-left corner area
    // World units per canvas point. The dot's centre at local (-440, 860) is then 4.4 units left
    // of and 8.6 above the placement's position, at (-3.4, 10.6, 3).
    const float upp = 0.01f;
    canvas.set_placement({{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, upp});
    expect_near(dot.rect()->world_position(), Vec3{1 - 440 * upp, 2 + 860 * upp, 3});
    expect_near(dot.rect()->world_corners()[1], Vec3{1 - 490 * upp, 2 + 910 * upp, 3},
                "top-left corner");
    expect_rect(dot.rect()->rect_in_canvas(), {50, 50, 100, 100}, "canvas rect unchanged");
    // The press goes through canvas and screen points, which the placement leaves alone, so the
    // same local point still hits the dot.
    press({-440, 860});
    EXPECT_EQ(take(), (Events{"enter Dot", "down Dot"}));

    // Filling a 60-degree view 5 units ahead: the canvas's top edge is on the frustum's top.
    CanvasPlacement view = CanvasPlacement::in_front_of({0, 0, -10}, Quat{}, 60, 5);
    canvas.set_placement_provider([view] { return view; });
    // Half of 60 degrees at a distance of 5 gives 5 * tan(30) = 2.887 up, and the 1080 : 1920
    // shape gives 1.624 across. The viewer at z = -10 looks along +z, so the plane stands at z =
    // -5.
    float half_height = 5 * std::tan(30 * kDegToRad);
    expect_near(root().get_component<UiRect>()->world_corners()[1],
                Vec3{-half_height * 1080 / 1920, half_height, -5}, "fills the view");
}

// ------------------------------------------------------------------ screen and canvas

using UiCanvasTest = UiFixture;

TEST_F(UiCanvasTest, LetterboxedScreenMapsOntoTheCanvasAndBack) {
    scene.input.set_screen_size({1000, 1000});
    // 1000 high at 9:16 is 562.5 wide, and half of what remains, (1000 - 562.5) / 2 = 218.75, is
    // the left margin.
    canvas.set_screen_viewport(218.75f, 0, 562.5f, 1000);  // a 9:16 band in a square window
    EXPECT_NEAR(canvas.screen_scale(), 562.5f / 1080, 1e-6f);
    expect_near(canvas.canvas_to_screen(Vec2{0, 0}), {218.75f, 0});
    expect_near(canvas.canvas_to_screen(Vec2{1080, 1920}), {781.25f, 1000});
    expect_near(canvas.screen_to_canvas_local({500, 500}), {0, 0}, "screen centre");

    const Vec2 points[] = {{0, 0}, {540, 960}, {100, 1800}, {1080, 1920}, {333, 77}};
    for (Vec2 p : points)
        expect_near(canvas.screen_to_canvas(canvas.canvas_to_screen(p)), p, "round trip");

    // A click on a dot's canvas point lands on that dot, and the event says where.
    UiImage& dot = image(root(), "Dot", {100, 100}, canvas.canvas_to_local({200, 1500}));
    Vec2 seen{};
    dot.on_pointer_down = [&](const PointerEvent& e) { seen = e.canvas_position; };
    scene.input.pointer_down_at(canvas.canvas_to_screen(Vec2{210, 1490}));
    frame();
    expect_near(seen, {210, 1490}, "canvas position of the click");
    // The dot's top left is canvas (150, 1450). Each value is scaled by 562.5 / 1080, and x also
    // gets the 218.75 margin; y gets none because the band fills the full height.
    expect_rect(canvas.canvas_to_screen(dot.rect()->rect_in_canvas()),
                {218.75f + 150 * 562.5f / 1080, 1450 * 562.5f / 1080, 100 * 562.5f / 1080,
                 100 * 562.5f / 1080},
                "dot on screen");
}

TEST_F(UiCanvasTest, ViewportDefaultsToTheScreenAndAWrongShapeIsFittedCentred) {
    scene.input.set_screen_size({540, 960});
    canvas.fit_screen();
    expect_rect(canvas.canvas_on_screen(), {0, 0, 540, 960}, "whole screen");
    expect_near(canvas.size(), {1080, 1920});
    // The canvas height stays 1920 and the width follows the shape of the viewport: 1920 * 600 /
    // 960 = 1200.
    canvas.set_screen_viewport(0, 0, 600, 960);  // wider than 9:16: the canvas grows wider
    expect_rect(canvas.canvas_on_screen(), {0, 0, 600, 960}, "filled");
    expect_near(canvas.size(), {1200, 1920});
    expect_near(root().get_component<UiRect>()->rect_size(), {1200, 1920}, "root rect");
    // At 3:4, a height of 960 allows a width of 720, and centring leaves (2000 - 720) / 2 = 640 on
    // each side. The canvas stops at 1920 * 3 / 4 = 1440 points wide.
    canvas.set_screen_viewport(0, 0, 2000, 960);  // wider than 3:4: 3:4, centred across
    expect_rect(canvas.canvas_on_screen(), {640, 0, 720, 960}, "fitted");
    expect_near(canvas.size(), {1440, 1920});
    expect_near(canvas.screen_to_canvas({640, 960}), {0, 1920});
}

// ------------------------------------------------------------------ pointer events

using UiEventTest = UiFixture;

TEST_F(UiEventTest, EnterAndExitFollowTheTopmostImageAndItsAncestors) {
    UiImage& panel = image(root(), "Panel", {600, 400});
    // A covers x from -200 to 0 and the B below covers -50 to 150, so they share -50 to 0. The
    // test points at -170 and -20 fall on A alone and on both.
    image(panel.object(), "A", {200, 200}, {-100, 0});
    image(panel.object(), "B", {200, 200}, {50, 0});  // later sibling: over A where they overlap
    const Vec2 only_a{-170, 0}, overlap{-20, 0}, only_panel{250, 150}, outside{0, 500};

    move(only_a);
    EXPECT_EQ(take(), (Events{"enter Panel", "enter A"})) << "outermost first";
    // Only the difference between the old and new hover chains is reported. The panel is an
    // ancestor in both, so it hears neither an exit nor a second enter.
    move(overlap);
    EXPECT_EQ(take(), (Events{"exit A", "enter B"})) << "B is on top; Panel stays hovered";
    move(overlap + Vec2{5, 5});
    EXPECT_EQ(take(), Events{}) << "no repeated enter while inside";
    move(only_a);
    EXPECT_EQ(take(), (Events{"exit B", "enter A"})) << "re-enter after leaving";
    move(only_panel);
    EXPECT_EQ(take(), (Events{"exit A"}));
    move(outside);
    EXPECT_EQ(take(), (Events{"exit Panel"}));
    EXPECT_FALSE(events.is_pointer_over_ui(0));
}

TEST_F(UiEventTest, AFingerThatJumpsOverADotInOneFrameNeverEntersIt) {
    image(root(), "Dot_1", {150, 150}, {-300, 0});
    image(root(), "Dot_2", {150, 150}, {0, 0});
    image(root(), "Dot_3", {150, 150}, {300, 0});

    press({-300, 0});
    // Two frames mean two hit tests, at x = -300 and x = 300. Nothing is tested on the line
    // between them, so a path from one dot to another has to be sampled finely enough by the
    // caller.
    move({300, 0});  // the finger crossed Dot_2 between two frames
    EXPECT_EQ(take(), (Events{"enter Dot_1", "down Dot_1", "exit Dot_1", "enter Dot_3"}));

    // Steps of 50 against dots 150 wide, so each dot gets at least one frame with the pointer on
    // it; x = 50, 0 and -50 all fall on the middle one.
    for (float x = 300; x >= -300; x -= 50)
        move({x, 0});  // slowly back: every dot on the way is entered
    EXPECT_EQ(take(), (Events{"exit Dot_3", "enter Dot_2", "exit Dot_2", "enter Dot_1"}));
}

TEST_F(UiEventTest, ATouchEntersBeforeItsDownAndExitsWhenItLifts) {
    // Without mouse hover the primary pointer hovers just while it is down, which is why the plain
    // move further below must log nothing.
    events.mouse_hover = false;  // the primary pointer is a finger here
    image(root(), "Dot", {150, 150});
    struct Finger {
        const char* what;
        int id;
    };
    // The same script runs for both ids: id 0 arrives as Pointer events and any other id as Touch
    // events. A press of either has to behave the same and carry its own id.
    for (Finger f : {Finger{"primary finger", 0}, Finger{"second finger", 1}}) {
        int ids_seen = -1;
        // Installed again on each pass because it writes to that pass's own ids_seen. It replaces
        // the handler from track(), so it has to log the down itself.
        root().find("Dot")->get_component<UiImage>()->on_pointer_down = [&](const PointerEvent& e) {
            got.push_back("down Dot");
            ids_seen = e.pointer_id;
        };
        auto push = [&](InputEvent::Kind primary, InputEvent::Kind touch, Vec2 local) {
            scene.input.push({f.id == 0 ? primary : touch, f.id, screen(local), {}});
            frame();
        };
        using K = InputEvent::Kind;
        push(K::PointerMove, K::TouchMove, {0, 0});
        EXPECT_EQ(take(), Events{}) << f.what << ": a finger in the air hovers nothing";
        push(K::PointerDown, K::TouchDown, {0, 0});
        EXPECT_EQ(take(), (Events{"enter Dot", "down Dot"})) << f.what;
        EXPECT_EQ(ids_seen, f.id) << f.what;
        push(K::PointerUp, K::TouchUp, {10, 0});
        // The finger lifts 10 points away but still on the dot, so the click counts. The exit
        // comes last, after up and click, because lifting ends the hover.
        EXPECT_EQ(take(), (Events{"up Dot", "click Dot", "exit Dot"})) << f.what;
        push(K::PointerDown, K::TouchDown, {0, 0});
        EXPECT_EQ(take(), (Events{"enter Dot", "down Dot"})) << f.what << ": pressed again";
        push(K::PointerUp, K::TouchUp, {0, 0});
        take();
    }
}

TEST_F(UiEventTest, DownBubblesToTheNearestHandlerAndUpAndClickFollowThePress) {
    UiImage& button = image(root(), "Button", {400, 200});
    UiImage& label = image(button.object(), "Label", {100, 100});
    image(root(), "Other", {100, 100}, {0, -400});
    // The label stays the topmost hit and still logs enter and exit; it merely has nobody to hear
    // the press, which then goes up to the button.
    label.on_pointer_down = nullptr;
    label.on_pointer_up = nullptr;
    label.on_pointer_click = nullptr;
    int drags = 0;
    button.on_drag = [&](const PointerEvent&) { ++drags; };

    press({0, 0});
    EXPECT_EQ(take(), (Events{"enter Button", "enter Label", "down Button"}));
    // Each of the two moves runs one frame and so gives one drag. The label has no drag handler,
    // and the event climbs from it to the button as the down did.
    move({20, 0});
    move({30, 0});
    EXPECT_EQ(drags, 2) << "drag bubbles from the pressed label to the button";
    release({30, 0});
    EXPECT_EQ(take(), (Events{"up Button", "click Button"}));

    label.on_pointer_down = [&](const PointerEvent&) { got.push_back("down Label"); };
    press({0, 0});
    EXPECT_EQ(take(), (Events{"down Label"})) << "the label's own handler wins";
    // Released elsewhere: the pressed graphic hears the up, nobody gets a click.
    move({0, -400});
    // The label took the down, but it has no up handler, so the up climbs to the button even
    // though the pointer is over Other by now. The click is dropped because the release is not on
    // what was pressed.
    release({0, -400});
    EXPECT_EQ(take(), (Events{"exit Label", "exit Button", "enter Other", "up Button"}));
}

struct CoverCase {
    const char* what;
    // A plain function pointer, so the table's lambdas cannot capture anything; they get what they
    // change as arguments.
    void (*setup)(UiImage& cover, UiGroup& group);
    const char* receiver;  // who hears the press, "" nobody
};

TEST_F(UiEventTest, WhatCatchesThePointerUnderACover) {
    const CoverCase cases[] = {
        {"a plain cover catches it", [](UiImage&, UiGroup&) {}, "Cover"},
        {"inactive cover", [](UiImage& c, UiGroup&) { c.object().set_active(false); }, "Dot"},
        {"disabled cover image", [](UiImage& c, UiGroup&) { c.set_enabled(false); }, "Dot"},
        {"cover not a raycast target", [](UiImage& c, UiGroup&) { c.set_raycast_target(false); },
         "Dot"},
        {"group lets rays through", [](UiImage&, UiGroup& g) { g.set_blocks_raycasts(false); },
         "Dot"},
        {"disabled group is ignored",
         [](UiImage&, UiGroup& g) {
             g.set_blocks_raycasts(false);
             g.set_enabled(false);
         },
         "Cover"},
        {"non-interactable group blocks but stays silent",
         [](UiImage&, UiGroup& g) { g.interactable = false; }, ""},
    };
    for (const CoverCase& c : cases) {
        UiImage& dot = image(root(), "Dot", {150, 150});
        // As large as the canvas but without a graphic, so it catches nothing itself. It is there
        // to carry the group above the cover.
        UiRect& holder = rect(root(), "Holder", {1080, 1920});
        UiGroup& group = holder.object().add_component<UiGroup>();
        UiImage& cover = image(holder.object(), "Cover", {300, 300});
        // Hover handlers are silenced so that the log holds only down, up and click, whichever
        // image is entered.
        cover.on_pointer_enter = cover.on_pointer_exit = nullptr;
        dot.on_pointer_enter = dot.on_pointer_exit = nullptr;
        c.setup(cover, group);

        press({0, 0});
        release({0, 0});
        Events want;
        // An empty receiver leaves the wanted list empty. That also proves that the dot under a
        // silent cover does not get the press instead.
        if (*c.receiver)
            want = {std::string("down ") + c.receiver, std::string("up ") + c.receiver,
                    std::string("click ") + c.receiver};
        EXPECT_EQ(take(), want) << c.what;

        scene.destroy(dot.object());
        scene.destroy(holder.object());
        // Takes the pointer away from the middle and runs the frame in which both removals land;
        // the take() after it drops whatever that logged.
        move({0, 500});
        take();
    }
}

TEST_F(UiEventTest, HandlersThatDeactivateOrDestroyMidDispatchAreSafe) {
    UiImage& panel = image(root(), "Panel", {600, 600});
    UiImage& dot = image(panel.object(), "Dot", {150, 150});
    UiImage& next = image(root(), "Next", {150, 150}, {0, 500});

    // The outer enter hides the inner object before its own enter would run.
    panel.on_pointer_enter = [&](const PointerEvent&) {
        got.push_back("enter Panel");
        dot.object().set_active(false);
    };
    move({0, 0});
    EXPECT_EQ(take(), (Events{"enter Panel"}));
    move({0, 10});
    EXPECT_EQ(take(), Events{}) << "the hidden dot is not hit, nothing repeats";

    // A down handler that deactivates its own object; the release finds it gone.
    dot.object().set_active(true);
    panel.on_pointer_enter = nullptr;
    // Still on the panel but off the dot, so that the press below enters the dot anew.
    move({200, 200});
    dot.on_pointer_down = [&](const PointerEvent&) {
        got.push_back("down Dot");
        dot.object().set_active(false);
    };
    press({0, 0});
    // The pressed object is inactive by now. It gets no up, click or exit, and the panel, which
    // has handlers of its own, does not get them in its place.
    release({0, 0});
    EXPECT_EQ(take(), (Events{"enter Dot", "down Dot"}));

    // An exit handler that destroys its object while the pointer moves on.
    next.on_pointer_exit = [&](const PointerEvent&) {
        got.push_back("exit Next");
        scene.destroy(next.object());
        // Stays the last statement: the assignment may destroy the function object that holds the
        // captures, so nothing captured may be read after it.
        next.on_pointer_exit = nullptr;  // replacing itself while running is safe too
    };
    move({0, 500});
    move({0, -500});
    frame();
    EXPECT_EQ(take(), (Events{"exit Panel", "enter Next", "exit Next"}));
    EXPECT_EQ(root().find("Next"), nullptr);
}

// The event system keeps its canvases and the rects that catch the pointer between frames:
// every kind of change to the tree or its layout made while a pointer rests on it must reach
// the next frame's hit.
TEST_F(UiEventTest, TheHitFollowsEveryChangeToTheTreeBetweenFrames) {
    struct Change {
        const char* what;
        std::function<void(UiFixture&, UiImage& under, UiImage& over)> change;
        // The name is compared with the front of the hovered list, which is the topmost hit and
        // not one of its ancestors.
        const char* hovered;  // what the pointer hovers after the change
    };
    const Change cases[] = {
        {"nothing changed", [](UiFixture&, UiImage&, UiImage&) {}, "Over"},
        {"re-ordered below",
         [](UiFixture&, UiImage&, UiImage& o) { o.transform().set_as_first_sibling(); }, "Under"},
        {"moved under a hidden parent",
         [](UiFixture& f, UiImage&, UiImage& o) {
             UiRect& hidden = f.rect(f.root(), "Hidden", {10, 10});
             hidden.object().set_active(false);
             o.transform().set_parent(&hidden.transform());
         },
         "Under"},
        {"image switched off", [](UiFixture&, UiImage&, UiImage& o) { o.set_enabled(false); },
         "Under"},
        {"image removed",
         [](UiFixture& f, UiImage&, UiImage& o) {
             f.scene.destroy(o);
             f.frame();  // removal lands at the end of the frame
         },
         "Under"},
        {"a new image on top",
         [](UiFixture& f, UiImage&, UiImage&) {
             f.image(f.root(), "Newest", {100, 100});
         },
         "Newest"},
        {"a canvas brought up",
         [](UiFixture& f, UiImage&, UiImage&) {
             Canvas& top = Canvas::create(f.scene, "Top");
             // The canvas starts below the main one and has a frame in that order. Its sort order
             // is then written directly, so the new order must be noticed when the next frame
             // looks for a hit.
             top.sort_order = -1;
             f.image(top.object(), "OnTop", {100, 100});
             f.frame();
             top.sort_order = 1;
         },
         "OnTop"},
        // Layout: the over image (300 x 300 at the centre) leaves the pointer at (1, 0).
        {"moved away",
         [](UiFixture&, UiImage&, UiImage& o) {
             o.rect()->set_anchored_position({400, 0});
         },
         "Under"},
        {"Transform moved directly",
         [](UiFixture&, UiImage&, UiImage& o) {
             o.transform().set_local_position({0, 400, 0});
         },
         "Under"},
        {"shrunk",
         [](UiFixture&, UiImage&, UiImage& o) {
             // Covers only -0.5 to 0.5 around the centre, and the pointer comes to x = 1.
             o.rect()->set_size({1, 1});
         },
         "Under"},
        {"scaled down",
         [](UiFixture&, UiImage&, UiImage& o) {
             o.transform().set_local_scale({0.001f, 1, 1});
         },
         "Under"},
        {"turned about a corner",
         [](UiFixture&, UiImage&, UiImage& o) {
             // With its pivot in the bottom-left corner the image spreads right and up from the
             // centre; the half turn swings it to the left and down, away from x = 1.
             o.rect()->set_pivot({0, 0});
             o.transform().set_local_euler_angles({0, 0, 180});
         },
         "Under"},
        {"pivot moved",
         [](UiFixture&, UiImage&, UiImage& o) {
             o.rect()->set_pivot({1, 1});
         },
         "Under"},
        {"its parent moved",
         [](UiFixture& f, UiImage&, UiImage& o) {
             UiRect& holder = f.rect(f.root(), "Holder", {10, 10});
             o.transform().set_parent(&holder.transform(), false);
             // An extra hit test with the new parent already in place, so that what is kept is up
             // to date and only the change after it can make it stale. Other cases use a move to x
             // = 2 in the same way.
             f.move({2, 0});
             holder.transform().set_local_position({0, -500, 0});
         },
         "Under"},
        {"its parent given a rect it stretches over",
         [](UiFixture& f, UiImage&, UiImage& o) {
             SceneObject& holder = f.scene.create_object("Holder", &f.root());
             o.transform().set_parent(&holder.transform(), false);
             o.rect()->set_anchors({0, 0}, {1, 1});
             o.rect()->set_size_delta({-50, -50});  // nothing in a parent of no size
             f.move({2, 0});
             holder.add_component<UiRect>();  // 100 x 100: the image grows to 50 x 50
         },
         "Over"},
        {"no longer a raycast target",
         [](UiFixture&, UiImage&, UiImage& o) { o.set_raycast_target(false); }, "Under"},
        {"a group lets the pointer through",
         [](UiFixture& f, UiImage&, UiImage& o) {
             UiGroup& g = o.object().add_component<UiGroup>();
             f.move({2, 0});
             g.set_blocks_raycasts(false);
         },
         "Under"},
        {"the screen changed shape under it",
         [](UiFixture& f, UiImage&, UiImage& o) {
             o.rect()->set_anchors({1, 0.5f}, {1, 0.5f});
             // The right edge is 540 from the centre, so the image still stands in the middle. On
             // the 1440 wide canvas the edge is at 720, the image's centre at 180 and its left
             // side at 30, past the pointer at x = 1.
             o.rect()->set_anchored_position({-540, 0});
             f.move({2, 0});
             f.canvas.set_screen_size({1440, 1920});  // a wider canvas: its right edge moves
         },
         "Under"},
        {"moved as something beside it went away",
         [](UiFixture& f, UiImage&, UiImage& o) {
             UiImage& side = f.image(f.root(), "Side", {50, 50}, {400, 400});
             f.move({2, 0});
             side.object().set_active(false);
             o.rect()->set_anchored_position({400, 0});
         },
         "Under"},
        {"a group above another canvas switched on",
         [](UiFixture& f, UiImage&, UiImage&) {
             SceneObject& above = f.scene.create_object("Above");
             UiGroup& group = above.add_component<UiGroup>();
             group.set_blocks_raycasts(false);
             // The group starts switched off, so its setting has no effect and OnTop catches the
             // first hit. It belongs to no canvas of its own, yet switching it on has to reach the
             // canvas below it.
             group.set_enabled(false);
             Canvas& top = Canvas::create(f.scene, "Top", &above);
             top.sort_order = 1;
             f.image(top.object(), "OnTop", {100, 100});
             f.move({2, 0});
             group.set_enabled(true);  // now lets the pointer through to the canvas below
         },
         "Over"},
        {"a group on the panel holding it lets the pointer through",
         [](UiFixture& f, UiImage&, UiImage& o) {
             UiRect& panel = f.rect(f.root(), "Panel", {10, 10});
             UiGroup& g = panel.object().add_component<UiGroup>();
             o.transform().set_parent(&panel.transform(), false);
             f.image(f.root(), "Beside", {50, 50}, {400, 400});
             f.move({2, 0});
             g.set_blocks_raycasts(false);
         },
         "Under"},
        {"a group above another canvas stops letting the pointer through",
         [](UiFixture& f, UiImage&, UiImage&) {
             SceneObject& above = f.scene.create_object("Above");
             UiGroup& group = above.add_component<UiGroup>();
             group.set_blocks_raycasts(false);
             Canvas& top = Canvas::create(f.scene, "Top", &above);
             top.sort_order = 1;
             f.image(top.object(), "OnTop", {100, 100});
             f.move({2, 0});
             group.set_blocks_raycasts(true);
         },
         "OnTop"},
        {"no longer a raycast target, and then one again",
         [](UiFixture& f, UiImage&, UiImage& o) {
             o.set_raycast_target(false);
             f.move({2, 0});
             o.set_raycast_target(true);
         },
         "Over"},
        {"moved away and back between two hits",
         [](UiFixture& f, UiImage&, UiImage& o) {
             o.rect()->set_anchored_position({400, 0});
             f.move({2, 0});
             o.rect()->set_anchored_position({0, 0});
         },
         "Over"},
    };
    for (const Change& c : cases) {
        canvas.set_screen_size({1080, 1920});
        UiImage& under = image(root(), "Under", {300, 300});
        UiImage& over = image(root(), "Over", {300, 300});
        // Rests the pointer on the images for a frame, so there is a kept hit list before the
        // change. The events this logs are thrown away.
        move({0, 0});
        take();
        c.change(*this, under, over);
        move({1, 0});
        std::vector<std::string> names;
        for (SceneObject* o : events.hovered(0))
            names.push_back(o->name());
        // Stops here when nothing was hit, because front() on an empty list is undefined.
        ASSERT_FALSE(names.empty()) << c.what;
        EXPECT_EQ(names.front(), c.hovered) << c.what;

        // Some cases add root objects of their own, such as a second canvas. They have to go too,
        // or they would catch the pointer in the cases that follow.
        for (SceneObject* r : scene.roots())
            if (r != &root()) scene.destroy(*r);
        for (Transform* t : root().transform().children())
            scene.destroy(t->object());
        move({0, 800});
        take();
    }
}

// What catches the pointer, worked out afresh from the tree: every graphic in draw order,
// topmost first, that is a raycast target under groups that all block and holds the point.
std::vector<UiGraphic*> fresh_raycast(const Canvas& canvas, Vec2 point) {
    std::vector<UiGraphic*> out;
    const std::vector<UiGraphic*> all = canvas.graphics_in_draw_order();
    // Draw order puts the topmost graphic last, so walking it backwards gives the topmost first,
    // the order raycast_canvas answers in.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        UiGraphic* g = *it;
        // The cheap checks come first, and the rect is tested for null before it is asked about
        // the point.
        if (g->raycast_target() && g->rect() && groups_block_raycasts(g->object()) &&
            g->rect()->contains_canvas_point(point))
            out.push_back(g);
    }
    return out;
}

// The canvas keeps what catches the pointer between hit tests and places rects again only
// when a test reaches them: after every run of random changes, of every kind that reaches
// the list by a different path, its answers are those of a fresh walk.
TEST_F(UiEventTest, AKeptHitListAnswersAsAFreshWalkThroughRandomChanges) {
    std::mt19937 rng(7);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Gives -range to range in 2001 even steps: coord(400) reaches from -400 to 400.
    auto coord = [&](float range) { return static_cast<float>(pick(2001) - 1000) * range / 1000; };
    std::vector<SceneObject*> panels, images;
    int made = 0;
    auto add_image = [&](SceneObject& parent) {
        UiRect& r =
            rect(parent, "Image" + std::to_string(made++), {200, 150}, {coord(400), coord(600)});
        r.object().add_component<UiImage>();
        images.push_back(&r.object());
    };
    for (int p = 0; p < 4; ++p) {
        UiRect& panel = rect(root(), "Panel" + std::to_string(p), {900, 1400});
        panels.push_back(&panel.object());
        for (int i = 0; i < 4; ++i)
            add_image(panel.object());
    }
    // With 4 panels of 4 images this makes 17. The nested one also covers images that lose or move
    // their parent image.
    add_image(*images[1]);  // an image inside an image
    // Objects that hold nothing that catches the pointer come, go and move too (a pointer
    // marker, a trail): the rects around them must still be found where they are.
    std::vector<SceneObject*> markers;
    auto add_marker = [&](SceneObject& parent) {
        UiRect& r =
            rect(parent, "Marker" + std::to_string(made++), {50, 50}, {coord(400), coord(600)});
        // Half of the markers carry an image that is no raycast target, and half carry a rect
        // inside. The first kind is a graphic that must not show up in an answer.
        if (pick(2)) r.object().add_component<UiImage>().set_raycast_target(false);
        if (pick(2)) rect(r.object(), "Inner" + std::to_string(made++), {20, 20});
        markers.push_back(&r.object());
    };
    const std::vector<std::function<void()>> changes = {
        [&] {
            images[pick(images.size())]->get_component<UiRect>()->set_anchored_position(
                {coord(400), coord(600)});
        },
        [&] {
            // The x scale runs from -1 to 2, so images are also mirrored and squeezed to almost
            // nothing.
            images[pick(images.size())]->transform().set_local_scale(
                {0.5f + coord(1.5f), 1 + coord(0.5f), 1});
        },
        [&] {
            panels[pick(panels.size())]->transform().set_local_euler_angles({0, 0, coord(90)});
        },
        [&] {
            images[pick(images.size())]->get_component<UiRect>()->set_size(
                {100 + coord(100), 100 + coord(100)});
        },
        [&] {
            panels[pick(panels.size())]->get_component<UiRect>()->set_pivot(
                {0.5f + coord(0.5f), 0.5f + coord(0.5f)});
        },
        [&] {
            images[pick(images.size())]->get_component<UiRect>()->set_anchors(
                {0, 0}, {0.2f + coord(0.2f), 0.3f});
        },
        [&] {
            SceneObject& o = *(pick(2) ? images[pick(images.size())] : panels[pick(panels.size())]);
            o.set_active(pick(4) != 0);  // on more often than off: most points hit
        },
        [&] {
            UiImage& g = *images[pick(images.size())]->get_component<UiImage>();
            g.set_enabled(pick(4) != 0);
        },
        [&] {
            UiImage& g = *images[pick(images.size())]->get_component<UiImage>();
            g.set_raycast_target(pick(4) != 0);
        },
        [&] {
            SceneObject& o = *panels[pick(panels.size())];
            UiGroup* g = o.get_component<UiGroup>();
            if (!g) g = &o.add_component<UiGroup>();
            g->set_blocks_raycasts(pick(4) != 0);
        },
        [&] {
            SceneObject& o = *images[pick(images.size())];
            if (UiGroup* g = o.get_component<UiGroup>())
                g->set_enabled(!g->enabled());
            else
                o.add_component<UiGroup>().set_blocks_raycasts(false);
        },
        [&] {
            SceneObject& o = *images[pick(images.size())];
            SceneObject& to =
                *(pick(3) ? panels[pick(panels.size())] : images[pick(images.size())]);
            if (&to != &o && !to.transform().is_child_of(o.transform()))
                o.transform().set_parent(&to.transform(), pick(2) == 0);
        },
        [&] { images[pick(images.size())]->transform().set_as_first_sibling(); },
        [&] { panels[pick(panels.size())]->transform().set_as_last_sibling(); },
        [&] { add_image(*panels[pick(panels.size())]); },
        [&] {
            // Keeps enough images for points to hit, and the list can never become empty for the
            // picks in the other changes. Panels are not destroyed at all, so their list needs no
            // such check.
            if (images.size() < 8) return;
            const std::size_t i = static_cast<std::size_t>(pick(images.size()));
            SceneObject* gone = images[i];
            // Its children go with it.
            std::erase_if(images, [&](SceneObject* o) {
                return o == gone || o->transform().is_child_of(gone->transform());
            });
            scene.destroy(*gone);
            // Markers below it go too.
            std::erase_if(markers, [&](SceneObject* o) {
                return o->transform().is_child_of(gone->transform());
            });
            frame();
        },
        [&] {
            SceneObject& to =
                *(pick(2) ? panels[pick(panels.size())] : images[pick(images.size())]);
            add_marker(pick(4) ? to : root());
        },
        [&] {
            if (markers.empty()) return;
            const std::size_t i = static_cast<std::size_t>(pick(markers.size()));
            scene.destroy(*markers[i]);
            markers.erase(markers.begin() + static_cast<long>(i));
            // Half of the time the comparison comes before any frame, while the removal may still
            // be pending.
            if (pick(2)) frame();
        },
        [&] {
            if (markers.empty()) return;
            markers[pick(markers.size())]->get_component<UiRect>()->set_anchored_position(
                {coord(400), coord(600)});
        },
    };
    int compared = 0;
    for (int step = 0; step < 1500; ++step) {
        for (int n = pick(3) + 1; n > 0; --n)
            changes[static_cast<std::size_t>(pick(static_cast<int>(changes.size())))]();
        if (pick(4) == 0) frame();
        for (int q = 0; q < 4; ++q) {
            // Points fall between 90 and 990 across and 260 and 1660 down, all within the 1080 x
            // 1920 canvas and mostly over the panels' area.
            const Vec2 point{540 + coord(450), 960 + coord(700)};
            const std::vector<UiGraphic*> want = fresh_raycast(canvas, point);
            // The first answer stops at the topmost hit, leaving the rects below unplaced
            // for the next.
            if (pick(2)) {
                UiGraphic* top = canvas.raycast_top(canvas.canvas_to_screen(point));
                ASSERT_EQ(top, want.empty() ? nullptr : want.front()) << "step " << step;
            } else {
                ASSERT_EQ(canvas.raycast_canvas(point), want) << "step " << step;
            }
            // Counts the questions that had something to hit. With 1500 steps of 4 questions there
            // are 6000, and the check at the end fails if nearly all of them compared empty with
            // empty.
            compared += !want.empty();
        }
    }
    EXPECT_GT(compared, 150) << "too few points fell on something to tell";
}

// Rects going away with their objects shift the ones after them in the kept list: a move of
// a later rect, under another panel, must still reach that rect.
TEST_F(UiEventTest, AKeptHitListFollowsAMoveAfterARectBeforeItWentAway) {
    UiRect& panel = rect(root(), "Panel", {900, 1400});
    image(panel.object(), "A", {100, 100}, {-300, 0});
    UiImage& b = image(panel.object(), "B", {100, 100}, {0, 0});  // the last of its panel
    UiRect& next = rect(root(), "Next", {900, 1400});
    UiImage& c = image(next.object(), "C", {100, 100}, {300, 0});
    rect(root(), "Marker", {10, 10}).set_anchored_position({0, -600});
    // Asks for the hit directly and not through a pointer move, so no frame runs except the one
    // that lets B go.
    auto top = [&](Vec2 at) {
        UiGraphic* g = UiEventSystem::raycast_top(scene, screen(at));
        return g ? g->object().name() : std::string();
    };
    ASSERT_EQ(top({300, 0}), "C");
    scene.destroy(b.object());
    frame();
    EXPECT_EQ(top({0, 0}), "");
    // C stood after B in draw order and hangs under another panel. Its direct move must change the
    // entry for C itself: found at the new place, and no longer at the old one.
    c.transform().set_local_position({0, 300, 0});
    EXPECT_EQ(top({0, 300}), "C");
    EXPECT_EQ(top({300, 0}), "");
}

TEST_F(UiEventTest, HigherSortOrderCanvasIsOnTop) {
    Canvas& overlay = Canvas::create(scene, "Overlay");
    image(overlay.object(), "Pause", {200, 200});
    image(root(), "Dot", {200, 200});
    EXPECT_EQ(UiEventSystem::raycast_top(scene, screen({0, 0}))->object().name(), "Pause")
        << "later in scene order";
    // Both canvases start with the same order, so scene order decides and the later one wins. At
    // -1 the overlay goes below the main canvas, although it still comes later in the scene.
    overlay.sort_order = -1;
    EXPECT_EQ(UiEventSystem::raycast_top(scene, screen({0, 0}))->object().name(), "Dot");
}

TEST_F(UiEventTest, CanvasesOfOneSortOrderStackInSceneOrderAsTheTreeChanges) {
    // Each canvas holds an image over the same point: the canvas last in a depth-first walk
    // of the scene is on top, an ancestor below its descendants.
    Canvas& a = Canvas::create(scene, "A");
    Canvas& b = Canvas::create(scene, "B");
    Canvas& inner = Canvas::create(scene, "Inner", &a.object());
    // The main canvas gets no image, so its own place among the roots does not affect the answers.
    for (Canvas* c : {&a, &b, &inner})
        image(c->object(), c->object().name() + "Image", {200, 200});
    auto top = [&] {
        move({0, 0});
        const std::vector<SceneObject*> hovered = events.hovered(0);
        return hovered.empty() ? std::string() : hovered.front()->name();
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* top;
    };
    // The steps build on one another. With the main canvas left out, the walks are A, Inner, B;
    // then B, A, Inner; then A, Inner, B; then A, B, Inner once Inner is the last root; then A,
    // Inner, B with B inside Inner. Switching Inner off takes B with it and leaves A, and the last
    // step leaves Inner and B.
    const Step steps[] = {
        {"as made", [] {}, "BImage"},
        {"the last root moved first", [&] { b.transform().set_as_first_sibling(); }, "InnerImage"},
        {"the nested canvas's parent moved first", [&] { a.transform().set_as_first_sibling(); },
         "BImage"},
        {"the nested canvas made a root", [&] { inner.transform().set_parent(nullptr); },
         "InnerImage"},
        {"a canvas under the one after it", [&] { b.transform().set_parent(&inner.transform()); },
         "BImage"},
        {"its new parent switched off", [&] { inner.object().set_active(false); }, "AImage"},
        {"it back on, the first canvas off",
         [&] {
             inner.object().set_active(true);
             // Switches off only the canvas component of A. Inner has been a root since an earlier
             // step, so it and the B inside it are not affected.
             a.set_enabled(false);
         },
         "BImage"},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(top(), step.top) << step.what;
    }
}

// ------------------------------------------------------------------ groups and gradients

TEST_F(UiFixture, EffectiveAlphaMultipliesEnabledGroupsUpTheHierarchy) {
    UiRect& outer = rect(root(), "Outer", {100, 100});
    UiRect& inner = rect(outer.object(), "Inner", {100, 100});
    UiImage& img = image(inner.object(), "Image", {10, 10});
    img.color = {1, 0, 0, 0.5f};
    outer.object().add_component<UiGroup>().set_alpha(0.4f);
    UiGroup& g = inner.object().add_component<UiGroup>();
    g.set_alpha(0.5f);
    // The groups give 0.4 * 0.5 = 0.2 without the image's own alpha; effective_color multiplies
    // that by the image's 0.5 and gets 0.1. With the inner group switched off, only the outer 0.4
    // is left.
    EXPECT_NEAR(effective_alpha(img.object()), 0.2f, 1e-6f);
    EXPECT_NEAR(effective_color(img).a, 0.1f, 1e-6f);
    g.set_enabled(false);
    EXPECT_NEAR(effective_alpha(img.object()), 0.4f, 1e-6f);
}

TEST(UiGradientTest, EvaluatesBetweenStopsInPositionOrder) {
    Scene scene;
    UiGradient& grad = scene.create_object("G").add_component<UiGradient>();
    grad.stops = {{1, {0, 0, 1, 1}}, {0, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 1}}};  // out of order
    // Positions outside the stops take the colour of the nearest end: -1 gives the stop at 0, and
    // 2 gives the stop at 1.
    EXPECT_EQ(grad.evaluate(-1), (Color{1, 0, 0, 1}));
    EXPECT_EQ(grad.evaluate(0.5f), (Color{0, 1, 0, 1}));
    // 0.75 lies halfway between green at 0.5 and blue at 1, so each contributes a half. Mixing the
    // stops in the order they are stored would not give this.
    Color q = grad.evaluate(0.75f);
    EXPECT_NEAR(q.g, 0.5f, 1e-6f);
    EXPECT_NEAR(q.b, 0.5f, 1e-6f);
    EXPECT_EQ(grad.evaluate(2), (Color{0, 0, 1, 1}));
}

}  // namespace
