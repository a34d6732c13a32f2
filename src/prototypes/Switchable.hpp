#pragma once
// A character the teleport swap can move: beside its collider, rigid body and animation
// controller. It keeps whether the pointer rests on it (`ok` false while it does), puts its
// outline on and off through its renderer's material, and plays its reaction to a swap.

#include "engine/effects.hpp"
#include "engine/math.hpp"
#include "engine/scene.hpp"
#include "engine/visual.hpp"

class Switchable : public engine::Component {
public:
    // The material width while outlined, in canvas pixels.
    static constexpr float kOutlineWidth = 7;

    bool ok = true;
    bool has_child_renderer = false;
    engine::Ref<engine::Visual> renderer;
    engine::Ref<engine::Visual> child_renderer;
    engine::Ref<engine::ParticleEffect> Particle_FX_Smoke;
    engine::Vec3 Offset{};

    Switchable();
    void start() override;
    // The pointer-over test runs after every update of the frame, so a character selected in
    // this frame (moved to the layer pointer rays ignore) already counts as left.
    void late_update() override;

    void Outline_Me();
    void Remove_Outline();
    void PlayAnimation();

private:
    bool over_ = false;
};
