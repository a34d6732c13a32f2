/*
 * Answers the hero's animation clips and the enemy's blows. Clip events arrive through operations
 * registered by name; those that strike look up the current enemy afresh in the drawer and do
 * nothing when there is none. A blow taken runs the other way: health falls, a figure pops up, the
 * bar reacts and a hurt state plays. Losing health doesn't raise the game-over flag by itself;
 * CheckDeath has to be asked afterwards. The end of an attack state is passed on to
 * PlayerMovementNew.
 */
#include "combat/PlayerController.hpp"

#include "combat/CommentPanelWorldPosition.hpp"
#include "combat/Enemy.hpp"
#include "combat/PlayerHealthBar.hpp"
#include "combat/PlayerMovementNew.hpp"
#include "core/camera_framing.hpp"
#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "flow/MainManager.hpp"
#include "presentation/AudioManager.hpp"
#include "presentation/OutlineMe.hpp"
#include "tracing/PatterDrawerNew.hpp"

namespace {
AudioManager* audio() {
    return AudioManager::Instance.get();
}
}  // namespace

PlayerController::PlayerController() {
    register_operation("Enable_KatanaDamage", [this] { Enable_KatanaDamage(); });
    register_operation("Enable_Katana", [this] { Enable_Katana(); });
    register_operation("Disable_Katana", [this] { Disable_Katana(); });
    register_operation("enemy_hit_vfx", [this] { enemy_hit_vfx(); });
    register_operation("ShakeCamera", [this] { ShakeCamera(); });
    register_operation("anim_katana_sound", [this] { anim_katana_sound(); });
    register_operation("anim_medium_attack_sound", [this] { anim_medium_attack_sound(); });
    register_operation("anim_short_attack_sound", [this] { anim_short_attack_sound(); });
    register_operation("anim_punch_sound", [this] { anim_punch_sound(); });
    register_operation("anim_DeathSFX", [this] { anim_DeathSFX(); });
    register_operation("anim_GameOver", [this] { anim_GameOver(); });
}

void PlayerController::start() {
    hp = kFullHealth;
    _animator = get_component<engine::AnimationController>();
}

// The camera held by PlayerMovementNew comes first and the scene's main camera is the fallback.
// The result is null while the drawer holds no enemy, so callers test it.
Enemy* PlayerController::current_enemy() const {
    engine::Camera* cam = nullptr;
    if (auto* movement = get_component<PlayerMovementNew>()) cam = movement->cam.get();
    if (!cam) cam = engine::Camera::main(scene());
    if (!cam) return nullptr;
    auto* drawer = drawer_.get(cam->object());
    return drawer ? drawer->enemy.get() : nullptr;
}

void PlayerController::Attack(const std::string& _Attack) {
    engine::log_line(_Attack);
    if (_animator) _animator->play(_Attack, 0);
}

// ---------------------------------------------------------------- the hero's strikes

void PlayerController::Enable_KatanaDamage() {
    if (Enemy* e = current_enemy()) e->Getting_Hit();
}

void PlayerController::Enable_Katana() {
    if (Enemy* e = current_enemy()) e->Getting_Killed();
}

void PlayerController::Disable_Katana() {
    if (Katana) Katana->set_enabled(false);
}

void PlayerController::enemy_hit_vfx() {
    Enemy* e = current_enemy();
    if (!e) return;
    auto play = [](const engine::Ref<engine::ParticleEffect>& fx) {
        if (fx) fx->play();
    };
    if (rage) {
        play(scene().random.range(0, 2) == 0 ? e->RageHitFx_1 : e->RageHitFx_2);
        play(e->HitFx_Hard);
    } else {
        play(e->HitFx);
    }
}

void PlayerController::shake() {
    if (engine::Camera* main = engine::Camera::main(scene()))
        if (auto* framing = main->get_component<core::CameraFraming>()) framing->Shake("PlayerHit");
}

void PlayerController::ShakeCamera() {
    shake();
}

void PlayerController::anim_katana_sound() {
    if (audio()) audio()->Play_SFX_KatanaSwoosh();
}
void PlayerController::anim_medium_attack_sound() {
    if (audio()) audio()->Play_SFX_MediumAttack_MaleVoice();
}
void PlayerController::anim_short_attack_sound() {
    if (audio()) audio()->Play_SFX_ShortAttack_MaleVoice();
}
void PlayerController::anim_punch_sound() {
    if (audio()) audio()->Play_SFX_Punch();
}

void PlayerController::anim_GameOver() {
    if (mainManager) mainManager->_GameOver();
}

// ---------------------------------------------------------------- the enemy's strikes

void PlayerController::Getting_Hit() {
    ReduceHealth(kHitDamage);
    anim_random_hurt();
}

engine::SceneObject* PlayerController::figure(const engine::Template& t) {
    if (!PlayerCommentPanel || !t) return nullptr;
    engine::SceneObject* copy =
        engine::instantiate(scene(), t, &PlayerCommentPanel->transform(), false);
    if (!copy) return nullptr;
    if (auto* anim = copy->get_component<engine::AnimationController>())
        anim->set_integer("show", scene().random.range(1, 3));
    // The destroy is delayed by 1.0, so the copy is still alive when the caller writes its text
    // after this returns.
    scene().destroy(*copy, 1.0f);
    return copy;
}

void PlayerController::ReduceHealth(int amount) {
    // hp isn't clamped: a hit of 5 at hp 3 leaves -2, so tests for death must compare against 0 as
    // a bound, not for equality.
    hp -= amount;
    if (PlayerHitFX) PlayerHitFX->play();
    if (engine::SceneObject* copy = figure(MinusAmountPrefab))
        if (auto* text = copy->get_component_in_children<engine::UiText>(true))
            text->text = "-" + std::to_string(amount);
    if (!PlayerHealthBar) return;
    auto* bar_anim = PlayerHealthBar->get_component<engine::AnimationController>();
    if (hp <= 0) {
        if (bar_anim) bar_anim->set_trigger("hide");
        return;
    }
    if (bar_anim) bar_anim->set_trigger("hit");
    // The :: is needed because the field PlayerHealthBar, a scene object, hides the class of the
    // same name inside this class.
    if (auto* bar = PlayerHealthBar->get_component<::PlayerHealthBar>()) bar->DisplayHP();
}

void PlayerController::anim_random_hurt() {
    static const char* const kHurt[] = {"Damage_Front_Small_ver_A", "Damage_Front_Small_ver_B",
                                        "Damage_Front_Small_ver_C"};
    // The index has to stay within the array, so the upper bound is left out of the draw: 0, 1 or
    // 2. Adding a state means raising the 3 as well.
    const char* state = kHurt[scene().random.range(0, 3)];
    if (_animator) {
        _animator->rebind();
        _animator->play(state, 0, 0);
    }
    shake();
    // Set after the rebind above, so the flag isn't exposed to whatever the rebind resets.
    if (MainManager::bossfight && _animator) _animator->set_bool("Rage", true);
}

void PlayerController::Getting_Death() {
    // Taking hp from itself lands on exactly 0 and shows the whole remainder, such as -35.
    // ReduceHealth then takes its branch for an empty bar and triggers hide, so the Show and hit
    // below have to come after it.
    ReduceHealth(hp);
    // The kick ends the game at once: the bar stays up, jolted and empty at 0, where fading it
    // out would hide what ended the fight.
    if (PlayerHealthBar)
        if (auto* bar = PlayerHealthBar->get_component<::PlayerHealthBar>()) {
            bar->Show();
            if (auto* anim = PlayerHealthBar->get_component<engine::AnimationController>())
                anim->set_trigger("hit");
        }
    if (_animator) {
        _animator->rebind();
        _animator->play("Damage_Die_Root", 0, 0);
    }
    shake();
    if (audio()) audio()->Play_PlayerDeath_SFX();
    if (PlayerDeathFX) PlayerDeathFX->play();
}

// More than a query: when hp is 0 or less it also ends the fight, and a second call would fire the
// trigger and the sound again. Ask once per blow, after the health has been taken; while hp is
// above 0 nothing is touched.
bool PlayerController::CheckDeath() {
    if (hp > 0) return false;
    if (_animator) _animator->set_trigger("die");
    MainManager::gameover = true;
    if (Enemy* enemy = current_enemy()) OutlineMe::Switch(enemy->object(), false);  // fight over
    if (playerHealthBar) playerHealthBar->StopRage();
    if (audio()) audio()->Play_PlayerDeath_SFX();
    return true;
}

// Only shows the figure, "+20" by default; hp isn't changed here, so the heal itself has to be
// done by the caller.
void PlayerController::plustwenty(int amount) {
    if (engine::SceneObject* copy = figure(PlusTwentyPrefab))
        if (auto* text = copy->get_component_in_children<engine::UiText>(true))
            text->text = "+" + std::to_string(amount);
}

namespace {
// Registered as the program loads: controller files are read before any world exists.
const bool kBehaviourRegistered = [] {
    // The string is the name this behaviour is looked up by, so renaming it here alone would cut
    // off the controller files that use it.
    engine::AnimationController::register_behaviour<PlayerFinishedAttacking>(
        "PlayerFinishedAttacking");
    return true;
}();
}  // namespace

void PlayerFinishedAttacking::on_state_exit(engine::AnimationController& c, const std::string&) {
    if (auto* movement = c.get_component<PlayerMovementNew>()) movement->FinishedAttacking();
}
