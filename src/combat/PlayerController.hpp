#pragma once
// The hero's fighting component: its health and rage flag, the hits and kills its attack clips
// deal to the current enemy, the enemy's hits it takes, and its death.

#include <string>

#include "engine/animation.hpp"
#include "engine/effects.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "engine/templates.hpp"

class CommentPanelWorldPosition;
class Enemy;
class MainManager;
class PatterDrawerNew;
class PlayerHealthBar;

class PlayerController : public engine::Component {
public:
    static constexpr int kFullHealth = 100;
    static constexpr int kHitDamage = 5;

    int hp = kFullHealth;
    engine::Ref<engine::Collider> Katana;
    engine::Ref<engine::Collider> Katana_Damage;
    engine::Ref<engine::SceneObject> PlayerHealthBar;
    engine::Ref<engine::ParticleEffect> PlayerHitFX;
    engine::Ref<engine::ParticleEffect> PlayerDeathFX;
    engine::Template MinusAmountPrefab;
    engine::Template PlusTwentyPrefab;
    engine::Ref<CommentPanelWorldPosition> PlayerCommentPanel;
    engine::Ref<MainManager> mainManager;
    engine::Ref<::PlayerHealthBar> playerHealthBar;
    bool rage = false;

    PlayerController();

    void start() override;

    void Attack(const std::string& _Attack);
    void Enable_KatanaDamage();
    void Enable_Katana();
    void Disable_Katana();
    void enemy_hit_vfx();
    void ShakeCamera();
    void anim_katana_sound();
    void anim_medium_attack_sound();
    void anim_short_attack_sound();
    void anim_punch_sound();
    void anim_DeathSFX() {}
    void anim_GameOver();
    void Getting_Hit();
    void ReduceHealth(int amount);
    void anim_random_hurt();
    void Getting_Death();
    bool CheckDeath();
    // The heal figure, reading the health given back.
    void plustwenty(int amount = 20);

    // The enemy of the encounter, held by the draw area under the main camera.
    Enemy* current_enemy() const;

private:
    engine::SceneObject* figure(const engine::Template& t);
    void shake();

    engine::Ref<engine::AnimationController> _animator;
    mutable engine::KeptInChildren<PatterDrawerNew> drawer_;
};

// On the hero's attack states: the attack's end decides what follows it.
class PlayerFinishedAttacking : public engine::AnimationStateBehaviour {
public:
    void on_state_exit(engine::AnimationController& c, const std::string& state) override;
};
