// The swipe duel through the real frame loop: touches injected as the platform reports them,
// judged on the canvas, the bar, the hero's growth, and the two outcomes.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "boss/SwipeDetector.hpp"
#include "boss/SwipeTrail.hpp"
#include "combat/Enemy.hpp"
#include "combat/EnemyRange.hpp"
#include "combat/PlayerController.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/visual.hpp"
#include "flow/MainManager.hpp"
#include "presentation/AudioManager.hpp"
#include "presentation/PauseMenu.hpp"
#include "support/game_fixture.hpp"
#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternsSpawner.hpp"

using engine::InputEvent;
using engine::SceneObject;

namespace {

class Duel : public support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        store_before_build("Level", 5);
        build_world({}, &audio);
        hub = scene().find("Main Camera");
        flow = hub->get_component<MainManager>();
        flow->TaptoPlay();
        seconds(1.2f);  // the menu makes way; the hero runs
        hero = scene().find("Player");
        boss = scene().find("Level_5/Boss");
        ASSERT_NE(boss, nullptr);
        // Straight to the boss: just short of its trigger, then into it.
        SceneObject* range = boss->find("Range");
        boss_range = range->get_component<EnemyRange>();
        if (tuning) {
            boss_range->duel_speed = tuning->x;
            boss_range->duel_reward = tuning->y;
        }
        const float x = range->transform().position().x;
        hero->transform().set_position({x - 1.2f, 0, 0});
        frames(1);
        seconds(0.3f);
        ASSERT_TRUE(MainManager::bossfight);
        duel_object = hub->find("SwipeManager");
        ASSERT_FALSE(duel_object->active_self()) << "the duel waits for the camera";
        seconds(1.5f);
        ASSERT_TRUE(duel_object->active_self());
        duel = duel_object->get_component<SwipeDetector>();
        trail = duel_object->get_component<SwipeTrail>();
        audio.clear_log();
    }

    void touch(InputEvent::Kind kind, engine::Vec2 p, int finger = 1) {
        scene().input.push({kind, finger, p, {}});
        frames(1);
    }
    // One finger down at `from`, then a move to each x in turn, a frame apart.
    void rub(float y, std::initializer_list<float> xs, float from) {
        touch(InputEvent::Kind::TouchDown, {from, y});
        for (float x : xs)
            touch(InputEvent::Kind::TouchMove, {x, y});
    }
    int rewards() const { return haptics().count(core::HapticKind::MediumImpact); }
    float bar() const { return duel->progress(); }
    float hero_scale() const { return hero->transform().local_scale().x; }
    engine::AnimationController& hero_anim() const {
        return *hero->get_component<engine::AnimationController>();
    }
    SceneObject* canvas(const char* path) const { return hub->find(std::string("Canvas/") + path); }

    engine::NullAudioOutput audio;
    // Set before SetUp: the boss trigger's duel tuning (drain, reward) instead of the level's.
    std::optional<engine::Vec2> tuning;
    EnemyRange* boss_range = nullptr;
    SceneObject* hub = nullptr;
    SceneObject* hero = nullptr;
    SceneObject* boss = nullptr;
    SceneObject* duel_object = nullptr;
    MainManager* flow = nullptr;
    SwipeDetector* duel = nullptr;
    SwipeTrail* trail = nullptr;
};

TEST_F(Duel, OnlyAHorizontalMoveBeyondTheThresholdCounts) {
    struct Case {
        const char* what;
        engine::Vec2 from, to;
        int rewards;
    } cases[] = {
        {"exactly 20 canvas pixels", {300, 1400}, {320, 1400}, 0},
        {"20.5 canvas pixels", {300, 1400}, {320.5f, 1400}, 1},
        {"a long vertical swipe", {300, 900}, {300, 1800}, 0},
        {"a steep diagonal, 15 across", {300, 900}, {315, 1700}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();  // a fresh duel for each case
        touch(InputEvent::Kind::TouchDown, c.from);
        touch(InputEvent::Kind::TouchMove, c.to);
        EXPECT_EQ(rewards(), c.rewards);
        EXPECT_EQ(duel->started(), c.rewards > 0);
        TearDown();
    }
}

TEST_F(Duel, ARubRewardsEachChangeOfDirectionAndSwipesAreReadOnTheCanvas) {
    // 100 -> 130 -> 160 -> 130: rightward at 130, nothing at 160 (the reference moves along),
    // leftward back at 130.
    rub(1400, {130, 160, 130}, 100);
    EXPECT_EQ(rewards(), 2);
    // A vertical stretch leaves the reference where it was: 25 across from it still counts.
    touch(InputEvent::Kind::TouchMove, {130, 600});
    EXPECT_EQ(rewards(), 2);
    touch(InputEvent::Kind::TouchMove, {155, 600});
    EXPECT_EQ(rewards(), 3);
    // In a half-size window the same 20.5 canvas pixels are 10.25 screen pixels.
    touch(InputEvent::Kind::TouchUp, {155, 600});
    scene().input.set_screen_size({540, 960});
    rub(700, {150 - 10.25f, 150}, 150);
    EXPECT_EQ(rewards(), 5);
}

// Each boss level sets its duel's drain and reward on the boss's trigger; a trigger that sets
// none leaves the duel as the scene built it.
TEST_F(Duel, TheBossLevelTunesItsOwnDuel) {
    ASSERT_GT(boss_range->duel_speed, 0) << "the level file sets its drain";
    EXPECT_FLOAT_EQ(duel->speed, boss_range->duel_speed);
    EXPECT_FLOAT_EQ(duel->reward, boss_range->duel_reward);
    TearDown();
    struct Case {
        const char* what;
        engine::Vec2 set;
        float reward;
    } cases[] = {
        {"a harder duel", {0.004f, 0.02f}, 0.02f},
        {"none set", {0, 0}, SwipeDetector::kGain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tuning = c.set;
        SetUp();
        if (c.set.x > 0) {
            EXPECT_FLOAT_EQ(duel->speed, c.set.x);
        } else {
            EXPECT_GT(duel->speed, 0) << "the scene's own drain";
        }
        EXPECT_FLOAT_EQ(duel->reward, c.reward);
        // A swipe adds the duel's reward, and the drain takes its share of every frame.
        const float start = bar();
        rub(1400, {200}, 100);
        EXPECT_NEAR(bar(), start + c.reward - duel->speed, 1e-5f);
        TearDown();
    }
    tuning.reset();
    SetUp();
}

TEST_F(Duel, TheBarWaitsForTheFirstSwipeThenDrainsOnGameTimeOnly) {
    const float start = bar();
    seconds(5);
    EXPECT_FLOAT_EQ(bar(), start) << "no drain before the first reward";
    rub(1400, {200}, 100);
    const float after_reward = bar();
    EXPECT_NEAR(after_reward, start + duel->reward - duel->speed, 1e-5f);
    seconds(1);
    EXPECT_NEAR(bar(), after_reward - 60 * duel->speed, 1e-4f);
    // Paused (time scale 0), the bar holds: a player who pauses mid-duel does not lose it.
    auto* pause = scene().find_component<PauseMenu>();
    ASSERT_NE(pause, nullptr);
    pause->pause();
    const float held = bar();
    seconds(10);
    EXPECT_FLOAT_EQ(bar(), held);
    pause->resume();
    seconds(1);
    EXPECT_LT(bar(), held);
}

TEST_F(Duel, TheHeroGrowsWithTheBar) {
    struct Case {
        float bar, scale;
    } cases[] = {{0.2f, 1.0f}, {0.6f, 1.5f}, {0.9f, 1.875f}};
    SceneObject* fill = duel->GettingBigger_Progressbar.get();
    for (const Case& c : cases) {
        fill->transform().set_local_scale({c.bar, 1, 1});
        frames(1);
        EXPECT_NEAR(hero_scale(), c.scale, 1e-4f) << "bar " << c.bar;
    }
}

TEST_F(Duel, QuickSwipesClimbThePitchLadderAndTheFeedbackSettlesAfterwards) {
    // Ten rewarded swipes a frame apart: the buff sound climbs 1.0, 1.1, ... 1.9.
    rub(1400, {130, 100, 130, 100, 130, 100, 130, 100, 130, 100}, 100);
    std::vector<float> pitches;
    for (const engine::PlayedSound& s : audio.log())
        if (s.clip == AudioManager::Instance->BuffSFX->clip->name) pitches.push_back(s.pitch);
    ASSERT_EQ(pitches.size(), 10u);
    for (std::size_t i = 0; i < pitches.size(); ++i)
        EXPECT_NEAR(pitches[i], 1.0f + 0.1f * static_cast<float>(i), 1e-4f);
    EXPECT_TRUE(hero_anim().get_bool("GettingBigger"));
    EXPECT_FALSE(canvas("BossFight/SwipeArea/SwipeHint")->active_self());
    // Reward figures land under the finger.
    SceneObject* figures = canvas("BossFight/SwipeArea/Figures");
    ASSERT_EQ(figures->transform().child_count(), 10u);
    const engine::PixelRect r =
        figures->transform().child(9).object().get_component<engine::UiRect>()->rect_in_canvas();
    EXPECT_NEAR(r.center().x, 100, 2);
    EXPECT_NEAR(r.center().y, 1400, 2);
    // 0.45 s after the last one the feedback settles.
    seconds(0.5f);
    EXPECT_FALSE(hero_anim().get_bool("GettingBigger"));
    EXPECT_TRUE(canvas("BossFight/SwipeArea/SwipeHint")->active_self());
    EXPECT_FLOAT_EQ(AudioManager::Instance->BuffSFX->pitch(), 1.0f);
    seconds(0.6f);
    EXPECT_EQ(figures->transform().child_count(), 0u) << "each figure goes after its second";
}

TEST_F(Duel, SwipingOnceThenStoppingLosesToTheBossKick) {
    rub(1400, {200}, 100);
    touch(InputEvent::Kind::TouchUp, {200, 1400});
    int frames_left = 60 * 30;
    while (!duel->over() && frames_left-- > 0)
        frames(1);
    ASSERT_TRUE(duel->over());
    EXPECT_TRUE(log_.contains("Game Over"));
    EXPECT_LE(bar(), 0);
    EXPECT_FALSE(canvas("BossFight/SwipeArea")->active_self());
    EXPECT_FALSE(canvas("BossFight/SwipeBar")->active_self());
    EXPECT_TRUE(canvas("GameOver")->active_self());
    EXPECT_TRUE(MainManager::gameover);
    EXPECT_EQ(boss->get_component<engine::AnimationController>()->current_state(),
              "qvd_Attack_Right_Low_Kick_B_Root");
    seconds(1);
    auto* fighter = hero->get_component<PlayerController>();
    EXPECT_EQ(fighter->hp, 0);
    EXPECT_EQ(hero_anim().current_state(), "Damage_Die_Root");
    EXPECT_FALSE(trail->enabled()) << "the duel reads no touches afterwards";
    // No new turn behind the game-over screen.
    auto* drawer = hub->get_component_in_children<PatterDrawerNew>(true);
    drawer->Enable_DrawArea();
    frames(1);
    EXPECT_FALSE(drawer->object().active_self());
    const int before = rewards();
    rub(1400, {200, 100}, 300);
    EXPECT_EQ(rewards(), before);
}

TEST_F(Duel, ALostDuelIsSeenBeforeRetryComesUp) {
    rub(1400, {200}, 100);
    touch(InputEvent::Kind::TouchUp, {200, 1400});
    for (int i = 0; i < 60 * 30 && !duel->over(); ++i)
        frames(1);
    ASSERT_TRUE(duel->over());
    ASSERT_TRUE(canvas("GameOver")->active_self()) << "the game-over screen comes with the loss";
    auto* fighter = hero->get_component<PlayerController>();
    SceneObject* bar = canvas("InGame/PlayerHealthbar");
    SceneObject* veil = canvas("GameOver/Dim");
    auto distance = [&] {
        const engine::Vec3 d = boss->transform().position() - hero->transform().position();
        return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    };
    auto fallen = [&] {
        const engine::AnimationController& a = hero_anim();
        return a.current_state() == "Damage_Die_Root" &&
               a.current_look().pose_at(a.pose_time()) == "fighter_fall";
    };
    float at_impact = -1;
    bool fall_seen = false;
    // Everything below happens in the window before Retry comes, 1.8 s after the screen.
    for (int i = 0; i < 60 * 18 / 10 - 1; ++i) {
        frames(1);
        if (at_impact < 0 && fighter->hp <= 0) at_impact = distance();
        if (!fall_seen && fallen()) {
            fall_seen = true;
            EXPECT_LT(engine::effective_alpha(*veil), 0.5f)
                << "the veil still lets the fall through";
        }
    }
    ASSERT_GE(at_impact, 0) << "the kick landed before Retry comes";
    // The boss closes in, so its kick (a leg of a 2.4-tall figure) reaches the hero's body.
    EXPECT_LE(at_impact, 1.6f);
    EXPECT_GT(at_impact, 0.5f) << "beside the hero, not through it";
    EXPECT_TRUE(fall_seen);
    EXPECT_TRUE(fallen()) << "and stays down";
    // The hero's own bar shows the blow: it is up and reads 0 over an empty fill.
    EXPECT_TRUE(bar->active_in_hierarchy());
    EXPECT_GT(engine::effective_alpha(*bar), 0.9f);
    EXPECT_EQ(bar->find("HP")->get_component<engine::UiText>()->text, "0");
    EXPECT_FLOAT_EQ(bar->find("Fill")->transform().local_scale().x, 0);
    // The screen tells why the fight was lost.
    SceneObject* reason = canvas("GameOver/Reason");
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->active_in_hierarchy());
    EXPECT_EQ(reason->get_component<engine::UiText>()->text, "Rub faster to power up!");
}

TEST_F(Duel, AWonDuelTransformsTheHeroAndOpensTheBossTurn) {
    auto* fighter = hero->get_component<PlayerController>();
    fighter->hp = 35;
    touch(InputEvent::Kind::TouchDown, {300, 1400});
    float x = 300;
    for (int i = 0; i < 600 && !duel->over(); ++i) {
        x = x == 300 ? 400 : 300;
        touch(InputEvent::Kind::TouchMove, {x, 1400});
    }
    ASSERT_TRUE(duel->over());
    EXPECT_TRUE(log_.contains("Completed Transformation"));
    EXPECT_GE(bar(), 1);
    EXPECT_NEAR(hero_scale(), 1.25f * bar() + 0.75f, 1e-4f);
    auto* drawer = hub->get_component_in_children<PatterDrawerNew>(true);
    EXPECT_TRUE(drawer->object().active_in_hierarchy()) << "the dots come up";
    EXPECT_FALSE(canvas("BossFight/SwipeArea")->active_self());
    EXPECT_FALSE(canvas("BossFight/SwipeBar")->active_self());
    EXPECT_EQ(fighter->hp, 100);
    EXPECT_EQ(drawer->PlayerHealthbar->find("HP")->get_component<engine::UiText>()->text, "100");
    auto* prompt = hub->get_component<PatternsSpawner>();
    EXPECT_EQ(prompt->_pattern, boss->get_component<Enemy>()->GetCurrentPattern());
    EXPECT_EQ(haptics().count(core::HapticKind::Success), 1);
    // The hero keeps its size through the fight, and the duel keeps out of the way.
    const float grown = hero_scale();
    seconds(2);
    EXPECT_FLOAT_EQ(hero_scale(), grown);
    EXPECT_EQ(trail->current_trail(), nullptr);
    EXPECT_FALSE(trail->enabled());
    // The camera has backed off so the giant stays in the picture, under the top band, with
    // the boss beside it.
    auto* cam = hub->get_component<engine::Camera>();
    const float height = hero->get_component<engine::Visual>()->size.y * grown;
    const engine::Vec3 head =
        cam->world_to_viewport(hero->transform().position() + engine::Vec3{0, height, 0});
    EXPECT_LE(head.y, 0.85f);
    const engine::Vec3 foe = cam->world_to_viewport(boss->transform().position());
    EXPECT_LT(foe.x, 0.95f);
}

TEST_F(Duel, TheGrownHeroStaysUnderThePromptBandForTheWholeFight) {
    // A brisk rub, six strokes a second, as a player keeps it up.
    touch(InputEvent::Kind::TouchDown, {300, 1400});
    float x = 300;
    for (int i = 0; i < 600 && !duel->over(); ++i) {
        x = x == 300 ? 400 : 300;
        touch(InputEvent::Kind::TouchMove, {x, 1400});
        for (int k = 0; k < 9 && !duel->over(); ++k)
            touch(InputEvent::Kind::TouchMove, {x, 1400});
    }
    touch(InputEvent::Kind::TouchUp, {x, 1400});
    ASSERT_TRUE(duel->over());
    auto* cam = hub->get_component<engine::Camera>();
    const float height = hero->get_component<engine::Visual>()->size.y;
    SceneObject* timer = canvas("InGame/Timer");
    // The countdown shows with the boss's first turn; it and the prompt above it are the band.
    timer->set_active(true);
    frames(1);
    const engine::PixelRect band = timer->get_component<engine::UiRect>()->rect_in_canvas();
    float highest = 1e9f;
    // Turns come and go (the countdown runs out and the boss strikes); the head stays under.
    for (int i = 0; i < 60 * 8; ++i) {
        frames(1);
        const engine::Vec3 head = cam->world_to_viewport(hero->transform().position() +
                                                         engine::Vec3{0, height * hero_scale(), 0});
        highest = std::min(highest, (1 - head.y) * 1920);
    }
    EXPECT_GE(highest, band.y + band.h) << "the hero's head rose into the countdown bar";
}

TEST_F(Duel, TheTrailFollowsThePrimaryPointerAndItsTailIsEaten) {
    auto* cam = hub->get_component<engine::Camera>();
    auto on_screen = [&](engine::Vec3 world) { return cam->world_to_screen(world); };
    scene().input.pointer_down_at({200, 1400});
    frames(1);
    ASSERT_NE(trail->current_trail(), nullptr);
    for (float x = 300; x <= 800; x += 100) {  // a fast flick
        scene().input.pointer_move_to({x, 1400});
        frames(1);
    }
    std::vector<engine::Vec3> line = trail->current_trail()->world_points();
    ASSERT_GE(line.size(), 2u);
    EXPECT_NEAR(on_screen(line.back()).x, 800, 1) << "the newest point lies under the finger";
    EXPECT_NEAR(on_screen(line.back()).y, 1400, 1);
    EXPECT_LT(on_screen(line.front()).x, 800 - 50) << "a streak trails behind it";
    // The camera drifts on; the line rides with it, still under the finger.
    hub->transform().set_position(hub->transform().position() + engine::Vec3{0.5f, 0, 0});
    frames(1);
    line = trail->current_trail()->world_points();
    EXPECT_NEAR(on_screen(line.back()).x, 800, 1);
    // Held still, the tail is eaten down to the newest point, which is never removed.
    seconds(0.5f);
    ASSERT_FALSE(trail->trail_points().empty());
    line = trail->current_trail()->world_points();
    EXPECT_NEAR(on_screen(line.front()).x, 800, 1);
    scene().input.pointer_up_at({800, 1400});
    frames(1);
    EXPECT_EQ(trail->current_trail(), nullptr);
}

}  // namespace
