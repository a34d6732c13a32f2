/*
 * Answers ground contacts with a sound and a particle effect, either of which is skipped when its
 * reference is empty.
 */
#include "presentation/ObjectsCollision.hpp"

#include "engine/log.hpp"
#include "presentation/AudioManager.hpp"

// Reports a missing effect once, so contacts can skip it quietly.
void ObjectsCollision::start() {
    if (!GroundFX)
        engine::log_error("ObjectsCollision on \"" + object().name() + "\": no GroundFX");
}

void ObjectsCollision::on_collision_enter(const engine::Collision& collision) {
    if (!collision.object().compare_tag("Ground")) return;
    if (AudioManager::Instance) AudioManager::Instance->Play_SFX_ObjectHitGround();
    if (engine::ParticleEffect* fx = GroundFX.get()) fx->play();
}
