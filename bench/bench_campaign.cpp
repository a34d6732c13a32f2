// A headless campaign at expert skill: the bot plays every level there is through the real
// frame loop, input path and content, with null render and audio. Reports game seconds per
// wall second (the real-time factor), the wall time per level and the peak memory.

#include <benchmark/benchmark.h>

#include "app/campaign.hpp"

namespace {

void BM_CampaignExpert(benchmark::State& state) {
    app::Options o;
    std::string error;
    o.autoplay = app::parse_skill("expert", error);
    o.campaign = true;
    double game = 0, wall = 0;
    std::size_t levels = 0, rss = 0;
    for (auto _ : state) {
        const app::CampaignRun run = app::play_campaign(o);
        game += run.game_seconds;
        wall += run.wall_seconds;
        levels += run.levels.size();
        rss = run.peak_rss_kib;
    }
    state.counters["realtime_x"] = wall > 0 ? game / wall : 0;
    state.counters["ms_per_level"] = levels ? 1000.0 * wall / static_cast<double>(levels) : 0;
    state.counters["peak_rss_MiB"] = static_cast<double>(rss) / 1024.0;
}
BENCHMARK(BM_CampaignExpert)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
