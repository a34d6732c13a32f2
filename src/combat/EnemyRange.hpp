#pragma once
// The encounter trigger in front of an enemy, on a child of the enemy's object with a trigger
// volume: the hero running into it stops, the camera frames the enemy and the encounter opens
// (for a boss, its introduction with the camera transition).

#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "engine/sequence.hpp"

class Enemy;
namespace core {
class CameraFraming;
}

class EnemyRange : public engine::Component {
public:
    bool Boss = false;

    void start() override;
    void on_trigger_enter(engine::Collider& other) override;
    void DrawCurrentPattern();
    engine::Sequence CameraTransition(float speed);

private:
    engine::Ref<core::CameraFraming> cam;
    engine::Ref<Enemy> enemy;
};
