// Agents on the navigation mesh: they go round walls, never through them, on either kind of
// mesh, and stand still once switched off.

#include <gtest/gtest.h>

#include <cmath>

#include "core/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"

using engine::Vec3;

namespace {

struct Arena {
    engine::Scene scene;
    engine::SceneObject* floor = nullptr;
    engine::SceneObject* walls = nullptr;

    Arena() {
        floor = &scene.create_object("Floor");
        floor->transform().set_position({0, -0.5f, 0});
        floor->add_component<engine::Collider>().set_box({20, 1, 20});
        walls = &scene.create_object("Walls");
        auto& surface = floor->add_component<core::NavMeshSurface>();
        surface.obstacles = walls;
    }
    engine::Collider& wall(Vec3 center, Vec3 size, float yaw = 0) {
        auto& w = scene.create_object("Wall", walls);
        w.transform().set_position(center);
        w.transform().set_euler_angles({0, yaw, 0});
        return w.add_component<engine::Collider>().set_box(size);
    }
    core::NavAgent& agent(Vec3 at) {
        auto& o = scene.create_object("Agent");
        o.transform().set_position(at);
        auto& a = o.add_component<core::NavAgent>();
        a.stopping_distance = 0.1f;
        return a;
    }
    void frame() {
        scene.tick(1.0f / 60.0f);
        scene.end_frame();
    }
};

// Inside the box itself, in its own frame.
bool inside(const engine::Collider& box, Vec3 p) {
    Vec3 local = box.transform().rotation().conjugate() * (p - box.world_center());
    Vec3 h = box.world_half_extents();
    return std::fabs(local.x) < h.x && std::fabs(local.z) < h.z;
}

TEST(Navigation, AgentGoesRoundAWallAndNeverThroughIt) {
    Arena arena;
    // A wall across the way, open at both ends, and a tilted block on the way round one side.
    engine::Collider& wall = arena.wall({-1, 1, 0}, {14, 2, 0.6f});
    engine::Collider& block = arena.wall({6.5f, 1, -2}, {1.5f, 2, 1.5f}, 30);
    core::NavAgent& agent = arena.agent({0, 0, -5});
    arena.frame();
    const core::NavMesh* mesh = arena.floor->get_component<core::NavMeshSurface>()->mesh();
    ASSERT_TRUE(mesh);
    ASSERT_TRUE(agent.set_destination({0, 0, 5}));

    float widest = 0;
    bool arrived = false;
    for (int f = 0; f < 60 * 20 && !arrived; ++f) {
        arena.frame();
        Vec3 p = agent.transform().position();
        ASSERT_FALSE(inside(wall, p)) << "frame " << f << " at " << p.x << "," << p.z;
        ASSERT_FALSE(inside(block, p)) << "frame " << f << " at " << p.x << "," << p.z;
        widest = std::max(widest, p.x);
        arrived = std::hypot(p.x, p.z - 5) < 0.2f && !agent.has_path();
    }
    EXPECT_TRUE(arrived);
    // The short way round is the wall's right-hand end at x = 6.
    EXPECT_GT(widest, 6.0f);
    EXPECT_EQ(agent.velocity().length(), 0.0f);
}

TEST(Navigation, AStraightWalkIntoAWallStopsAtIt) {
    Arena arena;
    engine::Collider& wall = arena.wall({0, 1, 0}, {20, 2, 0.6f});  // wall to wall: no way
    core::NavAgent& agent = arena.agent({0, 0, -3});
    arena.frame();
    const core::NavMesh* mesh = arena.floor->get_component<core::NavMeshSurface>()->mesh();
    ASSERT_TRUE(mesh);
    // Told to go behind it, the agent walks to the nearest reachable point and stops there.
    agent.set_destination({0, 0, 3});
    for (int f = 0; f < 300; ++f) {
        arena.frame();
        ASSERT_FALSE(inside(wall, agent.transform().position()));
    }
    EXPECT_LT(agent.transform().position().z, -0.3f);
    // A straight step through the wall slides along it instead.
    Vec3 stop = mesh->move_along({0, 0, -1}, {0.3f, 0, 1});
    EXPECT_LT(stop.z, -0.3f);
}

TEST(Navigation, ASwitchedOffAgentStandsStill) {
    Arena arena;
    core::NavAgent& agent = arena.agent({0, 0, -5});
    arena.frame();
    ASSERT_TRUE(agent.set_destination({0, 0, 5}));
    for (int f = 0; f < 10; ++f)
        arena.frame();
    EXPECT_GT(agent.velocity().length(), 1.0f);
    agent.set_enabled(false);
    Vec3 at = agent.transform().position();
    for (int f = 0; f < 30; ++f)
        arena.frame();
    EXPECT_EQ(agent.velocity().length(), 0.0f);
    EXPECT_EQ(agent.transform().position().z, at.z);
}

TEST(NavigationBuild, AFloorWithNothingToStandOnIsOneClearError) {
    core::NavBuildInput in;
    in.floor = {{0, -0.5f, 0}, {5, 0.5f, 5}, {}};
    in.obstacles.push_back({{0, 1, 0}, {6, 1, 6}, {}});  // covers it all
    {
        std::string error;
        EXPECT_FALSE(core::build_nav_mesh(in, error));
        EXPECT_EQ(error, "no part of the floor is wide enough to walk on");
    }
    in.floor.half = {0, 0.5f, 5};
    std::string error;
    EXPECT_FALSE(core::build_nav_mesh(in, error));
    EXPECT_EQ(error, "the floor has no area to walk on");
}

}  // namespace
