#pragma once
// The hero's advance: the run between fights, what follows each of the hero's attacks, and
// the distance kept from the enemy before it answers.

#include "engine/camera.hpp"
#include "engine/scene.hpp"

class PlayerMovementNew : public engine::Component {
public:
    float run_speed = 4;
    float walk_backwards_speed = -1.5f;
    bool run = false;
    bool getback = false;
    bool getclose = false;
    engine::Ref<engine::Camera> cam;

    void FinishedAttacking();
    void SetDistance();
    void EnemyTurntoAttack();
    void anim_ignore_collision();
    void anim_restore_collision();

private:
    float speed = 0;
};
