/*
 * The running flag splits update into two modes. While it is set, the hero faces straight ahead
 * and a press gives him speed until the release. Once StopRunning has cleared it and stored the
 * crowd, he turns to Closest_Enemy and a press calls Attack instead. RemoveEnemy shortens the
 * crowd and picks the closest again. The blade's collider is off by default: Enable_Katana
 * switches it on and starts a timed sequence that switches it off.
 */
#include "prototypes/PlayerMovement.hpp"

#include <algorithm>
#include <cmath>

#include "engine/animation.hpp"
#include "engine/log.hpp"
#include "presentation/AudioManager.hpp"
#include "prototypes/crowd_look.hpp"

// Empty until the first attack; being static, it is shared by all instances.
std::string PlayerMovement::attack_name;

PlayerMovement::PlayerMovement() {
    register_operation("Enable_Katana", [this] { Enable_Katana(); });
    register_operation("Disable_Katana", [this] { Disable_Katana(); });
    register_operation("anim_katana_sound", [this] { anim_katana_sound(); });
    register_operation("anim_medium_attack_sound", [this] { anim_medium_attack_sound(); });
    register_operation("anim_short_attack_sound", [this] { anim_short_attack_sound(); });
}

void PlayerMovement::start() {
    engine::Collider* k = Katana.get();
    // Without a blade there is no collider to switch off and no layer to read for the collision
    // rule, so the whole setup is skipped.
    if (!k) return;
    // The blade cuts only around a strike; a scene's collider starts switched on.
    Disable_Katana();
    // A dying enemy moves to its own layer so the sword passes through it.
    if (auto* physics = engine::PhysicsWorld::of(scene()))
        physics->ignore_layer_collision(k->object().layer(), prototypes::kDyingLayer);
}

void PlayerMovement::update() {
    engine::Transform& t = transform();
    if (running) {
        t.set_rotation(engine::Quat::identity());
    } else if (engine::SceneObject* target = Closest_Enemy.get()) {
        engine::Vec3 d = target->transform().position() - t.position();
        float flat = std::sqrt(d.x * d.x + d.z * d.z);
        // An enemy at the hero's own position gives no direction, so the rotation is left alone.
        // Otherwise yaw comes from x and z and pitch from the height: an offset of (5, 0, 0) gives
        // yaw 90 and pitch 0, while (0, 3, 3) gives yaw 0 and pitch -45.
        if (flat > 1e-5f || std::fabs(d.y) > 1e-5f)
            t.set_rotation(engine::Quat::euler(-std::atan2(d.y, flat) * engine::kRadToDeg,
                                               std::atan2(d.x, d.z) * engine::kRadToDeg, 0));
    }
    // This reads the forward direction, so it has to follow the rotation set above.
    prototypes::face_silhouette(object());

    const engine::Input& in = scene().input;
    auto* anim = get_component<engine::AnimationController>();
    if (in.pointer_down()) {
        if (running) {
            speed = run_speed;
        } else {
            speed = 0;
            Attack();
            engine::log("Attack");
        }
    }
    // A hold taken away without a release (the game paused) ends the run as a release does.
    if (in.pointer_up() || in.pointer_cancelled()) {
        speed = 0;
        // A quick tap goes down and up within one frame: the strike it just asked for stays.
        if (anim && !in.pointer_down()) anim->reset_trigger("Attack");
    }
    if (speed != 0) t.translate(t.forward() * (speed * scene().time.delta_time));
    if (anim) anim->set_float("Speed", speed);
}

void PlayerMovement::Attack() {
    // The same number picks the name and goes to the animator as Random_Attack, which keeps the
    // two in step. A value other than 1 or 2 would leave the previous name standing.
    const int a = scene().random.range(1, 3);
    if (a == 1) attack_name = "Skill_G";
    if (a == 2) attack_name = "Skill_H_return";
    if (auto* anim = get_component<engine::AnimationController>()) {
        anim->set_trigger("Attack");
        anim->set_integer("Random_Attack", a);
    }
}

void PlayerMovement::Enable_Katana() {
    if (engine::Collider* k = Katana.get()) k->set_enabled(true);
    // The sequence closes the window after kKatanaSeconds, so no second call is needed to end the
    // cut.
    start_sequence(katana_window());
}

engine::Sequence PlayerMovement::katana_window() {
    co_await engine::wait(kKatanaSeconds);
    Disable_Katana();
}

void PlayerMovement::Disable_Katana() {
    if (engine::Collider* k = Katana.get()) k->set_enabled(false);
}

// Silent when there is no AudioManager, as are the two voice methods below.
void PlayerMovement::anim_katana_sound() {
    if (AudioManager::Instance) AudioManager::Instance->Play_SFX_KatanaSwoosh();
}

void PlayerMovement::anim_medium_attack_sound() {
    if (AudioManager::Instance) AudioManager::Instance->Play_SFX_MediumAttack_MaleVoice();
}

void PlayerMovement::anim_short_attack_sound() {
    if (AudioManager::Instance) AudioManager::Instance->Play_SFX_ShortAttack_MaleVoice();
}

void PlayerMovement::StopRunning(const std::vector<engine::Ref<core::NavAgent>>& enemies) {
    engine::log("Stop Running");
    running = false;
    // A pointer still held from the run must not carry the hero on; speed is set again only by a
    // new press.
    speed = 0;
    Current_Enemies.clear();
    for (const auto& a : enemies)
        Current_Enemies.emplace_back(a ? &a->object() : nullptr);
    choose_closest_enemy();
}

void PlayerMovement::RemoveEnemy(engine::SceneObject* dead_enemy) {
    // Enemies are matched by object identity. The closest is chosen again even when nothing was
    // removed.
    auto it = std::find_if(
        Current_Enemies.begin(), Current_Enemies.end(),
        [&](const engine::Ref<engine::SceneObject>& e) { return e.get() == dead_enemy; });
    if (it != Current_Enemies.end()) Current_Enemies.erase(it);
    choose_closest_enemy();
}

// Squared distances order the enemies as true distances would, without a root: offsets (3, 0, 0)
// and (0, 0, 2) give 9 and 4, so the second wins. A tie keeps the earlier entry. With nobody left
// Closest_Enemy becomes empty, and update then keeps the last rotation.
void PlayerMovement::choose_closest_enemy() {
    const engine::Vec3 here = transform().position();
    engine::SceneObject* best = nullptr;
    float best_d = 0;
    for (const auto& e : Current_Enemies) {
        engine::SceneObject* o = e.get();
        if (!o) continue;  // gone from the scene meanwhile
        engine::Vec3 d = o->transform().position() - here;
        float d2 = engine::dot(d, d);
        if (!best || d2 < best_d) {
            best = o;
            best_d = d2;
        }
    }
    Closest_Enemy = engine::Ref<engine::SceneObject>(best);
}
