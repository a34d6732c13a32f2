// A whole game frame as the headless front end runs it: the practice scene with its prompt,
// draw area and pointer events, idle and while a finger drags across the dots; and a fight.
// Reports the time per frame and heap allocations per steady frame; then start-up, and the cost
// of making every cue's sound.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/session.hpp"
#include "engine/null_audio_output.hpp"
#include "presentation/cue_recipes.hpp"

#include "count_allocations.hpp"

namespace {

void run(benchmark::State& state, bool dragging) {
    char tmpl[] = "/tmp/tb-bench-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    app::Options o;
    o.data_dir = (dir / "data").string();
    o.practice = "0148,2467";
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

// A fight frame: level 1 started from the menu's trace, the hero face to face with its enemy,
// both bars, the rage meter, the prompt, and a finger dragging over the dots.
void BM_FightFrameDragging(benchmark::State& state) {
    char tmpl[] = "/tmp/tb-bench-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    app::Options o;
    o.data_dir = (dir / "data").string();
    engine::NullAudioOutput audio;
    app::Session session;
    if (auto err = session.init(o, &audio)) {
        state.SkipWithError(err->c_str());
        return;
    }
    using K = engine::InputEvent::Kind;
    const float dt = 1.0f / 60.0f;
    auto step = [&](int n) {
        for (int i = 0; i < n; ++i)
            session.step(dt);
    };
    step(30);
    // The unlock pattern of level 1 (0145), then the run to the first enemy.
    const engine::Vec2 path[] = {{250, 1190}, {540, 1190}, {540, 1480}, {830, 1480}};
    session.push_input({K::PointerDown, 0, path[0], {}});
    step(2);
    for (int i = 1; i < 4; ++i) {
        session.push_input({K::PointerMove, 0, path[i], {}});
        step(2);
    }
    session.push_input({K::PointerUp, 0, path[3], {}});
    step(300);
    // Down on a dot that is not the code's first: the trace stays one dot while the finger
    // wanders, so the cursor trail stays busy.
    session.push_input({K::PointerDown, 0, {830, 1770}, {}});
    step(2);
    long long before = g_allocations.load();
    long long frames = 0;
    float x = 700;
    for (auto _ : state) {
        x = x > 760 ? 700 : x + 3;
        session.push_input({K::PointerMove, 0, {x, 1640}, {}});
        session.step(dt);
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        frames ? static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames)
               : 0.0;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FightFrameDragging);

// Start-up as a headless run has it: the game world built and the practice scene loaded, up to
// the first frame. Nothing here may make a sound nobody hears.
void BM_StartHeadless(benchmark::State& state) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tb-bench-XXXXXX").string();
    std::filesystem::path dir = mkdtemp(tmpl.data());
    app::Options o;
    o.data_dir = (dir / "data").string();
    o.practice = "0148,2478";
    for (auto _ : state) {
        engine::NullAudioOutput audio;
        app::Session session;
        if (auto err = session.init(o, &audio)) {
            state.SkipWithError(err->c_str());
            break;
        }
        session.step(1.0f / 60.0f);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StartHeadless)->Unit(benchmark::kMillisecond);

// Every cue made to be heard, as a window with sound does beside its first frames.
void BM_MakeEveryCue(benchmark::State& state) {
    for (auto _ : state) {
        auto clips = presentation::make_cue_clips();
        std::size_t samples = 0;
        for (const engine::ClipPtr& c : clips)
            samples += c->data().size();
        benchmark::DoNotOptimize(samples);
    }
}
BENCHMARK(BM_MakeEveryCue)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
