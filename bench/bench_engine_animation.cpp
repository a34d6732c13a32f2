// Animation controllers waiting in their states, the usual frame of most of them: looping clips
// with an event a pass, and clips that ended and hold. Each frame only moves their clocks on,
// but for the events that come due. Reports heap allocations per steady frame.

#include <benchmark/benchmark.h>

#include "engine/animation.hpp"
#include "engine/scene.hpp"

#include "count_allocations.hpp"

namespace {

using namespace engine;

struct Beat : Component {
    int beats = 0;
    Beat() {
        register_operation("Beat", [this] { ++beats; });
    }
};

std::shared_ptr<const ControllerDef> waiting_definition() {
    ControllerBuilder b("waiting");
    b.trigger("go").floating("Speed");
    b.state("Idle", 1.2f, true)
        .event(0.5f, "Beat")
        .transition("Walk")
        .if_float("Speed", Compare::Greater, 0.1);
    b.state("Walk", 0.6f, true).transition("Strike").if_trigger("go");
    b.state("Strike", 0.5f).transition("Idle").exit_time(1).if_trigger("go");
    b.state("Held", 0.4f);
    return b.build();
}

// range(0): controllers; range(1): 1 when their clips ended and hold rather than loop.
void BM_AnimateWaitingControllers(benchmark::State& state) {
    Scene scene;
    const auto def = waiting_definition();
    const bool held = state.range(1) != 0;
    for (int i = 0; i < state.range(0); ++i) {
        SceneObject& o = scene.create_object("Figure");
        o.add_component<Beat>();
        auto& anim = o.add_component<AnimationController>(def);
        if (held) anim.play("Held");
    }
    for (int i = 0; i < 120; ++i) {  // settled: started, entered, waiting
        scene.tick(1 / 60.0f);
        scene.end_frame();
    }
    const long long before = g_allocations.load();
    for (auto _ : state) {
        scene.tick(1 / 60.0f);
        scene.end_frame();
    }
    state.counters["allocs_per_frame"] = allocations_per(before, state.iterations());
}
BENCHMARK(BM_AnimateWaitingControllers)->Args({64, 0})->Args({64, 1})->Args({256, 0});

}  // namespace

BENCHMARK_MAIN();
