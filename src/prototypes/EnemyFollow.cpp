/*
 * Runs one crowd enemy from its walk to its removal. update feeds the walk or idle state to the
 * animator and turns the figure; the destination itself comes from CrowdManager. A touch by an
 * object tagged "Katana" leads to Death_Animation, which picks a clip and starts leaving, and that
 * takes the enemy out of both the hero's and the crowd's lists. The blink-out is separate and
 * waits for its named operation.
 */
#include "prototypes/EnemyFollow.hpp"

#include "combat/EnemyController.hpp"
#include "engine/log.hpp"
#include "presentation/AudioManager.hpp"
#include "prototypes/CrowdManager.hpp"
#include "prototypes/PlayerMovement.hpp"
#include "prototypes/crowd_look.hpp"

EnemyFollow::EnemyFollow() {
    register_operation("SmallShake_Camera", [this] { SmallShake_Camera(); });
    register_operation("Shake_Camera", [this] { Shake_Camera(); });
    register_operation("Anim_Blink", [this] { Anim_Blink(); });
}

void EnemyFollow::start() {
    agent = engine::Ref<core::NavAgent>(get_component<core::NavAgent>());
    animator_ =
        engine::Ref<engine::AnimationController>(get_component<engine::AnimationController>());
}

void EnemyFollow::update() {
    core::NavAgent* a = agent.get();
    const engine::Vec3 v = a ? a->velocity() : engine::Vec3{};
    // Compares squared speed, so anything slower than 0.00001 units a second counts as standing,
    // as does an enemy with no agent.
    const bool still = engine::dot(v, v) < 1e-10f;
    if (engine::AnimationController* anim = animator_.get())
        anim->set_float("Speed", still ? 0.0f : 1.0f);
    // Walking, it looks where it goes; standing, at the hero.
    if (!still || !goal)
        prototypes::face_silhouette(object());
    else
        prototypes::face_silhouette_toward(object(), goal->transform().position());
}

void EnemyFollow::on_trigger_enter(engine::Collider& other) {
    if (other.object().compare_tag("Katana")) Death_Animation();
}

void EnemyFollow::Death_Animation() {
    if (engine::AnimationController* anim = animator_.get()) {
        // attack_name is static, shared by all enemies. Any other attack plays no clip here, but
        // the enemy still leaves the crowd.
        if (PlayerMovement::attack_name == "Skill_H_return")
            anim->play("KnockDown_Back_Smash");
        else if (PlayerMovement::attack_name == "Skill_G")
            anim->play("Damage_Front_Down_KTN_Skill_G");
    }
    start_sequence(leaving());
}

engine::Sequence EnemyFollow::leaving() {
    if (engine::SceneObject* hero = goal.get()) {
        if (auto* movement = hero->get_component<PlayerMovement>())
            movement->RemoveEnemy(&object());
        else
            engine::log_error("EnemyFollow on \"" + object().name() + "\": its goal \"" +
                              hero->name() + "\" has no PlayerMovement");
    }
    object().set_layer(prototypes::kDyingLayer);
    core::NavAgent* a = agent.get();
    if (a) a->set_enabled(false);
    // The crowd finds its entry by comparing agent pointers, so it needs the same agent this enemy
    // holds. Removing the last entry sets the hero's running flag.
    if (auto* crowd = object().get_component_in_parent<CrowdManager>())
        crowd->RemoveEnemy(a);
    else
        engine::log_error("EnemyFollow on \"" + object().name() + "\": no CrowdManager above it");
    // This co_await makes the function a coroutine, which its Sequence return type relies on.
    co_await engine::next_frame();
}

void EnemyFollow::SmallShake_Camera() {}

void EnemyFollow::Shake_Camera() {
    if (AudioManager::Instance) AudioManager::Instance->Play_SFX_EnemyHitGround();
}

void EnemyFollow::Anim_Blink() {
    start_sequence(EnemyController::blink_out(object()));
}
