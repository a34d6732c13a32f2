// The two fighters in a small fight: the hero's combos and finishing attacks against an enemy,
// the enemy's strike back, the deaths matched to the attack and the distance kept at a turn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/CommentPanelWorldPosition.hpp"
#include "combat/Enemy.hpp"
#include "combat/EnemyController.hpp"
#include "combat/PlayerController.hpp"
#include "content/panels.hpp"
#include "core/camera_framing.hpp"
#include "engine/camera.hpp"
#include "engine/frame_loop.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"
#include "flow/MainManager.hpp"
#include "tracing/PatterDrawerNew.hpp"

using engine::SceneObject;

namespace {

const std::vector<std::string> kOrdinary = {"qvd_Attack_4Combo_3", "Attack_4Combo_1",
                                            "Attack_5Combo_1", "Attack_5Combo_No3 0",
                                            "qvd_Attack_3Combo_ALL"};
const std::vector<std::string> kFinishing = {"Skill_A", "Skill_H_return", "Skill_G", "Skill_D",
                                             "Skill_C"};

std::shared_ptr<const engine::ControllerDef> controller(const char* name) {
    std::string error;
    auto def = engine::load_controller_def(
        std::string(TRACEBLADE_TEST_CONTENT) + "/controllers/" + name + ".json", error);
    EXPECT_TRUE(def) << error;
    return def;
}

struct Fight : ::testing::Test {
    engine::NullAudioOutput audio;  // outlives the scene, whose sources stop on it
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    MainManager* flow = nullptr;
    PatterDrawerNew* drawer = nullptr;
    SceneObject* pad = nullptr;
    SceneObject* hero_obj = nullptr;
    SceneObject* enemy_obj = nullptr;
    PlayerController* hero = nullptr;
    engine::AnimationController* hero_anim = nullptr;
    Enemy* enemy = nullptr;
    engine::AnimationController* enemy_anim = nullptr;

    // The enemy stands `distance` in front of the hero, facing it along +z.
    explicit Fight(float distance = 1.725f) {
        scene.set_service<engine::AudioOutput>(&audio);
        content::build_sound_cues(scene);
        SceneObject& cam = scene.create_object("Main Camera");
        cam.set_tag("MainCamera");
        cam.add_component<engine::Camera>();
        cam.add_component<core::CameraFraming>();
        flow = &cam.add_component<MainManager>();
        SceneObject& area = scene.create_object("DrawArea", &cam);
        drawer = &area.add_component<PatterDrawerNew>();
        pad = &scene.create_object("Pad", &area);
        drawer->drawArea = &pad->add_component<engine::AnimationController>();
        pad->set_active(false);

        hero_obj = &scene.create_object("Player");
        hero_obj->set_tag("Player");
        hero_anim = &hero_obj->add_component<engine::AnimationController>(controller("hero"));
        hero = &hero_obj->add_component<PlayerController>();
        drawer->Player = hero_obj;

        enemy_obj = &scene.create_object("Enemy");
        enemy_obj->transform().set_position({distance, 0, 0});
        // In front of the hero along the run, facing back at it, as the levels place enemies.
        enemy_obj->add_component<engine::Visual>().facing = -1;
        enemy_anim = &enemy_obj->add_component<engine::AnimationController>(controller("enemy"));
        enemy = &enemy_obj->add_component<Enemy>();
        enemy->Pattern1 = {"0148"};
        enemy->Pattern2 = {"2548"};
        enemy->Pattern3 = {"0123"};
        enemy->walk_backwards_speed = -1.5f;
        enemy_obj->add_component<EnemyController>();
        drawer->enemy = enemy;
        frames(1);
        enemy->hp = 90;
        PatterDrawerNew::attack_name.clear();
    }
    ~Fight() override { MainManager::bossfight = MainManager::gameover = false; }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            loop.step(1.0f / 60.0f);
    }
    void seconds(float s) { frames(static_cast<int>(s * 60.0f + 0.5f)); }
    // The hero's attack as the trace judging starts it.
    void attack(const std::string& name) {
        PatterDrawerNew::attack_name = name;
        hero_anim->play(name, 0);
    }
    float distance() const {
        return enemy_obj->transform().position().x - hero_obj->transform().position().x;
    }
};

TEST(FighterControllers, OrdinaryAttacksHitThreeTimesAndFinishingOnesKillOnce) {
    auto hero = controller("hero");
    ASSERT_TRUE(hero);
    const engine::LayerDef& layer = hero->layers.at(0);
    auto count = [](const engine::StateDef& s, const char* op) {
        int n = 0;
        for (const auto& e : s.events)
            if (e.operation == op) ++n;
        return n;
    };
    for (const auto* names : {&kOrdinary, &kFinishing}) {
        const bool finishing = names == &kFinishing;
        for (const std::string& name : *names) {
            SCOPED_TRACE(name);
            const int i = layer.find_state(name);
            ASSERT_GE(i, 0);
            const engine::StateDef& s = layer.states[static_cast<std::size_t>(i)];
            EXPECT_EQ(count(s, "Enable_KatanaDamage"), finishing ? 0 : 3);
            EXPECT_EQ(count(s, "Enable_Katana"), finishing ? 1 : 0);
            EXPECT_EQ(s.behaviours, std::vector<std::string>{"PlayerFinishedAttacking"});
        }
    }
    // Every state of both fighters shows a pose, so the figure never falls back to a guess.
    for (const char* file : {"hero", "enemy"}) {
        auto def = controller(file);
        ASSERT_TRUE(def);
        for (const engine::StateDef& s : def->layers.at(0).states)
            EXPECT_FALSE(s.look.pose_at(0).empty()) << file << ": " << s.name;
    }
}

TEST_F(Fight, AFinishingAttackKillsWithTheMatchingDeathAndTheBodyBlinksOut) {
    struct Case {
        const char* attack;
        const char* death;
    };
    const Case cases[] = {{"Skill_A", "KnockDown_Back_ver_A"},
                          {"Skill_H_return", "KnockDown_Back_Smash"},
                          {"Skill_G", "Damage_Front_Down_KTN_Skill_G"},
                          {"Skill_D", "Damage_Front_Down_KTN_Skill_G"},
                          {"Skill_C", "KnockDown_Back_ver_A"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attack);
        enemy->dead = false;
        enemy->hp = 90;
        enemy_anim->rebind();
        const int kills = flow->current_killed_enemy;
        attack(c.attack);
        seconds(0.6f);
        EXPECT_TRUE(enemy->dead);
        EXPECT_EQ(flow->current_killed_enemy, kills + 1);
        EXPECT_EQ(enemy->hp, 90) << "the rest is shown, not taken";
        EXPECT_EQ(enemy_anim->current_state(), c.death);
        seconds(1.0f);
    }
    EXPECT_EQ(Enemy::death_state_for("Attack_4Combo_1"), "") << "no death for a combo";
    // The last knock-down ends with the blink-out: two flickers, gone 0.2 s after it starts.
    const int kills = flow->current_killed_enemy;
    engine::Ref<SceneObject> body = enemy_obj;
    seconds(0.3f);
    ASSERT_TRUE(body) << "still lying there";
    seconds(0.4f + Enemy::kHitStopSeconds);  // the blow's hit stop held the death back
    EXPECT_FALSE(body) << "the body is removed at the end of its death";
    EXPECT_EQ(flow->current_killed_enemy, kills);
}

// The finishing blow stops the fight for a moment of real time, the boss's a little longer;
// an ordinary hit does not. The stop ends by itself.
TEST_F(Fight, AFinishingBlowStopsTimeForAMomentAndItComesBackByItself) {
    struct Case {
        const char* attack;
        bool boss;
        float real_seconds;  // 0: no stop at all
    };
    const Case cases[] = {{"Skill_A", false, Enemy::kHitStopSeconds},
                          {"Skill_G", true, Enemy::kBossHitStopSeconds},
                          {"Attack_4Combo_1", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attack);
        MainManager::bossfight = c.boss;
        enemy->dead = false;
        enemy->hp = 90;
        enemy_anim->rebind();
        attack(c.attack);
        int frame = 0;
        for (; frame < 90 && !enemy->dead && scene.time.time_scale == 1; ++frame)
            frames(1);
        if (c.real_seconds == 0) {
            EXPECT_FALSE(enemy->dead);
            EXPECT_EQ(scene.time.time_scale, 1) << "an ordinary hit runs on at full speed";
            seconds(1.5f);
            continue;
        }
        ASSERT_TRUE(enemy->dead);
        EXPECT_FLOAT_EQ(scene.time.time_scale, Enemy::kHitStopScale) << "the blow lands";
        const double from = scene.time.unscaled_time;
        int slowed = 0;
        while (scene.time.time_scale < 1 && slowed < 60) {
            frames(1);
            ++slowed;
        }
        EXPECT_EQ(scene.time.time_scale, 1);
        EXPECT_NEAR(scene.time.unscaled_time - from, c.real_seconds, 1.0 / 60.0);
        seconds(1.0f);
    }
}

TEST_F(Fight, AnOrdinaryAttackHitsThreeTimesAndNeverKills) {
    struct Case {
        bool rage;
        int hp_before;
        int hp_after;
    };
    const Case cases[] = {{false, 90, 60}, {true, 90, 45}, {false, 31, 1}};
    for (const std::string& name : kOrdinary)
        for (const Case& c : cases) {
            SCOPED_TRACE(name + (c.rage ? " in rage" : ""));
            hero->rage = c.rage;
            enemy->hp = c.hp_before;
            attack(name);
            seconds(1.4f);
            EXPECT_EQ(enemy->hp, c.hp_after);
            EXPECT_FALSE(enemy->dead);
            EXPECT_EQ(hero_anim->current_state(), "Idle") << "the attack has ended";
        }
}

TEST_F(Fight, TheAttackChoiceForeseesExactlyWhatACombosHitsTake) {
    // The choice calls a combo finishing when its hits would take the enemy's health: what the
    // hits of an ordinary combo really take, in and out of rage, is the line between the two.
    for (bool rage : {false, true}) {
        SCOPED_TRACE(rage ? "in rage" : "calm");
        hero->rage = rage;
        enemy->hp = 1000;
        attack(kOrdinary.front());
        seconds(1.4f);
        const int taken = 1000 - enemy->hp;
        tracing::AttackCounters counters;
        EXPECT_TRUE(tracing::choose_attack(counters, false, rage, taken).finishing);
        EXPECT_FALSE(tracing::choose_attack(counters, false, rage, taken + 1).finishing);
    }
}

TEST_F(Fight, TheEnemyStrikeHurtsPerImpactAndReopensTheTurnUnlessTheHeroFell) {
    enemy->Attack();
    seconds(0.4f);
    EXPECT_EQ(hero->hp, 95) << "the first impact";
    EXPECT_FALSE(pad->active_self());
    seconds(1.0f);
    EXPECT_EQ(hero->hp, 90);
    EXPECT_TRUE(pad->active_self()) << "the strike's end opens the next turn";
    EXPECT_FALSE(MainManager::gameover);

    // A strike that leaves the hero at 0 ends the game instead: the hero falls at its end.
    pad->set_active(false);
    hero->hp = 10;
    enemy->Attack();
    seconds(0.8f);
    EXPECT_EQ(hero->hp, 0);
    EXPECT_FALSE(MainManager::gameover) << "the hero falls only when the strike ends";
    seconds(0.6f);
    EXPECT_TRUE(MainManager::gameover);
    EXPECT_FALSE(pad->active_self());
    EXPECT_EQ(hero_anim->current_state(), "Death");
}

TEST_F(Fight, TheHeroFallsOnlyAtZeroAndTheBossKickShowsTheHealthItTook) {
    for (int hp : {1, 0, -4}) {
        SCOPED_TRACE(hp);
        MainManager::gameover = false;
        hero->hp = hp;
        EXPECT_EQ(hero->CheckDeath(), hp <= 0);
        EXPECT_EQ(MainManager::gameover, hp <= 0);
        EXPECT_EQ(hero->hp, hp);
    }
    frames(1);
    EXPECT_EQ(hero_anim->current_state(), "Death");

    // The kick takes what is left, and its figure says how much; the copy is gone a second on.
    SceneObject& panel = scene.create_object("PlayerCommentPanel");
    hero->PlayerCommentPanel = &panel.add_component<CommentPanelWorldPosition>();
    hero->MinusAmountPrefab = engine::Template("Minus", [](SceneObject& root) {
        root.scene().create_object("Label", &root).add_component<engine::UiText>();
    });
    hero->hp = 35;
    hero->Getting_Death();
    EXPECT_EQ(hero->hp, 0);
    EXPECT_EQ(hero_anim->current_state(), "Damage_Die_Root");
    ASSERT_EQ(panel.transform().child_count(), 1u);
    auto* label = panel.get_component_in_children<engine::UiText>(true);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "-35");
    seconds(1.1f);
    EXPECT_EQ(panel.transform().child_count(), 0u);
}

// A standing enemy skips its animator while it is as the last frame left it: whatever changes
// it since (a speed written, a kick begun) must be answered at the next frame.
TEST_F(Fight, AStandingEnemyAnswersWhateverChangesItsAnimator) {
    frames(3);
    ASSERT_FLOAT_EQ(enemy_anim->get_float("Speed"), 0.0f);
    enemy_anim->set_float("Speed", 3.0f);
    frames(1);
    EXPECT_FLOAT_EQ(enemy_anim->get_float("Speed"), 0.0f) << "standing, it hears zero again";
    const float before = distance();
    enemy_anim->play(Enemy::kKickState, 0);
    frames(1);
    EXPECT_LT(distance(), before) << "a kick rushes it in";
    EXPECT_FLOAT_EQ(enemy->speed, Enemy::kKickRush);
}

struct KeepApart : Fight {
    KeepApart() : Fight(1.0f) {}
};

TEST_F(KeepApart, AfterAStrikeTheEnemyBacksOffToTheKeepApartDistance) {
    struct Case {
        bool boss;
        float start;
        float keep;
    };
    const float step = 1.5f / 60.0f;
    for (const Case& c : {Case{false, 1.0f, 1.725f}, Case{true, 2.5f, 3.0f}}) {
        SCOPED_TRACE(c.boss ? "boss" : "ordinary");
        MainManager::bossfight = c.boss;
        enemy_obj->transform().set_position({c.start, 0, 0});
        enemy->FinishedAttacking();
        EXPECT_TRUE(enemy->getback);
        seconds(1.0f);
        EXPECT_FALSE(enemy->getback);
        EXPECT_GE(distance(), c.keep);
        // The distance is tested before the frame's step, which is still made.
        EXPECT_LE(distance(), c.keep + 2 * step + 1e-4f);
        EXPECT_FLOAT_EQ(enemy_anim->get_float("Speed"), 0.0f) << "it stands again";
    }
}

TEST_F(KeepApart, ABossStrikesInItsWindowWalksInFromAfarAndStandsOffWhenClose) {
    MainManager::bossfight = true;
    enemy_obj->transform().set_position({3.05f, 0, 0});
    enemy->Attack();
    frames(1);
    EXPECT_EQ(enemy_anim->current_state(), "Attack");
    seconds(1.5f);

    enemy_obj->transform().set_position({3.5f, 0, 0});
    enemy->Attack();
    frames(1);
    EXPECT_TRUE(enemy->getclose);
    EXPECT_NE(enemy_anim->current_state(), "Attack");
    seconds(0.5f);
    EXPECT_FALSE(enemy->getclose);
    EXPECT_EQ(enemy_anim->current_state(), "Attack");
    EXPECT_LE(distance(), 2.0f);
    seconds(2.5f);  // the strike's end backs it off to 3.0 again
    EXPECT_GE(distance(), 3.0f);

    enemy_obj->transform().set_position({2.5f, 0, 0});
    enemy->Attack();
    seconds(1.0f);
    EXPECT_GE(distance(), 3.0f);
    EXPECT_NE(enemy_anim->current_state(), "Attack") << "backing off, it does not strike";
}

}  // namespace
