// The engine's systems one at a time: component look-up, the interface's pointer events with
// no pointer and with a finger dragging, a physics step over still scenery, the log of played
// sounds, a frame of resting looks beside a panel put away and a frame of looks that never
// rest. Each reports heap allocations per steady iteration.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/animation.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/ui_look.hpp"

#include "count_allocations.hpp"

namespace {

using namespace engine;

template <int N>
struct Part : Component {};

void allocations_counter(benchmark::State& state, long long before, long long iterations) {
    state.counters["allocs_per_iteration"] = allocations_per(before, iterations);
}

// Three frames to settle, then whole frames timed, with their allocations.
void time_frames(benchmark::State& state, Scene& scene) {
    for (int i = 0; i < 3; ++i) {
        scene.tick(1.0f / 60.0f);
        scene.end_frame();
    }
    const long long before = g_allocations.load();
    for (auto _ : state) {
        scene.tick(1.0f / 60.0f);
        scene.end_frame();
    }
    allocations_counter(state, before, state.iterations());
}

// The last of eight components, found by class: the look-up every game component makes.
void BM_ComponentLookup(benchmark::State& state) {
    Scene scene;
    SceneObject& o = scene.create_object("Holder");
    o.add_component<Part<0>>();
    o.add_component<Part<1>>();
    o.add_component<Part<2>>();
    o.add_component<Part<3>>();
    o.add_component<Part<4>>();
    o.add_component<Part<5>>();
    o.add_component<Part<6>>();
    o.add_component<UiImage>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(o.get_component<UiGraphic>());
        benchmark::DoNotOptimize(o.get_component<Collider>());  // one that is not there
    }
}
BENCHMARK(BM_ComponentLookup);

// A canvas shaped like the practice screen: 16 panels of 8 images (128 rects), 9 dots on top.
struct UiScene {
    Scene scene;
    UiEventSystem events{scene};
    Canvas& canvas = Canvas::create(scene);
    int entered = 0;
    UiScene() {
        scene.input.set_screen_size({1080, 1920});
        for (int p = 0; p < 16; ++p) {
            SceneObject& panel = scene.create_object("Panel" + std::to_string(p), &canvas.object());
            panel.add_component<UiRect>().set_size({1000, 100});
            for (int i = 0; i < 8; ++i) {
                SceneObject& o = scene.create_object("Image" + std::to_string(i), &panel);
                o.add_component<UiRect>().set_size({100, 80});
                o.add_component<UiImage>().set_raycast_target(i % 2 == 0);
            }
        }
        for (int d = 0; d < 9; ++d) {
            SceneObject& o = scene.create_object("Dot" + std::to_string(d), &canvas.object());
            UiRect& r = o.add_component<UiRect>();
            r.set_size({200, 200});
            r.set_anchored_position({-290.0f + static_cast<float>(d % 3) * 290,
                                     -200.0f - static_cast<float>(d / 3) * 290});
            o.add_component<UiImage>().on_pointer_enter = [this](const PointerEvent&) {
                ++entered;
            };
        }
        for (int i = 0; i < 3; ++i)
            frame();
    }
    void frame() {
        scene.tick(1.0f / 60.0f);
        scene.end_frame();
    }
};

void BM_UiEventsNoPointer(benchmark::State& state) {
    UiScene ui;
    const long long before = g_allocations.load();
    for (auto _ : state)
        ui.events.run(ui.scene);
    allocations_counter(state, before, state.iterations());
}
BENCHMARK(BM_UiEventsNoPointer);

void BM_UiEventsDragging(benchmark::State& state) {
    UiScene ui;
    ui.scene.input.pointer_down_at({250, 1160});
    ui.frame();
    float x = 250;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        x = x > 830 ? 250 : x + 7;
        ui.scene.input.pointer_move_to({x, 1160});
        ui.scene.input.begin_frame();
        ui.events.run(ui.scene);
    }
    allocations_counter(state, before, state.iterations());
    state.counters["dots_entered"] = ui.entered;
}
BENCHMARK(BM_UiEventsDragging);

// One hit test on the practice-shaped canvas, the pointer sweeping across the dots: the
// rects that catch the pointer are kept between calls. What changes before every call:
//   PulsingDot        one dot changes scale, as a pulsing dot does every frame: only its rect
//                     is placed again;
//   FadingPanel       a panel's group starts or stops letting the pointer through, as a look
//                     fading it in or out does: only that panel's part of the list is made again;
//   PanelSwitchedOn   a panel is switched off and on again, as a prompt grid is between codes:
//                     its rects lay out only if something moved, its part of the list is made
//                     again.
// Instructions per call (what a shared machine does not disturb):
//   valgrind --tool=callgrind --toggle-collect='engine::Canvas::raycast_top*'
//       bench_engine_systems --benchmark_filter=UiHitTest
// and divide by the calls callgrind_annotate --tree=caller shows.
enum class Churn { None, PulsingDot, FadingPanel, PanelSwitchedOn };

void hit_test(benchmark::State& state, Churn churn) {
    UiScene ui;
    Transform& dot = ui.canvas.object().transform().children().back()->object().transform();
    SceneObject& panel = ui.canvas.object().transform().child(5).object();
    UiGroup& group = panel.add_component<UiGroup>();
    float x = 250;
    float k = 1;
    long long hits = 0;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        x = x > 830 ? 250 : x + 7;
        switch (churn) {
            case Churn::None:
                break;
            case Churn::PulsingDot:
                k = k > 1.1f ? 1 : k + 0.01f;
                dot.set_local_scale({k, k, 1});
                break;
            case Churn::FadingPanel:
                group.set_blocks_raycasts(!group.blocks_raycasts());
                break;
            case Churn::PanelSwitchedOn:
                panel.set_active(false);
                panel.set_active(true);
                break;
        }
        hits += ui.canvas.raycast_top({x, 1160}) != nullptr;
    }
    allocations_counter(state, before, state.iterations());
    state.counters["hit_share"] =
        static_cast<double>(hits) / static_cast<double>(std::max<long long>(1, state.iterations()));
}

void BM_UiHitTest(benchmark::State& state) {
    hit_test(state, Churn::None);
}
BENCHMARK(BM_UiHitTest);

void BM_UiHitTestPulsingDot(benchmark::State& state) {
    hit_test(state, Churn::PulsingDot);
}
BENCHMARK(BM_UiHitTestPulsingDot);

void BM_UiHitTestFadingPanel(benchmark::State& state) {
    hit_test(state, Churn::FadingPanel);
}
BENCHMARK(BM_UiHitTestFadingPanel);

void BM_UiHitTestPanelSwitchedOn(benchmark::State& state) {
    hit_test(state, Churn::PanelSwitchedOn);
}
BENCHMARK(BM_UiHitTestPanelSwitchedOn);

// Forty still ground slabs and four moving bodies: the shape of a level's run.
void BM_PhysicsStepStillScenery(benchmark::State& state) {
    Scene scene;
    PhysicsWorld world(scene);
    for (int i = 0; i < 40; ++i) {
        SceneObject& slab = scene.create_object("Slab" + std::to_string(i));
        slab.transform().set_position({static_cast<float>(i) * 10, -1, 0});
        slab.add_component<Collider>().set_box({10, 1, 4});
    }
    RigidBody* bodies[4];
    for (int i = 0; i < 4; ++i) {
        SceneObject& o = scene.create_object("Body" + std::to_string(i));
        o.transform().set_position({static_cast<float>(i) * 3, 0.5f, 0});
        o.add_component<Collider>().set_box({1, 1, 1});
        bodies[i] = &o.add_component<RigidBody>();
        bodies[i]->is_kinematic = true;
    }
    for (int i = 0; i < 3; ++i) {
        scene.tick(1.0f / 50.0f);
        scene.end_frame();
    }
    float x = 0;
    const long long before = g_allocations.load();
    for (auto _ : state) {
        x = x > 300 ? 0 : x + 0.1f;
        for (int i = 0; i < 4; ++i)
            bodies[i]->move_position({x + static_cast<float>(i) * 3, 0.5f, 0});
        world.step(scene, 1.0f / 50.0f);
    }
    allocations_counter(state, before, state.iterations());
}
BENCHMARK(BM_PhysicsStepStillScenery);

// A play and a frame of a null output, long after its log filled: fixed memory, no allocation.
void BM_PlayLoggedSound(benchmark::State& state) {
    NullAudioOutput out;
    auto clip = std::make_shared<AudioClip>();
    clip->name = "medium_attack_voice_1";
    clip->samples.assign(400, 0.1f);
    for (std::size_t i = 0; i < 2 * PlayLog::kCapacity; ++i)
        out.play(clip, 1, 1, false);
    const long long before = g_allocations.load();
    for (auto _ : state) {
        out.play(clip, 1, 1, false);
        out.advance(1.0 / 60);
    }
    allocations_counter(state, before, state.iterations());
    state.counters["log_size"] = static_cast<double>(out.log().size());
}
BENCHMARK(BM_PlayLoggedSound);

struct Busy : Component {
    int n = 0;
    void update() override { ++n; }
    void late_update() override { ++n; }
};

// A frame of 120 looks at rest, half of them fading a group, with their controllers, beside a
// panel of 400 busy components that is put away: what an idle interface frame costs.
void BM_FrameOfRestingLooks(benchmark::State& state) {
    std::string error;
    auto def = parse_controller_def(nlohmann::json::parse(R"({
      "parameters": [{"name": "pop", "type": "trigger"}],
      "states": [{"name": "idle", "length": 1, "loop": true},
                 {"name": "pop", "length": 0.2, "look": {"scale": [[0, 1], [1, 1.3]]},
                  "transitions": [{"to": "idle", "exit_time": 1}]}],
      "any_state": [{"to": "pop", "conditions": [{"param": "pop"}]}]})"),
                                    "bench.json", error);
    if (!def) {
        state.SkipWithError(error.c_str());
        return;
    }
    Scene scene;
    for (int i = 0; i < 120; ++i) {
        SceneObject& o = scene.create_object("Look" + std::to_string(i));
        o.add_component<UiRect>();
        if (i % 2 == 0) o.add_component<UiGroup>();
        o.add_component<AnimationController>(def);
        o.add_component<UiLook>();
    }
    SceneObject& panel = scene.create_object("Panel");
    for (int i = 0; i < 400; ++i)
        panel.create_child("Busy" + std::to_string(i)).add_component<Busy>();
    panel.set_active(false);
    time_frames(state, scene);
}
BENCHMARK(BM_FrameOfRestingLooks);

// A frame of 32 looks that never rest, as rage fires flicker: a looping clip of five-key scale
// and alpha curves, each fire at its own place in the loop, each fading its own group.
void BM_FrameOfFlickeringLooks(benchmark::State& state) {
    std::string error;
    auto def = parse_controller_def(nlohmann::json::parse(R"({
      "parameters": [{"name": "Offset", "type": "float", "default": 0}],
      "states": [{"name": "burn", "length": 0.7, "loop": true, "cycle_offset": "Offset",
                  "look": {"scale": [[0, 1], [0.25, 1.07], [0.5, 0.97], [0.75, 1.05], [1, 1]],
                           "alpha": [[0, 0.8], [0.25, 1], [0.5, 0.65], [0.75, 0.95], [1, 0.8]]}}]})"),
                                    "bench.json", error);
    if (!def) {
        state.SkipWithError(error.c_str());
        return;
    }
    Scene scene;
    SceneObject& row = scene.create_object("Fires");
    row.add_component<UiRect>();
    for (int i = 0; i < 32; ++i) {
        SceneObject& o = row.create_child("Fire" + std::to_string(i));
        o.add_component<UiRect>();
        o.add_component<UiImage>();
        o.add_component<UiGroup>();
        o.add_component<AnimationController>(def).set_float("Offset", i / 32.0f);
        o.add_component<UiLook>();
    }
    time_frames(state, scene);
}
BENCHMARK(BM_FrameOfFlickeringLooks);

}  // namespace

BENCHMARK_MAIN();
