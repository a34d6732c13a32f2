// A steady frame allocates nothing: the draw list, the painter's meshes and its text cache are
// all reused. Counted with the test program's replacement operator new (alloc_counter.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "core/outline.hpp"
#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"
#include "render/draw_list.hpp"
#include "render/kept_mesh.hpp"
#include "render/offscreen_backend.hpp"

namespace render_test {
// Reset to zero by the tests before each measured stretch, so a reading covers just the calls made
// since then.
extern std::atomic<long> allocations;  // alloc_counter.cpp
// Gate for the counter. The tests switch it on right before the measured calls and off right
// after, so ticks, test macros and setup add nothing to the figure.
extern std::atomic<bool> counting;
}  // namespace render_test

using namespace engine;

namespace {

// Scene shared by two tests, with one object for each kind of thing drawn. The kept-shapes test
// finds objects here by name and the images by their creation order, so renaming or reordering
// them changes what its cases act on.
struct BusyScene {
    Scene scene;
    // A member because the scene is handed its address, and because a later case edits the colour
    // in place without registering the service again.
    FogSettings fog;

    BusyScene() {
        scene.set_service(&fog);
        fog.enabled = true;
        SceneObject& cam = scene.create_object("Main Camera");
        cam.set_tag("MainCamera");
        cam.transform().set_position({0, 1, -10});
        Camera& camera = cam.add_component<Camera>();

        // The state name must match the one given to play below.
        ControllerBuilder b("fighter");
        b.state("Attack1", 1.0f, true);
        SceneObject& hero = scene.create_object("Hero");
        Visual& v = hero.add_component<Visual>();
        v.kind = Visual::Kind::Figure;
        v.style = "hero";
        v.size = {0.6f, 1.8f, 0.5f};
        hero.add_component<AnimationController>(b.build()).play("Attack1", 0, 0.4f);
        SceneObject& ground = scene.create_object("Ground");
        ground.add_component<Visual>().kind = Visual::Kind::Platform;
        ground.transform().set_position({0, -0.5f, 0});
        TrailLine& slash = scene.create_object("Slash").add_component<TrailLine>();
        slash.points = {{0, 1, 0}, {1, 2, 0}, {2, 1, 0}};
        ParticleEffect& fx = scene.create_object("Hit").add_component<ParticleEffect>();
        // Looping keeps the burst from running out over the ticks, so later cases that recolour or
        // grow it still have something drawn to change.
        fx.loop = true;
        fx.play();

        Canvas& canvas = Canvas::create(scene);
        // Reads the camera's position, so the camera has to be placed before the canvas.
        canvas.set_placement(CanvasPlacement::in_front_of(cam.transform().position(), {}, 60, 2));
        (void)camera;
        // The loop bound of 7 is the length of this array. The kept-shapes test relies on the
        // positions: 2 and 5 get partial fills below, 3 later receives a group, and 4 becomes the
        // parent of another image.
        const char* sprites[] = {"", "circle", "ring", "rounded", "arrow", "bar", "glow"};
        for (int i = 0; i < 7; ++i) {
            SceneObject& o = scene.create_object("Image", &canvas.object());
            o.add_component<UiRect>().set_size(120, 80);
            UiImage& img = o.add_component<UiImage>();
            img.sprite = sprites[i];
            if (i == 2) {
                img.fill_method = FillMethod::Radial360;
                img.fill_amount = 0.4f;
            }
            // Combines a partial fill with a gradient on one image. The case that recolours a
            // gradient stop reaches for this same index.
            if (i == 5) {
                img.fill_method = FillMethod::Horizontal;
                img.fill_amount = 0.6f;
                o.add_component<UiGradient>();
            }
        }
        SceneObject& label = scene.create_object("Label", &canvas.object());
        label.add_component<UiRect>().set_size(600, 100);
        UiText& text = label.add_component<UiText>();
        // A string this long lives on the heap, so copying it into a fresh string during a build
        // would show up in the allocation count.
        text.text = "a label long enough not to fit in a small string buffer";
        label.add_component<UiGradient>();
        TrailLine& trace = label.add_component<TrailLine>();
        // The points are taken relative to the label until a later case switches this to world
        // space.
        trace.use_world_space = false;
        trace.points = {{0, 0, 0}, {100, 50, 0}};
    }
};

TEST(SteadyFrame, BuildingAndPaintingAgainAllocatesNothing) {
    BusyScene s;
    render::OffscreenBackend screen(540, 960);
    render::DrawList list;
    // Warm-up frames: the list's storage, the meshes and the text cache may allocate here while
    // they grow to the size this scene needs. Measuring from the first frame would count that
    // growth.
    for (int i = 0; i < 3; ++i) {
        s.scene.tick(1.0f / 60);
        render::build_draw_list(s.scene, list, screen.frame());
        screen.paint(list);
    }
    // Guards against a hollow pass, since a scene that draws next to nothing would also allocate
    // nothing.
    ASSERT_GT(list.size(), 20u);
    // Taken after the warm-up and compared at the end, to show that the list's storage neither
    // grew nor shrank over the measured frames.
    std::size_t capacity = list.capacity_bytes();

    // Ticks allocate in the engine; only the render path is counted.
    long during = 0;
    for (int i = 0; i < 5; ++i) {
        s.scene.tick(1.0f / 60);
        // Cleared for each frame and added to the total after counting stops, so the total is the
        // sum of five separate readings.
        render_test::allocations = 0;
        render_test::counting = true;
        render::build_draw_list(s.scene, list, screen.frame());
        screen.paint(list);
        render_test::counting = false;
        during += render_test::allocations;
    }
    EXPECT_EQ(during, 0);
    EXPECT_EQ(list.capacity_bytes(), capacity);
}

// Bit for bit, every field a painter reads.
template <class T>
bool same_bits(const T& a, const T& b) {
    // Compares raw bytes, so 0.0 and -0.0 count as different while identical NaNs count as equal.
    // Padding bytes would be compared too, so use it only for types that have none.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The assertions leave only this helper when they fail, so the calling test carries on with its
// next case. The text in what tells which change a failure belongs to.
void expect_same_lists(const render::DrawList& kept, const render::DrawList& fresh,
                       const char* what) {
    // Has to hold before the loop, which indexes both lists up to the kept one's size.
    ASSERT_EQ(kept.size(), fresh.size()) << what;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const render::Command& a = kept[i];
        const render::Command& b = fresh[i];
        // Each text is looked up through the list its command belongs to, so the contents are
        // compared and not where either list stores them.
        const bool same = render::same_fields(a, b) && kept.text(a) == fresh.text(b);
        ASSERT_TRUE(same) << what << ": command " << i;
        bool same_points = true;
        // Only these two kinds are compared point by point. For a gradient, count is the number of
        // stops instead, which the next check handles.
        if (a.kind == render::CommandKind::Polyline || a.kind == render::CommandKind::Polygon)
            for (std::uint32_t k = 0; k < a.count; ++k)
                same_points = same_points && same_bits(kept.points(a)[k], fresh.points(b)[k]);
        if (a.kind == render::CommandKind::Gradient)
            for (std::uint32_t k = 0; k < a.count; ++k)
                same_points = same_points && same_bits(kept.stops(a)[k], fresh.stops(b)[k]);
        ASSERT_TRUE(same_points) << what << ": points of command " << i;
    }
}

// A list built again and again keeps the shapes of what did not change: whatever changes
// between frames, it holds exactly what a list built from nothing holds.
TEST(KeptShapes, AListBuiltAgainHoldsWhatAFreshOneHolds) {
    BusyScene s;
    std::vector<UiImage*> images;
    // Gathers the canvas's direct children that carry an image, in sibling order, which matches
    // the sprite array. The label has no image and is passed over. This runs before the panel is
    // added, and the saved pointers keep their indices when a later case puts a new image first.
    for (Transform* t : s.scene.find("Canvas")->transform().children())
        if (UiImage* img = t->object().get_component<UiImage>()) images.push_back(img);
    ASSERT_GE(images.size(), 7u);
    UiGroup& group = images[3]->object().add_component<UiGroup>();
    // A panel holding an image of its own, so a change above an image reaches it.
    SceneObject& panel = s.scene.create_object("Panel", s.scene.find("Canvas"));
    panel.add_component<UiRect>().set_size(300, 200);
    SceneObject& inner = s.scene.create_object("Inner", &panel);
    inner.add_component<UiRect>().set_size(80, 60);
    UiImage& inner_image = inner.add_component<UiImage>();
    inner_image.sprite = "rounded";
    Transform& camera = s.scene.find("Main Camera")->transform();
    SceneObject& ground = *s.scene.find("Ground");
    Visual& hero = *s.scene.find("Hero")->get_component<Visual>();
    ParticleEffect& burst = *s.scene.find("Hit")->get_component<ParticleEffect>();
    TrailLine& trace = *s.scene.find("Label")->get_component<TrailLine>();
    struct Change {
        const char* what;
        std::function<void()> change;
        bool tick = true;  // false: no time passes, so nothing moves by itself
    };
    // Captured by reference by the screen cases, which replace it, and read again at each build
    // below.
    render::Frame frame = render::Frame::fit({540, 960});
    // The cases run in order on one scene and nothing is undone between them, so each starts from
    // what the earlier ones left, and pairs such as hiding and showing depend on staying adjacent.
    // Renaming "star" to "ring" keeps four characters, so a check of the length alone would miss
    // it.
    const Change cases[] = {
        {"nothing", [] {}},
        {"an image moved",
         [&] {
             images[0]->rect()->set_anchored_position({30, -40});
         }},
        {"an image turned",
         [&] {
             images[1]->transform().set_local_euler_angles({0, 0, 20});
         }},
        {"an image recoloured",
         [&] {
             images[1]->color = {0.2f, 0.9f, 0.4f, 1};
         }},
        {"an image resized in place", [&] { images[0]->rect()->set_size(90, 150); }},
        {"its pivot moved",
         [&] {
             images[0]->rect()->set_pivot({0, 1});
         }},
        {"a sprite changed", [&] { images[0]->sprite = "star"; }},
        {"a sprite renamed to one as long", [&] { images[0]->sprite = "ring"; }},
        {"the panel moved",
         [&] {
             panel.transform().set_local_position({-60, 90, 0});
         }},
        {"the panel scaled",
         [&] {
             panel.transform().set_local_scale({1.5f, 0.5f, 1});
         }},
        {"the panel resized", [&] { panel.get_component<UiRect>()->set_size(500, 100); }},
        {"the inner image stretched to it",
         [&] { inner.get_component<UiRect>()->stretch_to_parent(); }},
        {"the inner image moved to another parent",
         [&] { inner.transform().set_parent(&images[4]->transform(), false); }},
        {"a new rect at its first size in place of the old",
         [&] {
             // Old and new components swap between two builds, so a kept shape must not be
             // mistaken for the new rect's. The inner_image reference is dead from here on, and
             // later cases must not use it.
             s.scene.destroy(*inner.get_component<UiRect>());
             s.scene.destroy(inner_image);
             inner.add_component<UiRect>();
             inner.add_component<UiImage>().sprite = "circle";
         }},
        {"an image faded out", [&] { images[2]->color.a = 0; }},
        {"and in again", [&] { images[2]->color.a = 1; }},
        {"a group hid its image", [&] { group.set_alpha(0); }},
        {"and showed it again", [&] { group.set_alpha(1); }},
        {"a fill changed", [&] { images[2]->fill_amount = 0.8f; }},
        {"a gradient stop changed",
         [&] {
             // Indexes the second stop, so it needs the gradient's default stops to number at
             // least two.
             images[5]->object().get_component<UiGradient>()->stops[1].color = {1, 0, 0, 1};
         }},
        {"a group faded", [&] { group.set_alpha(0.5f); }},
        {"the camera moved",
         [&] {
             camera.set_position({0.5f, 1.2f, -9});
         }},
        {"the fog changed",
         [&] {
             s.fog.color = {0.8f, 0.2f, 0.2f, 1};
         }},
        {"the ground moved",
         [&] {
             ground.transform().set_position({1, -0.6f, 0.5f});
         }},
        {"the ground recoloured",
         [&] {
             ground.get_component<Visual>()->color = {0.3f, 0.6f, 0.1f, 1};
         }},
        {"the ground put away", [&] { ground.set_active(false); }},
        {"a box set down instead",
         [&] {
             // Made while the ground is inactive, and it stays in the scene for all later cases.
             SceneObject& box = s.scene.create_object("Box");
             box.add_component<Visual>().kind = Visual::Kind::Box;
             box.transform().set_position({-1, 0, 1});
         }},
        {"the ground back", [&] { ground.set_active(true); }},
        {"the ground outlined",
         [&] { ground.get_component<Visual>()->set_float("_OutlineWidth", 7); }},
        {"its outline thinned",
         [&] { ground.get_component<Visual>()->set_float("_OutlineWidth", 3); }},
        {"an outline effect on the hero", [&] { hero.object().add_component<core::Outline>(); }},
        {"an image put away", [&] { images[1]->object().set_active(false); }},
        {"put back", [&] { images[1]->object().set_active(true); }},
        {"a new image first",
         [&] {
             // Going in as first sibling shifts every other child of the canvas back by one, so
             // shapes kept by position alone would be matched to the wrong objects.
             SceneObject& o = s.scene.create_object("New", s.scene.find("Canvas"));
             o.add_component<UiRect>().set_size(50, 50);
             o.add_component<UiImage>().sprite = "circle";
             o.transform().set_as_first_sibling();
         }},
        {"held still", [] {}, false},
        {"the hero restyled while held", [&] { hero.style = "boss"; }, false},
        {"the hero turned while held", [&] { hero.facing = -1; }, false},
        {"the burst recoloured while held",
         [&] {
             burst.start_color = {0.2f, 0.4f, 1, 1};
         },
         false},
        {"the burst grew while held", [&] { burst.count = 20; }, false},
        {"a point of the trace moved",
         [&] {
             // The number of points stays at two, so only their values can give this change away.
             // The next case changes the number.
             trace.points[1] = {120, 30, 0};
         },
         false},
        {"the trace grew a point",
         [&] {
             trace.points.push_back({40, -80, 0});
         },
         false},
        {"the trace widened", [&] { trace.start_width = 30; }, false},
        {"the trace in world space", [&] { trace.use_world_space = true; }, false},
        {"the label moved under its trace",
         [&] {
             trace.transform().set_local_position({10, 20, 0});
         }},
        {"another screen",
         [&] {
             // Both sizes have the same 9:16 shape, so only the scale differs: 720/540 and
             // 1280/960 are both 4/3.
             frame = render::Frame::fit({720, 1280});
         }},
        {"back",
         [&] {
             frame = render::Frame::fit({540, 960});
         }},
    };
    // Lives through all the cases, so each build starts from the shapes of the one before. The two
    // builds below fill it before the first comparison.
    render::DrawList kept;
    for (int i = 0; i < 2; ++i) {
        s.scene.tick(1.0f / 60);
        render::build_draw_list(s.scene, kept, frame);
    }
    for (const Change& c : cases) {
        c.change();
        if (c.tick) s.scene.tick(1.0f / 60);
        // Twice: a change shows in the build after it, and the one after that keeps it.
        for (int k = 0; k < 2; ++k) {
            render::build_draw_list(s.scene, kept, frame);
            // Declared inside the loop so that it starts empty each time and has no earlier shapes
            // to reuse.
            render::DrawList fresh;
            render::build_draw_list(s.scene, fresh, frame);
            expect_same_lists(kept, fresh, c.what);
        }
    }
}

// The counter stands in for every allocation form the program releases through it: a nothrow
// allocation (the standard library's temporary buffers, as a stable sort takes) is counted and
// pairs with its release, also under the address sanitizer, which supplies its own.
TEST(AllocCounter, NothrowAllocationsAreCountedAndPairWithTheirRelease) {
    render_test::allocations = 0;
    render_test::counting = true;
    int* p = new (std::nothrow) int(7);
    // Switched off before the assertions, so the expected count of one is the single int.
    render_test::counting = false;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(render_test::allocations, 1);
    // Plain delete releases memory that came from the nothrow form, so both must go through the
    // same allocator.
    delete p;
    std::vector<std::string> words;
    // Counting down from 40 gives 31 words with two digits followed by nine with one, so the sort
    // by length has to move the shorter ones to the front.
    for (int i = 40; i > 0; --i)
        words.push_back("a word long enough to live on the heap, number " + std::to_string(i));
    std::stable_sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return a.size() < b.size();
    });
    // Confirms the order by length. The sort must also take and release its temporary storage
    // without a mismatch for the test to get this far under the sanitizer.
    EXPECT_EQ(words.front().size() <= words.back().size(), true);
}

}  // namespace
