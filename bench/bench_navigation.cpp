// The crowd chase's navigation: building the mesh of a floor with walls (once per scene start)
// and planning a way round them (each agent, a few times a second), on either kind of mesh.

#include <benchmark/benchmark.h>

#include "core/navigation.hpp"

namespace {

core::NavBuildInput chase_floor() {
    core::NavBuildInput in;
    in.floor = {{0, -3, 27}, {7, 3, 40}, {}};
    in.cell_size = 0.15f;  // as the scene sets it
    const core::NavBox walls[] = {
        {{-3.65f, 0.9f, 13}, {2.85f, 0.9f, 0.25f}, {}},
        {{-3.5f, 0.9f, 8}, {1, 0.9f, 0.7f}, {}},
        {{2.2f, 0.4f, 12}, {0.7f, 0.4f, 0.7f}, {}},
        {{-2.9f, 0.9f, 31.5f}, {4.1f, 0.9f, 0.25f}, {}},
        {{2.5f, 0.6f, 25.8f}, {0.5f, 0.6f, 0.5f}, {}},
    };
    in.obstacles.assign(std::begin(walls), std::end(walls));
    return in;
}

void BM_NavMeshBuild(benchmark::State& state) {
    const core::NavBuildInput in = chase_floor();
    for (auto _ : state) {
        std::string error;
        auto mesh = core::build_nav_mesh(in, error);
        benchmark::DoNotOptimize(mesh.get());
    }
}
BENCHMARK(BM_NavMeshBuild)->Unit(benchmark::kMillisecond);

void BM_NavPathRoundAWall(benchmark::State& state) {
    std::string error;
    auto mesh = core::build_nav_mesh(chase_floor(), error);
    std::vector<engine::Vec3> corners;
    for (auto _ : state) {
        // From behind the second crowd's wall to the hero standing in front of it.
        mesh->find_path({-4.5f, 0, 32.5f}, {0, 0, 28}, corners);
        benchmark::DoNotOptimize(corners.data());
    }
}
BENCHMARK(BM_NavPathRoundAWall)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
