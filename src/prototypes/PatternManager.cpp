#include "prototypes/PatternManager.hpp"

#include "engine/log.hpp"
#include "engine/ui.hpp"
#include "prototypes/pad_colors.hpp"

using engine::SceneObject;
using engine::Vec3;

namespace {
constexpr float kRayLength = 100;
}

void PatternManager::update() {
    const engine::Input& in = scene().input;
    if (in.pointer_down()) {
        if (Cam) {
            auto* physics = scene().service<engine::PhysicsWorld>();
            const engine::Ray ray = Cam->screen_point_to_ray(in.pointer_position());
            if (auto hit = physics ? physics->raycast(ray, kRayLength, mask) : std::nullopt) {
                SceneObject& dot = hit->collider->object();
                engine::log(dot.name());
                AddPoint(dot);
            }
        }
        CreateCurrentTrail();
    } else if (!in.pointer_held()) {
        // The line lasts as long as the press that drew it, so it follows the finger.
        DestroyCurrentTrail();
    }
    if (currentTrail && points.size() > 1) {
        currentTrail->set_positions(points);
        points.back() = pointer_point(points.front().z);
    } else {
        DestroyCurrentTrail();
    }
}

void PatternManager::on_disable() {
    DestroyCurrentTrail();
}

void PatternManager::AddPoint(SceneObject& dot) {
    if (auto* img = dot.get_component<engine::UiImage>()) img->color = pad_colors::kLater;
    const Vec3 at = on_trail_plane(dot.transform().position());
    points.push_back(at);
    points.push_back(pointer_point(at.z));
}

Vec3 PatternManager::on_trail_plane(Vec3 world) const {
    if (!trail_Cam) return world;
    // The dot as the trail camera sees it, brought to the trail's depth: the line starts on
    // the dot on screen wherever the dot lies in depth.
    Vec3 v = trail_Cam->world_to_viewport(world);
    v.z = distanceFromCamera;
    return trail_Cam->viewport_to_world(v);
}

Vec3 PatternManager::pointer_point(float z) const {
    if (!trail_Cam) return {0, 0, z};
    const engine::Vec2 p = scene().input.pointer_position();
    Vec3 w = trail_Cam->screen_to_world({p.x, p.y, distanceFromCamera});
    w.z = z;
    return w;
}

void PatternManager::CreateCurrentTrail() {
    // A press that finds a line still up (a release missed) starts a fresh one.
    if (currentTrail) scene().destroy(currentTrail->object());
    SceneObject* copy = engine::instantiate(scene(), trailPrefab, &transform(), true);
    currentTrail = copy ? copy->get_component<engine::TrailLine>() : nullptr;
}

void PatternManager::DestroyCurrentTrail() {
    if (currentTrail) scene().destroy(currentTrail->object());
    currentTrail.reset();
    points.clear();
}
