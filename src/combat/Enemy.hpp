#pragma once
// An opponent of a level: its name, health and up to five pattern groups, one per turn.

#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/effects.hpp"
#include "engine/scene.hpp"

class Enemy : public engine::Component {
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

    void on_create() override;
    void start() override;

    // The group of the current turn.
    const std::vector<std::string>& GetCurrentPattern() const;
    // The five groups in order, for the loaders and the validator.
    std::vector<const std::vector<std::string>*> groups() const;
};
