// The camera's framing with a comment panel over the hero, as a fight and a run between fights
// give them: a frame with everything at rest (the framing passes it over) and a frame with the
// hero moving (the camera follows, the interface it carries moves with it and the panel places
// itself again). Each reports heap allocations per steady frame.

#include <benchmark/benchmark.h>

#include "combat/CommentPanelWorldPosition.hpp"
#include "core/camera_framing.hpp"
#include "engine/camera.hpp"
#include "engine/frame_loop.hpp"
#include "engine/visual.hpp"

#include "count_allocations.hpp"

namespace {

using namespace engine;

// The main camera with its framing and a canvas, the hero and an enemy framed, and the panel
// that follows the hero on the canvas under a band the heads stay below.
struct CameraScene {
    Scene scene;
    UiEventSystem events{scene};
    FrameLoop loop{scene};
    SceneObject& cam = scene.create_object("Main Camera");
    Camera& camera = cam.add_component<Camera>();
    core::CameraFraming& framing = cam.add_component<core::CameraFraming>();
    Canvas& canvas = Canvas::create(scene, "Canvas", &cam);
    SceneObject& in_game = scene.create_object("InGame", &canvas.object());
    SceneObject& hero = scene.create_object("Hero");
    SceneObject& enemy = scene.create_object("Enemy");

    CameraScene() {
        cam.set_tag("MainCamera");
        cam.transform().set_position({0, 2, -10});
        cam.transform().set_euler_angles({8, 0, 0});
        canvas.set_camera_plane(2);
        scene.input.set_screen_size({1080, 1920});
        in_game.add_component<UiRect>().set_size({1080, 1920});
        UiRect& bar = scene.create_object("Bar", &in_game).add_component<UiRect>();
        bar.set_size({800, 40});
        bar.set_anchored_position({0, 800});
        for (SceneObject* o : {&hero, &enemy}) {
            auto& figure = o->add_component<Visual>();
            figure.kind = Visual::Kind::Figure;
            figure.size = {0.9f, 1.8f, 0.5f};
        }
        enemy.transform().set_position({3, 0, 1});
        framing.AddCameraTarget(hero.transform(), 1, 1, 0, {0, 2.65f});
        framing.AddCameraTarget(enemy.transform());
        framing.follow_y = false;
        framing.fit_under = &bar;
        SceneObject& above = scene.create_object("PlayerCommentPanel", &in_game);
        above.add_component<UiRect>();
        auto& panel = above.add_component<CommentPanelWorldPosition>();
        panel.canvas = &canvas;
        panel.Enemy_to_Follow = &hero;
    }
    void frame() { loop.step(1.0f / 60); }
};

void BM_CameraAtRest(benchmark::State& state) {
    CameraScene s;
    for (int i = 0; i < 2000 && !s.framing.at_rest(); ++i)
        s.frame();
    if (!s.framing.at_rest()) {
        state.SkipWithError("the framing never came to rest");
        return;
    }
    const long long before = g_allocations.load();
    for (auto _ : state)
        s.frame();
    state.counters["allocs_per_iteration"] = allocations_per(before, state.iterations());
}
BENCHMARK(BM_CameraAtRest);

void BM_CameraFollowingTheHero(benchmark::State& state) {
    CameraScene s;
    for (int i = 0; i < 3; ++i)
        s.frame();
    float x = 0;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        x += 0.05f;
        if (x > 20) x = 0;
        s.hero.transform().set_position({x, 0, 0});
        s.frame();
    }
    state.counters["allocs_per_iteration"] = allocations_per(before, state.iterations());
}
BENCHMARK(BM_CameraFollowingTheHero);

}  // namespace

BENCHMARK_MAIN();
