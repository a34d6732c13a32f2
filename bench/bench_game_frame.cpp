// A whole game frame as the headless front end runs it: the practice scene with its prompt,
// draw area and pointer events, idle and while a finger drags across the dots.
// Reports the time per frame and heap allocations per steady frame.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "app/session.hpp"
#include "engine/null_audio_output.hpp"

static std::atomic<long long> g_allocations{0};

// Replacing the global allocator lets the benchmark count every allocation; GCC mistakes the
// replaced pair for a mismatched one.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

void run(benchmark::State& state, bool dragging) {
    char tmpl[] = "/tmp/tb-bench-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    app::Options o;
    o.data_dir = (dir / "data").string();
    o.practice = "0148,2468";
    engine::NullAudioOutput audio;
    app::Session session;
    if (auto err = session.init(o, &audio)) {
        state.SkipWithError(err->c_str());
        return;
    }
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 120; ++i)
        session.step(dt);
    if (dragging) {
        // Down on a dot that is not the code's: the trace stays one dot while the finger
        // wanders between the dots, so the frame keeps the cursor trail busy.
        session.push_input({engine::InputEvent::Kind::PointerDown, 0, {830, 1770}, {}});
        session.step(dt);
    }
    long long before = g_allocations.load();
    long long frames = 0;
    float x = 700;
    for (auto _ : state) {
        if (dragging) {
            x = x > 760 ? 700 : x + 3;
            session.push_input({engine::InputEvent::Kind::PointerMove, 0, {x, 1640}, {}});
        }
        session.step(dt);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames)
               : 0.0;
    std::filesystem::remove_all(dir);
}

void BM_GameFrameIdle(benchmark::State& state) {
    run(state, false);
}
void BM_GameFrameDragging(benchmark::State& state) {
    run(state, true);
}
BENCHMARK(BM_GameFrameIdle);
BENCHMARK(BM_GameFrameDragging);

}  // namespace

BENCHMARK_MAIN();
