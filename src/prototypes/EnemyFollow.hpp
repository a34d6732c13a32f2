#pragma once
// A crowd enemy: walks on its agent toward the hero, dies at the sword's touch with the death
// matching the hero's attack, leaves the crowd and blinks out.

#include "core/navigation.hpp"
#include "engine/animation.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "engine/sequence.hpp"

class EnemyFollow : public engine::Component {
public:
    engine::Ref<engine::SceneObject> goal;  // the hero

    EnemyFollow();
    void start() override;
    void update() override;
    void on_trigger_enter(engine::Collider& other) override;

    void Death_Animation();
    void SmallShake_Camera();
    void Shake_Camera();
    void Anim_Blink();

private:
    engine::Sequence leaving();
    engine::Ref<core::NavAgent> agent;
    engine::Ref<engine::AnimationController> animator_;
};
