// The crowd chase's small rules on a bare scene: which enemy the hero faces, the side-facing
// detector's table, the blink-out and the line clearer.

#include <gtest/gtest.h>

#include <cmath>

#include "core/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"
#include "prototypes/CombosPanelNew.hpp"
#include "prototypes/EnemiesDector.hpp"
#include "prototypes/EnemyFollow.hpp"
#include "prototypes/PlayerMovement.hpp"

using engine::Vec3;

namespace {

struct Bare : ::testing::Test {
    engine::Scene scene;
    void frame() {
        scene.tick(1.0f / 60.0f);
        scene.end_frame();
    }
};

using ClosestEnemy = Bare;

TEST_F(ClosestEnemy, NearestFirstAndTheEarlierOfEquals) {
    auto& hero = scene.create_object("Hero");
    auto& movement = hero.add_component<PlayerMovement>();
    std::vector<engine::Ref<core::NavAgent>> crowd;
    // Distances 2, 5 and 5; the two at 5 on different sides.
    const Vec3 at[] = {{0, 0, 2}, {3, 0, 4}, {-5, 0, 0}};
    std::vector<engine::SceneObject*> enemies;
    for (int i = 0; i < 3; ++i) {
        auto& e = scene.create_object("Enemy_" + std::to_string(i + 1));
        e.transform().set_position(at[i]);
        crowd.emplace_back(&e.add_component<core::NavAgent>());
        enemies.push_back(&e);
    }
    frame();
    movement.StopRunning(crowd);
    EXPECT_FALSE(movement.running);
    ASSERT_EQ(movement.Current_Enemies.size(), 3u);
    EXPECT_EQ(movement.Closest_Enemy.get(), enemies[0]);
    frame();
    // Held, the hero turns to look at it.
    EXPECT_NEAR(hero.transform().forward().z, 1.0f, 1e-4f);

    movement.RemoveEnemy(enemies[0]);
    EXPECT_EQ(movement.Closest_Enemy.get(), enemies[1]);
    frame();
    EXPECT_NEAR(hero.transform().forward().x, 0.6f, 1e-4f);
    EXPECT_NEAR(hero.transform().forward().z, 0.8f, 1e-4f);

    movement.RemoveEnemy(enemies[0]);  // no longer listed: nothing changes
    EXPECT_EQ(movement.Current_Enemies.size(), 2u);
    movement.RemoveEnemy(enemies[1]);
    EXPECT_EQ(movement.Closest_Enemy.get(), enemies[2]);
    movement.RemoveEnemy(enemies[2]);
    EXPECT_FALSE(movement.Closest_Enemy);

    // Back in running mode the hero faces the world's forward axis again.
    movement.running = true;
    frame();
    EXPECT_NEAR(hero.transform().forward().z, 1.0f, 1e-5f);
}

using Detector = Bare;

TEST_F(Detector, TurnsTheCharacterOnlyFromExactly90Or270) {
    struct Case {
        bool right;
        const char* tag;
        float yaw;
        float yaw_after;
        float canvas_x_after;  // Health_Canvas local scale x
    };
    const Case cases[] = {
        {false, "Enemy", 90, 270, -1},  {true, "Enemy", 270, 90, 1},
        {true, "Enemy", 90, 90, 0.5f},  {false, "Enemy", 270, 270, 0.5f},
        {false, "Enemy", 89, 89, 0.5f}, {true, "Enemy", 270.5f, 270.5f, 0.5f},
        {false, "Enemy", 0, 0, 0.5f},   {false, "Player", 90, 90, 0.5f},
    };
    for (const Case& c : cases) {
        auto& character = scene.create_object("Character");
        character.transform().set_local_euler_angles({0, c.yaw, 0});
        auto& canvas = scene.create_object("Health", &character).add_component<engine::UiRect>();
        canvas.transform().set_local_scale({0.5f, 1, 1});
        auto& side = scene.create_object("Side", &character).add_component<EnemiesDector>();
        side.Right = c.right;
        side.parent = &character;
        side.Health_Canvas = &canvas;
        auto& other = scene.create_object("Other");
        other.set_tag(c.tag);
        auto& collider = other.add_component<engine::Collider>();
        frame();
        side.on_trigger_enter(collider);
        SCOPED_TRACE(std::string(c.right ? "right" : "left") + " " + c.tag + " at " +
                     std::to_string(c.yaw));
        EXPECT_NEAR(EnemiesDector::yaw_of(character.transform()), c.yaw_after, 1e-3f);
        EXPECT_EQ(canvas.transform().local_scale().x, c.canvas_x_after);
        scene.destroy(character);
        scene.destroy(other);
        frame();
    }
}

using BlinkOut = Bare;

TEST_F(BlinkOut, TwoFlickersThenTheEnemyIsGoneAfterAFifthOfASecond) {
    auto& enemy = scene.create_object("Enemy");
    enemy.add_component<EnemyFollow>();
    auto& look = scene.create_object("Body", &enemy).add_component<engine::Visual>();
    engine::Ref<engine::SceneObject> alive(&enemy);
    frame();
    enemy.get_component<EnemyFollow>()->Anim_Blink();
    // The look frame by frame, runs of the same value taken once: off, on, off, on (the last
    // off comes with the destroy).
    std::vector<bool> runs;
    int frames_alive = 0;
    while (alive && frames_alive < 60) {
        frame();
        if (!alive) break;
        ++frames_alive;
        if (runs.empty() || runs.back() != look.visible) runs.push_back(look.visible);
    }
    EXPECT_EQ(runs, (std::vector<bool>{false, true, false, true}));
    // 0.2 s is twelve frames at 60 a second: the object goes at the end of the twelfth frame
    // after the call, having lived through the eleven before it.
    EXPECT_FALSE(alive);
    EXPECT_EQ(frames_alive, 11);
}

using LineClearer = Bare;

TEST_F(LineClearer, DeletesEveryLineUnderThePanelAndNothingElse) {
    auto& panel = scene.create_object("Panel");
    for (int i = 0; i < 3; ++i)
        scene.create_object("Line", &panel);
    auto& clearer = scene.create_object("Clearer").add_component<CombosPanelNew>();
    clearer.parent = &panel;
    frame();
    EXPECT_TRUE(clearer.call_operation("Delete_UILINES"));
    frame();
    EXPECT_EQ(panel.transform().child_count(), 0u);
    EXPECT_FALSE(panel.is_destroyed());
}

}  // namespace
