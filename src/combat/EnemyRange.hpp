#pragma once
// The encounter trigger in front of an enemy, on a child of the enemy's object with a trigger
// volume: the hero running into it stops, the camera frames the enemy and the encounter opens
// (for a boss, its introduction with the camera transition).

#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "engine/sequence.hpp"

class Enemy;
class PatterDrawerNew;
namespace core {
class CameraFraming;
}

class EnemyRange : public engine::Component {
public:
    bool Boss = false;
    // A boss's own duel: the bar's drain per 1/60 s and its gain per rewarded swipe, handed to
    // the duel as it opens. 0 leaves the duel as the scene built it.
    float duel_speed = 0;
    float duel_reward = 0;
    // The bounds a level may set them within: a drain that empties a full bar in under a
    // second, or a swipe that fills it at once, is no duel.
    static constexpr float kMaxDuelSpeed = 0.015f;
    static constexpr float kMaxDuelReward = 0.5f;

    void start() override;
    void on_trigger_enter(engine::Collider& other) override;
    void DrawCurrentPattern();
    engine::Sequence CameraTransition(float speed);

private:
    engine::Ref<core::CameraFraming> cam;
    engine::Ref<Enemy> enemy;
    engine::KeptInChildren<PatterDrawerNew> drawer_;
};
