#pragma once
// A loose object that lands with a thud: every new contact with the ground ("Ground" tag) plays
// the impact cue and then its dust effect. Contacts with anything else are silent.

#include "engine/effects.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"

class ObjectsCollision : public engine::Component {
public:
    engine::Ref<engine::ParticleEffect> GroundFX;  // dust or debris at the impact

    void start() override;
    void on_collision_enter(const engine::Collision& collision) override;
};
