/*
 * Lets animation clips shake the camera and remove the enemy's body through three operations
 * registered by name. Both shakes go through the framing on the main camera and do nothing without
 * it. The blink marks the Enemy on the same object dead first, then starts a sequence that
 * flickers the body and destroys the whole object.
 */
#include "combat/EnemyController.hpp"

#include "combat/Enemy.hpp"
#include "core/camera_framing.hpp"
#include "engine/camera.hpp"
#include "engine/visual.hpp"
#include "presentation/AudioManager.hpp"

EnemyController::EnemyController() {
    register_operation("SmallShake_Camera", [this] { SmallShake_Camera(); });
    register_operation("Shake_Camera", [this] { Shake_Camera(); });
    register_operation("Anim_Blink", [this] { Anim_Blink(); });
}

void EnemyController::shake(const char* preset) {
    if (engine::Camera* main = engine::Camera::main(scene()))
        if (auto* framing = main->get_component<core::CameraFraming>()) framing->Shake(preset);
}

void EnemyController::SmallShake_Camera() {
    shake("PlayerHit");
}

void EnemyController::Shake_Camera() {
    shake("SmallExplosion");
    if (AudioManager::Instance) AudioManager::Instance->Play_SFX_EnemyHitGround();
}

void EnemyController::Anim_Blink() {
    if (auto* enemy = get_component<Enemy>()) enemy->dead = true;
    start_sequence(blink_out(object()));
}

TB_FREE_SEQUENCE engine::Sequence EnemyController::blink_out(engine::SceneObject& owner) {
    engine::Visual* body = owner.get_component_in_children<engine::Visual>(true);
    // Two rounds of two 0.05 waits make about 0.2 in all; with no Visual found, the waits and the
    // destroy still run.
    for (int i = 0; i < 2; ++i) {
        if (body) body->visible = false;
        co_await engine::wait(kBlinkStep);
        if (body) body->visible = true;
        co_await engine::wait(kBlinkStep);
    }
    if (body) body->visible = false;
    owner.scene().destroy(owner);
}
