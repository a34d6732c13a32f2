#pragma once
// The hero's advance: the run between fights, what follows each of the hero's attacks, and
// the distance kept from the enemy before it answers.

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
    float speed = 0;
    mutable engine::KeptInChildren<PatterDrawerNew> drawer_;
};
