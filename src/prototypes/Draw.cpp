#include "prototypes/Draw.hpp"

#include "engine/log.hpp"
#include "engine/physics.hpp"

using engine::Vec3;

namespace {
constexpr float kRayLength = 100;
// Closer than this to the last painted point adds nothing: the camera has not moved.
constexpr float kSameSpot = 1e-10f;
}  // namespace

void Draw::update() {
    if (!isPainting) return;
    const engine::Input& in = scene().input;
    if (in.pointer_down()) {
        // Kept under this object: the strokes belong to this pad and go with it.
        engine::SceneObject* copy = engine::instantiate(scene(), brush, &transform(), true);
        line_ = copy ? copy->get_component<engine::TrailLine>() : nullptr;
        const Vec3 at = paint_point().value_or(Vec3{0, 0, 0});
        if (engine::TrailLine* l = line_.get()) {
            if (l->position_count() < 2) l->set_position_count(2);
            l->set_position(0, at);
            l->set_position(1, at);
        }
        lastPos = at;
    } else if (in.pointer_held()) {
        const std::optional<Vec3> at = paint_point();
        engine::TrailLine* l = line_.get();
        if (at && l && (*at - lastPos).sqr_length() >= kSameSpot) {
            l->set_position_count(l->position_count() + 1);
            l->set_position(l->position_count() - 1, *at);
            lastPos = *at;
        }
    } else {
        // The finished stroke stays in the scene.
        line_.reset();
    }
}

std::optional<Vec3> Draw::paint_point() const {
    const engine::Camera* cam = m_camera.get();
    auto* physics = scene().service<engine::PhysicsWorld>();
    if (!cam || !physics) return std::nullopt;
    const engine::Transform& t = cam->transform();
    auto hit = physics->raycast(t.position(), t.forward(), kRayLength);
    if (!hit) return std::nullopt;
    return hit->point;
}
