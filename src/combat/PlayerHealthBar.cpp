/*
 * Shows a fighter's health as a figure and a fill scaled by the share left, and turns the hero's
 * rage effects on and off. The hero's full health is read once in start, and later shares are
 * measured against it. RageManager calls Rage when its meter is full; StopRage ends by calling
 * Chill, so the meter empties together with the effects. The enemy's bar holds no fighter and gets
 * its numbers from its callers, ResetHealth first and ReduceHP after it.
 */
#include "combat/PlayerHealthBar.hpp"

#include <string>

#include "combat/PlayerController.hpp"
#include "combat/RageManager.hpp"
#include "engine/log.hpp"
#include "engine/visual.hpp"
#include "flow/MainManager.hpp"
#include "presentation/AudioManager.hpp"

namespace {
constexpr engine::Color kRageName{1, 0.92156863f, 0.015686275f, 1};
constexpr engine::Color kRageLight{1, 0.87058824f, 0, 1};
constexpr engine::Color kWhite{1, 1, 1, 1};
}  // namespace

void PlayerHealthBar::start() {
    // Whatever health the hero has at this moment counts as full; without a hero the default of
    // 100 stays.
    if (Player) _maxhp = Player->hp;
}

void PlayerHealthBar::DisplayHP() {
    if (!Player) return;
    if (txt_hp) txt_hp->text = std::to_string(Player->hp);
    const float share =
        _maxhp > 0 ? static_cast<float>(Player->hp) / static_cast<float>(_maxhp) : 0;
    // The fill's pivot is set at its left end in fight_panel.cpp, so scaling x shortens it from
    // the right: 75 of 100 gives 0.75.
    if (_Healthbar) _Healthbar->transform().set_local_scale({share, 1, 0});
}

void PlayerHealthBar::Show() {
    if (!object().active_self()) object().set_active(true);
    if (auto* anim = get_component<engine::AnimationController>()) anim->rebind();
    DisplayHP();
}

// Draws a full bar without touching Player->hp, so the next DisplayHP shows the hero's own figure
// again.
void PlayerHealthBar::ResetHealth() {
    if (txt_hp) txt_hp->text = std::to_string(_maxhp);
    if (_Healthbar) _Healthbar->transform().set_local_scale({1, 1, 0});
}

void PlayerHealthBar::colour_light(engine::Color c) {
    if (!Light) return;
    // The light's colour, as its object shows it.
    if (auto* v = Light->get_component<engine::Visual>()) v->color = c;
    if (auto* img = Light->get_component<engine::UiImage>()) img->color = c;
}

void PlayerHealthBar::Rage() {
    if (Player) Player->rage = true;
    if (AudioManager::Instance) AudioManager::Instance->Play_FireLoop_SFX();
    if (name_txt) name_txt->color = kRageName;
    if (UIFireLoop) UIFireLoop->set_active(true);
    colour_light(kRageLight);
    if (NameBg)
        if (auto* g = NameBg->get_component<engine::UiGradient>()) g->set_enabled(false);
    if (RagePanel) RagePanel->set_active(true);
    if (!MainManager::bossfight) {
        if (FireTrail) FireTrail->set_active(true);
    } else {
        if (FireTrail_punch1) FireTrail_punch1->set_active(true);
        if (FireTrail_punch2) FireTrail_punch2->set_active(true);
    }
}

void PlayerHealthBar::StopRage() {
    if (Player) Player->rage = false;
    if (AudioManager::Instance) AudioManager::Instance->Stop_FireLoop_SFX();
    if (name_txt) name_txt->color = kWhite;
    if (UIFireLoop) UIFireLoop->set_active(false);
    colour_light(kWhite);
    if (NameBg)
        if (auto* g = NameBg->get_component<engine::UiGradient>()) g->set_enabled(true);
    if (RagePanel) RagePanel->set_active(false);
    // Relies on BossFight having moved the fire to the punch trails if rage was already on when
    // the boss fight began.
    if (MainManager::bossfight) {
        if (FireTrail_punch1) FireTrail_punch1->set_active(false);
        if (FireTrail_punch2) FireTrail_punch2->set_active(false);
    } else if (FireTrail) {
        FireTrail->set_active(false);
    }
    if (rageManager) rageManager->Chill();
}

void PlayerHealthBar::BossFight() {
    // An active FireTrail means rage was running before the boss fight; otherwise there is no fire
    // to move.
    if (!FireTrail || !FireTrail->active_self()) return;
    FireTrail->set_active(false);
    if (FireTrail_punch1) FireTrail_punch1->set_active(true);
    if (FireTrail_punch2) FireTrail_punch2->set_active(true);
}

void EnemyHealthBar::ResetHealth(int maxhp) {
    _maxhp = maxhp;
    if (EnemyHealth) EnemyHealth->text = std::to_string(maxhp);
    if (_EnemyHealthBar) _EnemyHealthBar->transform().set_local_scale({1, 1, 0});
}

// Takes the health left, not the damage done: 20 left of 80 scales the fill to 0.25.
void EnemyHealthBar::ReduceHP(int current_enemy_hp) {
    engine::log("REDUCE HP!");
    if (EnemyHealth) EnemyHealth->text = std::to_string(current_enemy_hp);
    const float share =
        _maxhp != 0 ? static_cast<float>(current_enemy_hp) / static_cast<float>(_maxhp) : 0;
    if (_EnemyHealthBar) _EnemyHealthBar->transform().set_local_scale({share, 1, 0});
}
