// The crowd chase as a player plays it, through the real frame loop with pointer input: hold to
// run, a crowd holds the hero, taps kill, and the cleared crowd lets it run on.

#include <gtest/gtest.h>

#include <cmath>

#include "core/navigation.hpp"
#include "engine/animation.hpp"
#include "engine/visual.hpp"
#include "prototypes/CrowdManager.hpp"
#include "prototypes/EnemyFollow.hpp"
#include "prototypes/PlayerMovement.hpp"
#include "prototypes/crowd_look.hpp"
#include "support/game_fixture.hpp"

namespace {

class CrowdChase : public support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        build_prototype("crowd");
        ASSERT_TRUE(scene().find("Hero"));
    }
    void press() {
        scene().input.pointer_down_at({540, 1300});
        frames(1);
    }
    void release() {
        scene().input.pointer_up_at({540, 1300});
        frames(1);
    }
    // Down and up within one frame, as a quick click or touch can be.
    void quick_tap() {
        scene().input.pointer_down_at({540, 1300});
        scene().input.pointer_up_at({540, 1300});
        frames(1);
    }
    engine::SceneObject& hero() const { return *scene().find("Hero"); }
    PlayerMovement& movement() const { return *hero().get_component<PlayerMovement>(); }
    float hero_z() const { return hero().transform().position().z; }
    CrowdManager& crowd(const char* name) const {
        return *scene().find(name)->get_component<CrowdManager>();
    }
    // Holds until the hero is stopped by a crowd (or the frames run out).
    void run_until_held(int max_frames = 600) {
        press();
        for (int f = 0; f < max_frames && movement().running; ++f)
            frames(1);
    }
};

TEST_F(CrowdChase, HoldRunsAndReleaseStopsInTheSameFrame) {
    const float start = hero_z();
    frames(10);
    EXPECT_EQ(hero_z(), start) << "nothing moves before a press";
    press();
    const float step = movement().run_speed / 60.0f;
    EXPECT_NEAR(hero_z() - start, step, 1e-4f);
    frames(29);
    EXPECT_NEAR(hero_z() - start, 30 * step, 1e-3f);
    auto* anim = hero().get_component<engine::AnimationController>();
    EXPECT_EQ(anim->get_float("Speed"), movement().run_speed);
    EXPECT_EQ(anim->current_state(), "Run");
    const float held_at = hero_z();
    release();
    EXPECT_EQ(hero_z(), held_at);
    EXPECT_EQ(anim->get_float("Speed"), 0.0f);
    frames(20);
    EXPECT_EQ(hero_z(), held_at);
}

TEST_F(CrowdChase, CrowdHoldsTheHeroTapsKillAndTheClearedCrowdLetsItRunOn) {
    CrowdManager& first = crowd("Crowd_1");
    const std::size_t crowd_size = first.Enemies.size();
    ASSERT_GE(crowd_size, 3u);
    std::vector<engine::Ref<engine::SceneObject>> enemies;
    for (const auto& a : first.Enemies)
        enemies.emplace_back(&a->object());

    run_until_held();
    ASSERT_FALSE(movement().running);
    EXPECT_EQ(log_.count("Stop Running"), 1);
    EXPECT_EQ(movement().Current_Enemies.size(), crowd_size);
    ASSERT_TRUE(movement().Closest_Enemy);
    // Sent once to where the hero stood; the crowd's line is off from now on.
    const engine::Vec3 stood = hero().transform().position();
    for (const auto& a : first.Enemies) {
        EXPECT_EQ(a->destination().x, stood.x);
        EXPECT_EQ(a->destination().z, stood.z);
    }
    EXPECT_FALSE(first.get_component<engine::Collider>()->enabled());
    // Held, the hero stands though the pointer is still down; the crowd walks in.
    const float held_at = hero_z();
    frames(30);
    EXPECT_EQ(hero_z(), held_at);
    for (const auto& a : first.Enemies)
        EXPECT_GT(a->velocity().length(), 0.5f) << a->object().name();
    release();

    // Tap until the crowd is gone: every tap strikes, the struck leave every list. Every other
    // tap is down and up within a frame.
    auto* anim = hero().get_component<engine::AnimationController>();
    int taps = 0;
    for (; taps < 40 && !first.Enemies.empty(); ++taps) {
        if (taps % 2) {
            quick_tap();
        } else {
            press();
            release();
        }
        // The strike starts afresh at every tap, also in the middle of the last one.
        frames(1);
        EXPECT_TRUE(anim->current_state() == "Skill_G" || anim->current_state() == "Skill_H_return")
            << "tap " << taps << ": " << anim->current_state();
        EXPECT_LT(anim->state_time(), 0.04f) << "tap " << taps;
        frames(17);
        EXPECT_EQ(hero_z(), held_at);
    }
    ASSERT_TRUE(first.Enemies.empty()) << "after " << taps << " taps";
    EXPECT_EQ(log_.count("Attack"), taps);
    EXPECT_TRUE(movement().Current_Enemies.empty());
    EXPECT_FALSE(movement().Closest_Enemy);
    EXPECT_TRUE(movement().running);
    EXPECT_TRUE(PlayerMovement::attack_name == "Skill_G" ||
                PlayerMovement::attack_name == "Skill_H_return");

    // The cleared hero stands until the next press; the dead fall and blink out.
    const float cleared_at = hero_z();
    seconds(1.5f);
    EXPECT_EQ(hero_z(), cleared_at);
    for (const auto& e : enemies)
        EXPECT_FALSE(e) << "a dead enemy is still in the scene";
    press();
    EXPECT_GT(hero_z(), cleared_at);
    EXPECT_EQ(log_.count("Attack"), taps) << "a press in running mode runs, it does not strike";

    // Back through the same crowd's line: it engages only once.
    release();
    hero().transform().set_position({0, 0, cleared_at - 2});
    frames(2);
    press();
    seconds(1.0f);
    EXPECT_TRUE(movement().running);
    EXPECT_EQ(log_.count("Stop Running"), 1);
    EXPECT_GT(hero_z(), cleared_at + 1);
}

TEST_F(CrowdChase, StruckEnemyPlaysTheDeathOfTheAttackAndLeavesOnLayer10) {
    run_until_held();
    CrowdManager& first = crowd("Crowd_1");
    core::NavAgent* agent = first.Enemies.front().get();
    engine::SceneObject& enemy = agent->object();
    auto* anim = enemy.get_component<engine::AnimationController>();
    PlayerMovement::attack_name = "Skill_H_return";
    enemy.get_component<EnemyFollow>()->Death_Animation();
    frames(1);
    EXPECT_EQ(anim->current_state(), "KnockDown_Back_Smash");
    EXPECT_EQ(enemy.layer(), prototypes::kDyingLayer);
    EXPECT_FALSE(agent->enabled());
    EXPECT_EQ(first.Enemies.size(), 3u);
    for (const auto& e : movement().Current_Enemies)
        EXPECT_NE(e.get(), &enemy);
    // A second contact on the dying enemy changes nothing.
    enemy.get_component<EnemyFollow>()->Death_Animation();
    frames(1);
    EXPECT_EQ(first.Enemies.size(), 3u);
    EXPECT_FALSE(movement().running);

    engine::SceneObject& second = first.Enemies.front()->object();
    PlayerMovement::attack_name = "Skill_G";
    second.get_component<EnemyFollow>()->Death_Animation();
    frames(1);
    EXPECT_EQ(second.get_component<engine::AnimationController>()->current_state(),
              "Damage_Front_Down_KTN_Skill_G");

    engine::SceneObject& third = first.Enemies.front()->object();
    // No attack chosen yet: no death is played, but the enemy still leaves.
    PlayerMovement::attack_name = "";
    third.get_component<EnemyFollow>()->Death_Animation();
    frames(1);
    const std::string& state = third.get_component<engine::AnimationController>()->current_state();
    EXPECT_TRUE(state == "Walk" || state == "Idle") << state;
    EXPECT_EQ(third.layer(), prototypes::kDyingLayer);
    EXPECT_EQ(first.Enemies.size(), 1u);
}

}  // namespace
