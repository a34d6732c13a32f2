/*
 * Turns a press, drag and release into a swap of two characters. update casts a ray under the
 * pointer and collects up to two hits in Switchable_Objects, marking each through select. The end
 * of the hold goes to release_selection, which undoes the marks and, for a full pair, starts Swap.
 * That sequence then runs on its own over several frames, using Blink for the flicker and
 * Teleportation for the exchange, while the list is already empty for the next selection.
 */
#include "prototypes/LineManager.hpp"

#include "core/pointer_trail.hpp"
#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "presentation/AudioManager.hpp"
#include "presentation/TimeManager.hpp"
#include "prototypes/Switchable.hpp"

LineManager::LineManager() {
    // Restart can be reached by this operation name or by a click on the button wired in start.
    register_operation("Restart", [this] { Restart(); });
}

void LineManager::start() {
    m_camera = engine::Ref<engine::Camera>(engine::Camera::main(scene()));
    Switchable_Objects.clear();
    if (engine::SceneObject* button = restart_button.get())
        if (auto* image = button->get_component<engine::UiImage>())
            image->on_pointer_click = [this](const engine::PointerEvent&) { Restart(); };
}

// Returns null when there is no camera or physics, when the ray meets nothing on the mask's
// layers, or when the hit object lacks a Switchable, so callers need only one test.
engine::SceneObject* LineManager::hit_under_pointer() const {
    const engine::Camera* cam = m_camera.get();
    const engine::PhysicsWorld* physics = engine::PhysicsWorld::of(scene());
    if (!cam || !physics) return nullptr;
    const engine::Ray ray = cam->screen_point_to_ray(scene().input.pointer_position());
    auto hit = physics->raycast(ray, kRayLength, mask);
    if (!hit) return nullptr;
    engine::SceneObject& o = hit->collider->object();
    if (!o.get_component<Switchable>()) {
        // A fault of the scene, told once rather than at every frame the pointer rests there.
        if (!reported_no_switchable_)
            engine::log_error(o.path() + ": hit by the swap's pointer ray but has no Switchable");
        reported_no_switchable_ = true;
        return nullptr;
    }
    return &o;
}

void LineManager::select(engine::SceneObject& character) {
    character.set_layer(kSelectedLayer);
    Switchable_Objects.emplace_back(&character);
    if (auto* s = character.get_component<Switchable>()) s->Outline_Me();
}

// The release is handled last, so a second character reached in the very frame of the release
// still joins the pair and is swapped.
void LineManager::update() {
    const engine::Input& in = scene().input;
    // 1. The trail stops growing once the pair is chosen.
    if (auto* trail = get_component<core::PointerTrail>())
        trail->stop_adding = Switchable_Objects.size() > 1;
    // 2. The first character is taken only in the frame of the press.
    if (in.pointer_down())
        if (engine::SceneObject* hit = hit_under_pointer(); hit && Switchable_Objects.empty())
            select(*hit);
    // 3. Held or not, a second one under the pointer joins a single selection.
    if (engine::SceneObject* hit = hit_under_pointer();
        hit && Switchable_Objects.size() == 1 && hit != Switchable_Objects[0].get())
        select(*hit);
    // 4. The release ends the selection, with a swap when it holds two.
    if (in.pointer_up())
        release_selection(true);
    else if (in.pointer_cancelled())
        release_selection(false);  // the hold was taken away: no release, so no swap
}

// Restores every selected character that still exists, whether or not a swap follows; back on the
// rest layer, it can be hit by the pointer ray again. Swap takes its own Refs, so emptying the
// list afterwards does not affect it. With one character selected, only the restoring happens.
void LineManager::release_selection(bool swap) {
    for (const auto& ref : Switchable_Objects) {
        engine::SceneObject* o = ref.get();
        if (!o) continue;
        if (auto* s = o->get_component<Switchable>()) s->Remove_Outline();
        if (auto* c = o->get_component<engine::Collider>()) c->set_enabled(true);
        o->set_layer(kRestLayer);
    }
    if (swap && Switchable_Objects.size() == 2 && Switchable_Objects[0] && Switchable_Objects[1])
        start_sequence(Swap(Switchable_Objects[0], Switchable_Objects[1]));
    Switchable_Objects = {};
}

// The pair is hidden at about 0.03, 0.09 and 0.15 s and shown again at 0.06, 0.12 and 0.18 s, when
// the places are exchanged. Either character may be destroyed during a wait, so the Refs are
// tested again at each use instead of keeping raw pointers across a co_await.
engine::Sequence LineManager::Swap(engine::Ref<engine::SceneObject> a,
                                   engine::Ref<engine::SceneObject> b) {
    // Gravity stays off through the flicker so the bodies gain no falling speed before they move.
    // Each character is handled alone, so one still gets gravity back if the other is gone.
    auto gravity = [&](bool on) {
        for (auto* o : {a.get(), b.get()})
            if (auto* body = o ? o->get_component<engine::RigidBody>() : nullptr)
                body->use_gravity = on;
    };
    auto blink = [&](bool x) {
        if (a && b) Blink(*a, *b, x);
    };
    auto switchable = [](engine::Ref<engine::SceneObject>& o) {
        return o ? o->get_component<Switchable>() : nullptr;
    };
    // 1.
    if (auto* time = get_component<TimeManager>()) time->StopSlowMotion();
    gravity(false);
    if (AudioManager* audio = AudioManager::Instance.get()) audio->Play_SFX_Teleportation();
    co_await engine::wait(kBlinkWait);
    // 2.
    blink(false);
    co_await engine::wait(kBlinkWait);
    // 3.
    blink(true);
    if (auto* s = switchable(a)) s->PlayAnimation();
    if (auto* s = switchable(b)) s->PlayAnimation();
    co_await engine::wait(kBlinkWait);
    // 4.
    blink(false);
    co_await engine::wait(kBlinkWait);
    // 5.
    for (auto* s : {switchable(a), switchable(b)})
        if (s && s->Particle_FX_Smoke) s->Particle_FX_Smoke->play();
    blink(true);
    co_await engine::wait(kBlinkWait);
    // 6.
    blink(false);
    co_await engine::wait(kBlinkWait);
    // 7.
    blink(true);
    if (a && b) Teleportation(*a, *b);
    gravity(true);
}

// Both positions are read before either is written; otherwise b would be sent to a's new place.
// With a at (0, 0, 0) and Offset (0, 1, 0), and b at (5, 0, 0) with a zero Offset, a ends at (5,
// 1, 0) and b at (0, 0, 0).
void LineManager::Teleportation(engine::SceneObject& a, engine::SceneObject& b) {
    const engine::Vec3 pa = a.transform().position(), pb = b.transform().position();
    const auto* sa = a.get_component<Switchable>();
    const auto* sb = b.get_component<Switchable>();
    a.transform().set_position(pb + (sa ? sa->Offset : engine::Vec3{}));
    b.transform().set_position(pa + (sb ? sb->Offset : engine::Vec3{}));
}

void LineManager::Blink(engine::SceneObject& a, engine::SceneObject& b, bool x) {
    for (engine::SceneObject* o : {&a, &b}) {
        auto* s = o->get_component<Switchable>();
        if (!s) continue;
        if (s->renderer) s->renderer->set_enabled(x);
        // The child renderer follows only when the flag is set and the reference is live.
        if (s->has_child_renderer && s->child_renderer) s->child_renderer->set_enabled(x);
    }
}

void LineManager::Restart() {
    scene().load_scene(0);
}
