// A steady frame allocates nothing: the draw list, the painter's meshes and its text cache are
// all reused. Counted with the test program's replacement operator new (alloc_counter.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"
#include "render/draw_list.hpp"
#include "render/offscreen_backend.hpp"

namespace render_test {
extern std::atomic<long> allocations;  // alloc_counter.cpp
extern std::atomic<bool> counting;
}  // namespace render_test

using namespace engine;

namespace {

struct BusyScene {
    Scene scene;
    FogSettings fog;

    BusyScene() {
        scene.set_service(&fog);
        fog.enabled = true;
        SceneObject& cam = scene.create_object("Main Camera");
        cam.set_tag("MainCamera");
        cam.transform().set_position({0, 1, -10});
        Camera& camera = cam.add_component<Camera>();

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
        fx.loop = true;
        fx.play();

        Canvas& canvas = Canvas::create(scene);
        canvas.set_placement(CanvasPlacement::in_front_of(cam.transform().position(), {}, 60, 2));
        (void)camera;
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
            if (i == 5) {
                img.fill_method = FillMethod::Horizontal;
                img.fill_amount = 0.6f;
                o.add_component<UiGradient>();
            }
        }
        SceneObject& label = scene.create_object("Label", &canvas.object());
        label.add_component<UiRect>().set_size(600, 100);
        UiText& text = label.add_component<UiText>();
        text.text = "a label long enough not to fit in a small string buffer";
        label.add_component<UiGradient>();
        TrailLine& trace = label.add_component<TrailLine>();
        trace.use_world_space = false;
        trace.points = {{0, 0, 0}, {100, 50, 0}};
    }
};

TEST(SteadyFrame, BuildingAndPaintingAgainAllocatesNothing) {
    BusyScene s;
    render::OffscreenBackend screen(540, 960);
    render::DrawList list;
    for (int i = 0; i < 3; ++i) {
        s.scene.tick(1.0f / 60);
        render::build_draw_list(s.scene, list, screen.frame());
        screen.paint(list);
    }
    ASSERT_GT(list.size(), 20u);
    std::size_t capacity = list.capacity_bytes();

    // Ticks allocate in the engine; only the render path is counted.
    long during = 0;
    for (int i = 0; i < 5; ++i) {
        s.scene.tick(1.0f / 60);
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

// The counter stands in for every allocation form the program releases through it: a nothrow
// allocation (the standard library's temporary buffers, as a stable sort takes) is counted and
// pairs with its release, also under the address sanitizer, which supplies its own.
TEST(AllocCounter, NothrowAllocationsAreCountedAndPairWithTheirRelease) {
    render_test::allocations = 0;
    render_test::counting = true;
    int* p = new (std::nothrow) int(7);
    render_test::counting = false;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(render_test::allocations, 1);
    delete p;
    std::vector<std::string> words;
    for (int i = 40; i > 0; --i)
        words.push_back("a word long enough to live on the heap, number " + std::to_string(i));
    std::stable_sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return a.size() < b.size();
    });
    EXPECT_EQ(words.front().size() <= words.back().size(), true);
}

}  // namespace
