// The hero's advance in the game world: backing off before the enemy answers, the heal and the
// run on after a kill, the win at the last counted kill, the boss's distance window.
#include <gtest/gtest.h>

#include "combat/Enemy.hpp"
#include "combat/EnemyRange.hpp"
#include "combat/PlayerController.hpp"
#include "combat/PlayerMovementNew.hpp"
#include "engine/ui.hpp"
#include "flow/MainManager.hpp"
#include "support/game_fixture.hpp"
#include "tracing/PatterDrawerNew.hpp"

using engine::SceneObject;

namespace {

class Advance : public support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        MainManager::bossfight = MainManager::gameover = false;
        build_world();
        hero = scene().find("Player");
        movement = hero->get_component<PlayerMovementNew>();
        flow = scene().find("Main Camera")->get_component<MainManager>();
        ASSERT_NE(movement, nullptr);
        ASSERT_NE(flow, nullptr);
        SceneObject& foe = scene().create_object("Foe");
        enemy = &foe.add_component<Enemy>();
        enemy->Pattern1 = {"01"};
        enemy->Pattern2 = {"12"};
        scene().find("Main Camera")->get_component_in_children<PatterDrawerNew>(true)->enemy =
            enemy;
        frames(2);
    }
    void place(float hero_x, float enemy_x) {
        hero->transform().set_position({hero_x, 0, 0});
        enemy->transform().set_position({enemy_x, 0, 0});
    }
    float gap() const { return enemy->transform().position().x - hero->transform().position().x; }
    SceneObject* hero = nullptr;
    PlayerMovementNew* movement = nullptr;
    MainManager* flow = nullptr;
    Enemy* enemy = nullptr;
};

TEST_F(Advance, TheHeroBacksOffUntilTheEnemyMayAnswer) {
    place(100, 101.5f);  // 1.5 apart after the hero's attack, clear of the level's enemies
    movement->FinishedAttacking();
    EXPECT_TRUE(movement->getback);
    EXPECT_EQ(enemy->Current_Pattern, 0);
    seconds(1.0f);
    EXPECT_FALSE(movement->getback);
    EXPECT_GE(gap(), PlayerMovementNew::kKeepApart);
    EXPECT_LT(gap(), PlayerMovementNew::kKeepApart + 0.1f);
    EXPECT_EQ(enemy->Current_Pattern, 1) << "the enemy answered and moves on to its next group";
    // Far enough already: the enemy answers at once.
    place(120, 122);
    movement->FinishedAttacking();
    EXPECT_FALSE(movement->getback);
    EXPECT_EQ(enemy->Current_Pattern, 2);
}

TEST_F(Advance, AKillHealsAndRunsOnTheLastCountedKillWins) {
    auto* fighter = hero->get_component<PlayerController>();
    flow->max_enemies = 2;
    flow->current_killed_enemy = 1;
    enemy->dead = true;
    SceneObject* above = scene().find("Main Camera/Canvas/InGame/PlayerCommentPanel");
    ASSERT_NE(above, nullptr);
    struct Case {
        int before, after;
        const char* figure;  // what the hero's heal figure reads; empty: none shown
    };
    for (const Case& c : {Case{85, 100, "+15"}, Case{60, 80, "+20"}, Case{100, 100, ""}}) {
        SCOPED_TRACE(c.before);
        place(300, 300);  // running on, well clear of the level's own enemies
        seconds(1.2f);    // the last figure is gone
        ASSERT_EQ(above->transform().child_count(), 0u);
        fighter->hp = c.before;
        movement->run = false;
        movement->FinishedAttacking();
        frames(1);
        EXPECT_EQ(fighter->hp, c.after);
        EXPECT_TRUE(movement->run);
        if (*c.figure) {
            ASSERT_EQ(above->transform().child_count(), 1u);
            auto* text = above->get_component_in_children<engine::UiText>(true);
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->text, c.figure);
        } else {
            EXPECT_EQ(above->transform().child_count(), 0u) << "no figure for a heal of nothing";
        }
    }
    const float x = hero->transform().position().x;
    frames(10);
    EXPECT_GT(hero->transform().position().x, x) << "running on to the next enemy";
    movement->run = false;
    flow->current_killed_enemy = 2;
    fighter->hp = 50;
    movement->FinishedAttacking();
    EXPECT_EQ(fighter->hp, 50) << "no heal at the win";
    EXPECT_FALSE(movement->run);
}

TEST_F(Advance, TheBossAnswersOnlyFromItsWindowEvenAfterALongFrame) {
    MainManager::bossfight = true;
    place(100, 102.6f);  // too close for the boss
    movement->FinishedAttacking();
    EXPECT_TRUE(movement->getback);
    // Uneven, long frames must not carry the hero over the 0.1-wide window.
    for (int i = 0; i < 200 && (movement->getback || movement->getclose); ++i)
        world_->step(i % 3 == 0 ? 0.25f : 1.0f / 60.0f);
    EXPECT_FALSE(movement->getback || movement->getclose);
    EXPECT_GE(gap(), PlayerMovementNew::kBossNear);
    EXPECT_LE(gap(), PlayerMovementNew::kBossFar);
    EXPECT_EQ(enemy->Current_Pattern, 1);
    MainManager::bossfight = false;
}

TEST_F(Advance, TheHeroRunsItsTunedSpeedAtAnyFrameRate) {
    // One second of running at each display rate covers the tuned speed: the step of a
    // frame is bounded only when the frame itself is too long.
    for (float hz : {30.0f, 60.0f, 144.0f}) {
        place(200, 260);
        movement->run = true;
        for (int i = 0; i < static_cast<int>(hz); ++i)
            world_->step(1.0f / hz);
        movement->run = false;
        EXPECT_NEAR(hero->transform().position().x - 200, movement->run_speed, 0.01f)
            << hz << " Hz";
    }
}

TEST_F(Advance, ALongHitchCannotCarryTheHeroThroughAnEncounter) {
    // The level's first enemy stands ahead: a run of one-second frames still meets it.
    SceneObject* level = scene().find_with_tag("Level");
    ASSERT_NE(level, nullptr);
    auto* first = level->get_component_in_children<EnemyRange>(true);
    ASSERT_NE(first, nullptr);
    const float trigger_x = first->transform().position().x;
    hero->transform().set_position({trigger_x - 3, 0, 0});
    movement->run = true;
    for (int i = 0; i < 100 && movement->run; ++i)
        world_->step(1.0f);
    EXPECT_FALSE(movement->run) << "the encounter stopped the hero";
    EXPECT_LT(hero->transform().position().x, trigger_x + 0.5f);
}

}  // namespace
