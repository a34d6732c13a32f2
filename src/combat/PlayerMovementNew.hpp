#pragma once
// The hero's advance: the run between fights, what follows each of the hero's attacks, and
// the distance kept from the enemy before it answers.

#include <cstdint>

#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/scene.hpp"

class Enemy;
class MainManager;
class PatterDrawerNew;

class PlayerMovementNew : public engine::Component {
public:
    float run_speed = 4;
    float walk_backwards_speed = -1.5f;
    bool run = false;
    bool getback = false;
    bool getclose = false;
    engine::Ref<engine::Camera> cam;

    // The keep-apart distance, and the window a boss answers from.
    static constexpr float kKeepApart = 1.725f;
    static constexpr float kBossNear = 3.0f;
    static constexpr float kBossFar = 3.1f;

    PlayerMovementNew();
    void start() override;
    void update() override;

    void FinishedAttacking();
    void SetDistance();
    void EnemyTurntoAttack();
    void anim_ignore_collision();
    void anim_restore_collision();

    float current_speed() const { return speed; }

private:
    PatterDrawerNew* drawer() const;
    MainManager* main_manager() const;
    Enemy* current_enemy() const;
    float distance_to(const Enemy& e) const;
    engine::AnimationController* animator();
    bool has_speed(const engine::AnimationController& anim);
    float speed = 0;
    mutable engine::KeptInChildren<PatterDrawerNew> drawer_;
    engine::AnimationController* animator_ = nullptr;
    std::uint64_t animator_version_ = 0;  // the structure version animator_ was found at
    std::uint64_t speed_definition_ = 0;  // the definition has_speed_ was asked of
    bool speed_found_ = false, has_speed_ = false;
    engine::AnimationController::NameKey speed_key_;
};
