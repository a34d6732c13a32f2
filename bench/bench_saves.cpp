// What a save costs where the data directory lives (the system's temporary directory, or
// TB_DATA_DIR): the turn's counters, rewritten after every reward, against progress, which
// also waits for the disk (fsync of the file and of the directory). Wall time is what a turn
// waits; the counters say how many fsyncs each save made.
//
//   TB_DATA_DIR=/path/on/disk bench_saves

#include <benchmark/benchmark.h>
#include <sys/vfs.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/stored_values.hpp"
#include "engine/preferences.hpp"

namespace {

namespace fs = std::filesystem;

void save_loop(benchmark::State& state, const char* key) {
    const char* base = std::getenv("TB_DATA_DIR");
    std::string tmpl =
        ((base && *base ? fs::path(base) : fs::temp_directory_path()) / "tb-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(tmpl.data());
    engine::Preferences prefs(dir);
    core::declare_light_keys(prefs);
    prefs.load();
    prefs.claim_directory();
    // A store as a player's is after a few chapters: progress, settings and every level's stars.
    prefs.set_int("Level", 4);
    prefs.set_int("Chapter", 2);
    prefs.set_int("sound", 1);
    for (int c = 1; c <= 3; ++c)
        for (int l = 1; l <= 10; ++l)
            prefs.set_int("Stars_" + std::to_string(c) + "_" + std::to_string(l), 2);
    prefs.save();
    const std::uint64_t syncs = prefs.syncs();
    int value = 0;
    for (auto _ : state) {
        value = (value + 1) % 4;
        prefs.set_int(key, value);
        if (!prefs.save()) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    state.counters["fsyncs_per_save"] = benchmark::Counter(
        static_cast<double>(prefs.syncs() - syncs), benchmark::Counter::kAvgIterations);
    struct statfs fs_info {};
    if (statfs(dir.c_str(), &fs_info) == 0)
        state.SetLabel(fs_info.f_type == 0x01021994 ? "tmpfs" : "on disk");
    fs::remove_all(dir);
}

void BM_SaveTurnCounters(benchmark::State& state) {
    save_loop(state, "at2");
}
void BM_SaveProgress(benchmark::State& state) {
    save_loop(state, "Level");
}
BENCHMARK(BM_SaveTurnCounters)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveProgress)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
