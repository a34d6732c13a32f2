#pragma once
// The hero's health bar, and the visible signs of rage mode, which it switches on and off.

#include "engine/animation.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"

class PlayerController;
class RageManager;

class PlayerHealthBar : public engine::Component {
public:
    engine::Ref<engine::UiRect> _Healthbar;
    engine::Ref<engine::UiText> txt_hp;
    engine::Ref<engine::UiText> name_txt;
    engine::Ref<PlayerController> Player;
    engine::Ref<engine::SceneObject> NameBg;
    engine::Ref<engine::SceneObject> UIFireLoop;
    engine::Ref<engine::SceneObject> FireTrail;
    engine::Ref<engine::SceneObject> FireTrail_punch1;
    engine::Ref<engine::SceneObject> FireTrail_punch2;
    engine::Ref<engine::AnimationController> Light;
    engine::Ref<engine::SceneObject> RagePanel;
    engine::Ref<RageManager> rageManager;

    void start() override;

    void DisplayHP();
    // Brings the bar back up after a fight's end faded it, showing the current health.
    void Show();
    void ResetHealth();
    void Rage();
    void StopRage();
    void BossFight();

private:
    void colour_light(engine::Color c);
    int _maxhp = 100;
};

// The current enemy's health bar.
class EnemyHealthBar : public engine::Component {
public:
    engine::Ref<engine::UiRect> _EnemyHealthBar;
    engine::Ref<engine::UiText> EnemyHealth;

    void ResetHealth(int maxhp);
    void ReduceHP(int current_enemy_hp);

private:
    int _maxhp = 1;
};
