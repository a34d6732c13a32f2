// Cost of drawing the game's frame: the draw list from the scene, and painting it with the
// software renderer at the default window size.
//
//   bench_render [benchmark flags]   run the benchmarks
//   bench_render --png out.png       write the benchmark frame to a picture and exit
//   bench_render --paints N          paint N frames of the fight as BM_RenderPaintFight does
//                                    (and one to warm up), then exit; --whole-paints N: one
//                                    frame N times, each whole; either may end in --png out.png

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/session.hpp"
#include "content/game_world.hpp"
#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"
#include "render/draw_list.hpp"
#include "render/kept_mesh.hpp"
#include "render/offscreen_backend.hpp"
#include "render/tessellate.hpp"
#include "tracing/PatterDrawerNew.hpp"

using namespace engine;

namespace {

// The game's own scene in practice mode, with a finger halfway through a trace: the prompt with
// two codes, the countdown, the hero, the ground, the dots, both trails and their bursts.
struct GameFrameScene {
    content::GameWorld world;

    GameFrameScene() {
        char dir[] = "/tmp/tb-bench-render-XXXXXX";
        content::WorldSettings w;
        w.content_dir = TRACEBLADE_SOURCE_CONTENT;
        w.data_dir = mkdtemp(dir);
        w.scene.practice_codes = {"0148", "2467"};
        if (auto error = world.init(w)) {
            std::fprintf(stderr, "bench_render: %s\n", error->c_str());
            std::exit(1);
        }
        Scene& s = world.scene();
        s.input.set_screen_size({540, 960});
        frames(48);
        auto* drawer = s.find_component<PatterDrawerNew>();
        auto at = [&](int i) {
            return drawer->Dots[i]->get_component<UiRect>()->rect_in_canvas().center() * 0.5f;
        };
        s.input.pointer_down_at(at(0));
        frames(1);
        for (int i : {1, 4}) {
            s.input.pointer_move_to(at(i));
            frames(1);
        }
        s.input.pointer_move_to((at(4) + at(8)) * 0.5f);
        frames(2);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            world.step(1.0f / 60.0f);
    }
    Scene& scene() { return world.scene(); }
};

GameFrameScene& game() {
    static GameFrameScene g;
    return g;
}

// A fight as the command line plays it: level 1:2 with the bot, 300 frames in, at a phone's
// full size. The hero and an enemy face each other over the grid, a trace under way.
struct FightScene {
    engine::NullAudioOutput audio;
    app::Session session;
    render::Frame frame = render::Frame::fit({1080, 1920});

    FightScene() {
        char dir[] = "/tmp/tb-bench-fight-XXXXXX";
        std::string error;
        auto o = app::parse_options(
            {"--data-dir", std::string(mkdtemp(dir)), "--level", "1:2", "--autoplay", "--headless"},
            error);
        if (!o) {
            std::fprintf(stderr, "bench_render: %s\n", error.c_str());
            std::exit(1);
        }
        if (auto e = session.init(*o, &audio)) {
            std::fprintf(stderr, "bench_render: %s\n", e->c_str());
            std::exit(1);
        }
        session.set_screen(frame);
        for (int i = 0; i < 300; ++i)
            session.step(session.loop().fixed_delta());
        // Four seconds of the fight from here on, frame by frame: the hero and the enemy move,
        // strike and are struck, the camera follows, traces come and go with their countdowns.
        for (int i = 0; i < kPlayed; ++i) {
            if (i > 0) session.step(session.loop().fixed_delta());
            played.emplace_back();
            render::build_draw_list(session.scene(), played.back(), frame);
        }
    }
    static constexpr int kPlayed = 240;
    std::vector<render::DrawList> played;
    // The k-th paint of a run through the played frames, forwards then back, so each follows
    // the one before as in play.
    const render::DrawList& at(long k) const {
        const long n = static_cast<long>(played.size()), i = k % (2 * n - 2);
        return played[static_cast<std::size_t>(i < n ? i : 2 * n - 2 - i)];
    }
};

FightScene& fight() {
    static FightScene f;
    return f;
}

void BM_RenderBuildDrawList(benchmark::State& state) {
    GameFrameScene& g = game();
    render::DrawList list;
    render::Frame frame = render::Frame::fit({540, 960});
    for (auto _ : state) {
        render::build_draw_list(g.scene(), list, frame);
        benchmark::DoNotOptimize(list.size());
    }
    state.counters["commands"] = static_cast<double>(list.size());
}
BENCHMARK(BM_RenderBuildDrawList)->Unit(benchmark::kMicrosecond);

// The same build as frames go by: the scene steps a frame (not timed) before each build, so
// what moves (the pulsing dots, the countdown, the trails, the hero) is drawn afresh and the
// rest is copied from the list's previous build. Instructions per build, which a shared
// machine does not disturb:
//   valgrind --tool=callgrind
//       --toggle-collect='render::build_draw_list(engine::Scene const&, render::DrawList&,
//       render::Frame const&)' bench_render --benchmark_filter=Ticking
// divided by the calls callgrind_annotate --tree=caller shows.
void BM_RenderBuildDrawListTicking(benchmark::State& state) {
    GameFrameScene& g = game();
    render::DrawList list;
    render::Frame frame = render::Frame::fit({540, 960});
    for (auto _ : state) {
        state.PauseTiming();
        g.frames(1);
        state.ResumeTiming();
        render::build_draw_list(g.scene(), list, frame);
        benchmark::DoNotOptimize(list.size());
    }
    state.counters["commands"] = static_cast<double>(list.size());
}
BENCHMARK(BM_RenderBuildDrawListTicking)->Unit(benchmark::kMicrosecond);

// Tessellating the fight at 1080 x 1920 into triangles, as the WebGL painter does every frame:
// afresh (argument 0) or through the kept triangles of the frame before (1). Both go through
// the fight's played frames, one frame per iteration in turn.
const std::vector<render::DrawList>& fight_frames() {
    return fight().played;
}

void BM_TessellateFight(benchmark::State& state) {
    const auto& frames = fight_frames();
    const bool keep = state.range(0) != 0;
    render::Mesh mesh;
    render::KeptMesh kept;
    const render::TessellateOptions options;
    std::size_t at = 0, copied = 0, shapes = 0;
    for (auto _ : state) {
        const render::DrawList& list = frames[at++ % frames.size()];
        if (keep)
            kept.begin_frame(mesh, options);
        else
            mesh.clear();
        for (const render::Command& c : list.commands()) {
            if (c.kind == render::CommandKind::Text) continue;
            if (keep)
                kept.add(list, c, mesh);
            else
                render::tessellate(list, c, mesh, options);
        }
        copied += kept.copied();
        shapes += kept.copied() + kept.made();
        benchmark::DoNotOptimize(mesh.indices.data());
    }
    if (keep)
        state.counters["copied_share"] =
            static_cast<double>(copied) / std::max<std::size_t>(shapes, 1);
}
BENCHMARK(BM_TessellateFight)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// At the default window (540 x 960) and at a phone's full size (1080 x 1920), on 4 threads and 1.
void BM_RenderPaintSoftware(benchmark::State& state) {
    GameFrameScene& g = game();
    const int width = static_cast<int>(state.range(0));
    render::OffscreenBackend screen(width, width * 16 / 9);
    screen.painter().set_threads(static_cast<int>(state.range(1)));
    render::DrawList list;
    render::build_draw_list(g.scene(), list, screen.frame());
    screen.painter().options().antialias = std::getenv("TB_NOAA") == nullptr;
    screen.paint(list);  // warm the text cache
    for (auto _ : state) {
        screen.painter().forget();  // the whole picture every time
        screen.paint(list);
    }
    state.counters["commands"] = static_cast<double>(list.size());
}
BENCHMARK(BM_RenderPaintSoftware)
    ->Args({540, 4})
    ->Args({540, 1})
    ->Args({1080, 4})
    ->Args({1080, 1})
    ->Unit(benchmark::kMillisecond);

// The fight at 1080 x 1920, the size a phone's browser paints when WebGL is missing, as play
// paints it: four seconds of frames one after another, so the hero's pose, the enemy's, the
// camera, the trace and its countdown change from one paint to the next and the painter
// paints again what changed. "repainted" is the share of the picture painted. The argument is
// the painter's threads (4, as the game paints, and 1).
void BM_RenderPaintFight(benchmark::State& state) {
    FightScene& f = fight();
    render::OffscreenBackend screen(1080, 1920);
    screen.painter().set_threads(static_cast<int>(state.range(0)));
    screen.paint(f.at(0));  // warm the text cache
    double repainted = 0;
    long k = 1;
    for (auto _ : state) {
        screen.paint(f.at(k++));
        for (const render::ClipBox& b : screen.painter().repainted())
            repainted += static_cast<double>(b.x1 - b.x0) * (b.y1 - b.y0);
    }
    state.counters["repainted"] =
        repainted / (1080.0 * 1920.0 * static_cast<double>(std::max<long>(k - 1, 1)));
}
// One run paints the played frames forwards and back once, whatever its speed, so every run
// averages the same frames.
BENCHMARK(BM_RenderPaintFight)
    ->Arg(4)
    ->Arg(1)
    ->Iterations(2 * FightScene::kPlayed - 2)
    ->Unit(benchmark::kMillisecond);

// One frame of the fight painted whole every time: a picture where everything moves.
void BM_RenderPaintFightWhole(benchmark::State& state) {
    FightScene& f = fight();
    render::OffscreenBackend screen(1080, 1920);
    screen.painter().set_threads(static_cast<int>(state.range(0)));
    const render::DrawList& list = f.at(0);
    screen.paint(list);  // warm the text cache
    for (auto _ : state) {
        screen.painter().forget();
        screen.paint(list);
    }
    state.counters["commands"] = static_cast<double>(list.size());
}
BENCHMARK(BM_RenderPaintFightWhole)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);

// What writing every pixel of 1080 x 1920 once costs on this machine right now: the floor the
// paints above are measured against (the machine is shared, so compare ratios to this).
void BM_RenderWritePixels(benchmark::State& state) {
    std::vector<std::uint32_t> pixels(1080 * 1920);
    std::uint32_t v = 0xFF102030u;
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), v++);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderWritePixels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Paints N frames of the fight after one warm-up paint as BM_RenderPaintFight does
    // (--whole-paints: the same frame N times, each painted whole), for counting instructions
    // per paint where wall time is too noisy (TB_PAINT_THREADS=1: on one thread):
    //   valgrind --tool=callgrind --toggle-collect='*OffscreenBackend::paint*'
    //       bench_render --paints 10
    for (int i = 1; i + 1 < argc; ++i) {
        const bool ticking = std::strcmp(argv[i], "--paints") == 0;
        if (!ticking && std::strcmp(argv[i], "--whole-paints") != 0) continue;
        FightScene& f = fight();
        render::OffscreenBackend screen(1080, 1920);
        if (const char* t = std::getenv("TB_PAINT_THREADS"))
            screen.painter().set_threads(std::atoi(t));
        const long n = std::max(1, std::atoi(argv[i + 1]));
        for (long k = 0; k <= n; ++k) {
            if (!ticking) screen.painter().forget();
            screen.paint(f.at(ticking ? k : 0));
        }
        if (i + 3 < argc && std::strcmp(argv[i + 2], "--png") == 0)
            return screen.save_png(argv[i + 3]) ? 0 : 1;
        return 0;
    }
    // Builds the practice frame's draw list N times after one warm-up build, for counting
    // instructions per build: valgrind --tool=callgrind --toggle-collect='*build_draw_list*'
    // bench_render --builds 100 (or --ticking-builds 100: the scene steps a frame before each).
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--builds") == 0 ||
            std::strcmp(argv[i], "--ticking-builds") == 0) {
            const bool ticking = std::strcmp(argv[i], "--ticking-builds") == 0;
            render::DrawList list;
            const render::Frame frame = render::Frame::fit({540, 960});
            render::build_draw_list(game().scene(), list, frame);
            const int n = std::max(1, std::atoi(argv[i + 1]));
            for (int k = 0; k < n; ++k) {
                if (ticking) game().frames(1);
                render::build_draw_list(game().scene(), list, frame);
            }
            return 0;
        }
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--png") == 0) {
            render::OffscreenBackend screen(540, 960);
            render::DrawList list;
            render::build_draw_list(game().scene(), list, screen.frame());
            screen.paint(list);
            return screen.save_png(argv[i + 1]) ? 0 : 1;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf(
        "targets: draw-list build under 5 us, software paint under 0.8 ms at 540 x 960 "
        "and 1.2 ms at 1080 x 1920 (the fight); compare with writing the pixels once\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
