/*
 * Each frame late_update casts a ray from the main camera through the pointer and turns the result
 * into the ok flag. Remove_Outline obeys that flag, so an outline cannot be taken off while the
 * pointer rests on the character. Outline_Me and PlayAnimation do not depend on it.
 */
#include "prototypes/Switchable.hpp"

#include "core/outline.hpp"
#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/physics.hpp"

Switchable::Switchable() {
    register_operation("Outline_Me", [this] { Outline_Me(); });
    register_operation("Remove_Outline", [this] { Remove_Outline(); });
    register_operation("PlayAnimation", [this] { PlayAnimation(); });
}

void Switchable::start() {
    ok = true;
}

void Switchable::late_update() {
    const engine::Scene& s = scene();
    bool over = false;
    const engine::Camera* cam = engine::Camera::main(s);
    const engine::PhysicsWorld* physics = engine::PhysicsWorld::of(s);
    if (cam && physics) {
        const engine::Ray ray = cam->screen_point_to_ray(s.input.pointer_position());
        if (auto hit = physics->raycast(ray, cam->far_clip, engine::kDefaultRaycastLayers)) {
            const engine::SceneObject& o = hit->collider->object();
            const engine::RigidBody* body = hit->rigid_body();
            // A hit counts on this object's own collider or on one whose rigid body sits on this
            // object, such as a collider on a child.
            over = &o == &object() || (body && &body->object() == &object());
        }
    }
    // Between these two cases ok is not written, so a value set elsewhere while the pointer is
    // away stays.
    if (over)
        ok = false;  // every frame it rests here
    else if (over_)
        ok = true;  // the frame it leaves
    over_ = over;
}

void Switchable::Outline_Me() {
    if (engine::Visual* v = renderer.get())
        v->set_float(core::kOutlineWidthProperty, kOutlineWidth);
}

void Switchable::Remove_Outline() {
    if (!ok) return;
    if (engine::Visual* v = renderer.get()) v->set_float(core::kOutlineWidthProperty, 0);
}

void Switchable::PlayAnimation() {
    auto* anim = get_component<engine::AnimationController>();
    if (!anim) return;
    // The tag chooses the reaction. Other tags, or a controller lacking the state, play nothing.
    const char* state = object().compare_tag("Player")  ? "StandUp_Revenge"
                        : object().compare_tag("Enemy") ? "__Confused_Idle"
                                                        : nullptr;
    if (state && anim->has_state(state)) anim->play(state, 0);
}
