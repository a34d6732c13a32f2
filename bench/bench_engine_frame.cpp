// Frame-loop overhead: 1,000 objects with one updating component each.
// Reports the engine's cost per component update and heap allocations per steady frame.

#include <benchmark/benchmark.h>

#include "engine/scene.hpp"

#include "count_allocations.hpp"

namespace {

class Spinner : public engine::Component {
public:
    void update() override { angle += 1.0f; }
    float angle = 0;
};

// The same work without the engine around it, to subtract the component's own cost.
struct Bare {
    float angle = 0;
    void update() { angle += 1.0f; }
};

constexpr int kObjects = 1000;

void BM_FrameWith1000Components(benchmark::State& state) {
    engine::Scene scene;
    for (int i = 0; i < kObjects; ++i)
        scene.create_object("obj" + std::to_string(i)).add_component<Spinner>();
    // Warm up: starts, first frames, list growth.
    for (int i = 0; i < 10; ++i) {
        scene.tick(1.0f / 60.0f);
        scene.end_frame();
    }
    long long before = g_allocations.load();
    long long frames = 0;
    for (auto _ : state) {
        scene.tick(1.0f / 60.0f);
        scene.pre_render();
        scene.post_render();
        scene.end_frame();
        ++frames;
    }
    long long allocs = g_allocations.load() - before;
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(frames) * kObjects,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_FrameWith1000Components);

void BM_BareLoop1000(benchmark::State& state) {
    std::vector<Bare*> items;
    for (int i = 0; i < kObjects; ++i)
        items.push_back(new Bare);
    for (auto _ : state) {
        for (Bare* b : items)
            b->update();
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kObjects,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (Bare* b : items)
        delete b;
}
BENCHMARK(BM_BareLoop1000);

}  // namespace

BENCHMARK_MAIN();
