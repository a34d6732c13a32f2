#pragma once
// An opponent of a level: its name, health and up to five pattern groups, one per turn.

#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/scene.hpp"

class PatterDrawerNew;
class PlayerController;

class Enemy : public engine::Component, private engine::LookWatcher {
public:
    std::string EnemyName;
    int hp = 0;
    int Max_Number_of_Patterns = 0;
    int Current_Pattern = 0;
    std::vector<std::string> Pattern1;
    std::vector<std::string> Pattern2;
    std::vector<std::string> Pattern3;
    std::vector<std::string> Pattern4;
    std::vector<std::string> Pattern5;
    engine::Ref<engine::AnimationController> _animator;
    bool dead = false;
    float walk_backwards_speed = 0;
    float speed = 0;
    bool getback = false;
    bool getclose = false;
    engine::Ref<engine::ParticleEffect> HitFx;
    engine::Ref<engine::ParticleEffect> DeathFX;
    engine::Ref<engine::ParticleEffect> HitFx_Hard;
    engine::Ref<engine::ParticleEffect> RageHitFx_1;
    engine::Ref<engine::ParticleEffect> RageHitFx_2;

    // 30 health per group that holds codes.
    static constexpr int kHealthPerGroup = 30;
    // What one of the hero's hits takes; the attack choice foresees a combo's damage with it.
    static constexpr int hit_damage(bool rage) { return rage ? 15 : 10; }
    // Least distance to the hero at a turn change; a boss stands further off.
    static constexpr float kKeepApart = 1.725f;
    static constexpr float kBossKeepApart = 3.0f;
    static constexpr float kBossStrikeWindow = 3.1f;
    static constexpr float kStrikeReach = 2.0f;
    // The kick that ends a lost duel is thrown from where the boss stood: it rushes in at this
    // speed until the hero is within a leg's reach.
    static constexpr const char* kKickState = "qvd_Attack_Right_Low_Kick_B_Root";
    static constexpr float kKickReach = 1.5f;
    static constexpr float kKickRush = 7.0f;
    // The finishing blow freezes the fight for a moment of real time so it lands with weight;
    // the boss's last hit holds a little longer. It ends by itself, paused or not.
    static constexpr const char* kHitStopRequest = "hit stop";
    static constexpr float kHitStopScale = 0.05f;
    static constexpr float kHitStopSeconds = 0.1f;
    static constexpr float kBossHitStopSeconds = 0.15f;

    Enemy();

    void on_create() override;
    void start() override;
    void update() override;

    void Attack();
    void FinishedAttacking();
    void Getting_Hit();
    void Getting_Killed();
    void Death_Animation();
    void ReduceHealth();
    void anim_random_hurt();
    void Death_Simple();
    void Anim_Attack();
    void Anim_Attack2();
    void Anim_Boss_Kick_Death();
    void anim_Play_PunchSound();

    // The hurt state of a hero's attack that ends in this enemy's death; empty for none.
    static std::string death_state_for(const std::string& attack);
    float keep_apart_distance() const;
    float distance_to_hero() const;
    PlayerController* hero() const;

    // The group of the current turn.
    const std::vector<std::string>& GetCurrentPattern() const;
    // The five groups in order, for the loaders and the validator.
    std::vector<const std::vector<std::string>*> groups() const;

private:
    PatterDrawerNew* drawer() const;
    // Walking in, backing off or rushing a kick: this frame's speed, step and animator speed.
    [[gnu::noinline]] void move(engine::AnimationController* anim, float dt);
    void shake(const char* preset) const;
    void play_rage_fx();
    void play_state(const std::string& state);

    engine::Ref<engine::Camera> cam;
    engine::Ref<PlayerController> Player;
    mutable engine::KeptInChildren<PatterDrawerNew> drawer_;
    // Named every frame, found once.
    engine::AnimationController::NameKey kick_key_, speed_key_;
    // The animator as the last idle frame left it.
    const engine::AnimationController* idle_anim_ = nullptr;
    engine::AnimationController::LookKey idle_key_;
    // Standing by, the update sleeps until the animator's state or values change, it is told
    // to move, or the frame's delta changes.
    void stand_by(engine::AnimationController* anim, float dt);
    void look_may_have_changed() override;
    bool watching_ = false;
};

// On the enemy's strike states: the strike's end opens the next turn.
class EnemyFinishedAttacking : public engine::AnimationStateBehaviour {
public:
    void on_state_exit(engine::AnimationController& c, const std::string& state) override;
};

// On a weaving state: the enemy closes in while it weaves.
class WeavingBehaviour : public engine::AnimationStateBehaviour {
public:
    void on_state_enter(engine::AnimationController& c, const std::string& state) override;
    void on_state_exit(engine::AnimationController& c, const std::string& state) override;
};
