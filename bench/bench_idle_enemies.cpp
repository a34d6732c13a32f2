// The menu of a level that holds N idle enemies, off screen behind the hero, as the headless
// front end steps it: the frame time, and heap allocations per steady frame. The cost an idle
// enemy adds is the difference of two sizes; wall time on a shared machine is noisy, so the
// instruction count is taken by tools/count-instructions.sh, which runs this program under
// callgrind with TB_COUNT_FRAMES and TB_COUNT_ENEMIES set (then it only steps that many frames
// of that size).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/session.hpp"
#include "engine/null_audio_output.hpp"

#include "count_allocations.hpp"

namespace {

namespace fs = std::filesystem;

// A copy of the game's content whose level 1:1 holds `enemies` road bandits 12 units apart,
// the first two on the roster as a level of two has them.
fs::path content_with_enemies(const fs::path& dir, int enemies) {
    const fs::path content = dir / "content";
    fs::copy(TRACEBLADE_SOURCE_CONTENT, content, fs::copy_options::recursive);
    std::ofstream level(content / "Chapters" / "Chapter 1" / "Level_1.json", std::ios::trunc);
    level << R"({"name": "Level_1", "tag": "Level", "components": [{"type": "LevelManagerNew", )"
          << R"("fields": {"Enemies": [)";
    for (int i = 0; i < enemies && i < 2; ++i)
        level << (i ? ", " : "") << "\"Enemy_" << i + 1 << '"';
    level << "]}}], \"children\": [";
    for (int i = 0; i < enemies; ++i)
        level << (i ? ",\n" : "") << "{\"name\": \"Enemy_" << i + 1
              << R"(", "template": "Enemy_Chapter1", "position": [)" << 12 * (i + 1)
              << R"(, 0, 0], "components": [{"type": "Enemy", "fields": {"EnemyName": "Bandit", )"
              << R"("Pattern1": ["14"], "Pattern2": ["036"]}}]})";
    level << "]}\n";
    return content;
}

struct IdleMenu {
    fs::path dir;
    engine::NullAudioOutput audio;
    app::Session session;
    std::string error;

    explicit IdleMenu(int enemies) {
        std::string tmpl = (fs::temp_directory_path() / "tb-bench-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        app::Options o;
        o.data_dir = (dir / "data").string();
        o.content_dir = content_with_enemies(dir, enemies).string();
        if (auto err = session.init(o, &audio)) {
            error = *err;
            return;
        }
        // Past the menu's opening animations: what is left is the idle scene.
        for (int i = 0; i < 240; ++i)
            session.step(kDt);
    }
    ~IdleMenu() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static constexpr float kDt = 1.0f / 60.0f;
};

// Kept out of line so callgrind can count exactly these frames (--toggle-collect).
[[gnu::noinline]] void idle_frames(app::Session& session, long frames) {
    for (long i = 0; i < frames; ++i)
        session.step(IdleMenu::kDt);
}

void BM_IdleFrameWithEnemies(benchmark::State& state) {
    IdleMenu menu(static_cast<int>(state.range(0)));
    if (!menu.error.empty()) {
        state.SkipWithError(menu.error.c_str());
        return;
    }
    const long long before = g_allocations.load();
    for (auto _ : state)
        idle_frames(menu.session, 1);
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load() - before) /
                                         static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleFrameWithEnemies)->Arg(2)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (const char* frames = std::getenv("TB_COUNT_FRAMES")) {
        // Under callgrind: the same frames, a fixed number of them, of one size.
        const char* enemies = std::getenv("TB_COUNT_ENEMIES");
        IdleMenu menu(enemies ? std::atoi(enemies) : 256);
        if (!menu.error.empty()) {
            std::fprintf(stderr, "%s\n", menu.error.c_str());
            return 1;
        }
        idle_frames(menu.session, std::atol(frames));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
