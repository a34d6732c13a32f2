// Physics steps over a level's run as the campaign has it: twelve ground slabs, a hero body
// standing on one, and eight enemies ahead, each with a solid body box and a range trigger in
// a child, all under the level's object. Three cases: the hero asleep on the ground (most
// steps of a fight), the hero running along the ground towards the enemies, and the hero
// standing while an enemy under the level moves. Each reports heap allocations per steady step.
//
// Wall time on a shared machine is noisy; for instruction counts run it under callgrind with
// TB_COUNT_STEPS set (and TB_COUNT_CASE = resting, running or enemy moving): it then steps
// only that many steps of that case inside counted_steps(), e.g.
//   TB_COUNT_STEPS=1000 TB_COUNT_CASE=running valgrind --tool=callgrind --collect-atstart=no
//       --toggle-collect='*counted_steps*' build/default/bench/bench_engine_physics

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/physics.hpp"
#include "engine/scene.hpp"

#include "count_allocations.hpp"

namespace {

using namespace engine;

constexpr float kStep = 0.02f;

struct Run {
    Scene scene;
    PhysicsWorld world{scene};
    SceneObject* hero = nullptr;
    SceneObject* enemy = nullptr;

    Run() {
        for (int i = 0; i < 12; ++i) {
            SceneObject& g = scene.create_object("Ground_" + std::to_string(i + 1));
            g.transform().set_position({-10.0f + 20.0f * static_cast<float>(i), -8.0f, 0});
            g.add_component<Collider>().set_box({20, 16, 6});
        }
        hero = &scene.create_object("Player");
        hero->add_component<RigidBody>();
        hero->add_component<Collider>().set_box({0.8f, 1.8f, 0.8f}, {0, 0.9f, 0});
        SceneObject& level = scene.create_object("Level");
        for (int i = 0; i < 8; ++i) {
            SceneObject& e = level.create_child("Enemy_" + std::to_string(i + 1));
            e.transform().set_position({12.0f * static_cast<float>(i + 1), 0, 0});
            e.add_component<Collider>().set_box({0.8f, 1.8f, 0.8f}, {0, 0.9f, 0});
            SceneObject& range = e.create_child("Range");
            range.transform().set_local_position({-4, 0, 0});
            range.add_component<Collider>().set_box({0.5f, 3, 3}, {0, 1.5f, 0}).set_trigger(true);
            if (!enemy) enemy = &e;
        }
        // Long enough for the hero to land and fall asleep.
        for (int i = 0; i < 100; ++i) {
            scene.tick(kStep);
            scene.end_frame();
        }
    }
};

enum class Case { Resting, Running, EnemyMoving };

// One step of a case; `t` counts the steps.
void step_case(Run& run, Case c, long t) {
    if (c == Case::Running) {
        // Over one slab towards the first enemy's trigger, never into it, and back: steady
        // running, with no new contact (a seam between slabs, or a trigger, is a new one).
        const float x = 1 + static_cast<float>(t % 200) * 0.02f;
        run.hero->transform().set_position({x, run.hero->transform().position().y, 0});
    } else if (c == Case::EnemyMoving) {
        const float x = 12.0f + static_cast<float>(t % 50) * 0.01f;
        run.enemy->transform().set_local_position({x, 0, 0});
    }
    run.world.step(run.scene, kStep);
}

// Kept out of line so callgrind can count exactly these steps (--toggle-collect).
[[gnu::noinline]] void counted_steps(Run& run, Case c, long steps) {
    for (long t = 0; t < steps; ++t)
        step_case(run, c, t);
}

void BM_PhysicsStep(benchmark::State& state, Case c) {
    Run run;
    long t = 0;
    for (int i = 0; i < 300; ++i)
        step_case(run, c, t++);
    const long long before = g_allocations.load();
    for (auto _ : state)
        step_case(run, c, t++);
    state.counters["allocs_per_step"] = allocations_per(before, state.iterations());
}
BENCHMARK_CAPTURE(BM_PhysicsStep, HeroResting, Case::Resting);
BENCHMARK_CAPTURE(BM_PhysicsStep, HeroRunning, Case::Running);
BENCHMARK_CAPTURE(BM_PhysicsStep, EnemyMoving, Case::EnemyMoving);

}  // namespace

int main(int argc, char** argv) {
    if (const char* steps = std::getenv("TB_COUNT_STEPS")) {
        const char* name = std::getenv("TB_COUNT_CASE");
        Case c = Case::Resting;
        if (name && std::strcmp(name, "running") == 0) {
            c = Case::Running;
        } else if (name && std::strcmp(name, "enemy moving") == 0) {
            c = Case::EnemyMoving;
        } else if (name && *name && std::strcmp(name, "resting") != 0) {
            std::fprintf(stderr,
                         "TB_COUNT_CASE: unknown case '%s' (resting, running or enemy moving)\n",
                         name);
            return 2;
        }
        Run run;
        for (long t = 0; t < 300; ++t)
            step_case(run, c, t);
        counted_steps(run, c, std::atol(steps));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
