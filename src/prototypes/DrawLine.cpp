#include "prototypes/DrawLine.hpp"

#include <cmath>
#include <iomanip>
#include <sstream>

#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"

using engine::Vec3;

namespace {
constexpr float kRayLength = 100;
constexpr float kWidth = 0.1f;
}  // namespace

void DrawLine::on_create() {
    line_ = get_component<engine::TrailLine>();
    if (engine::TrailLine* l = line_.get()) {
        l->set_position_count(0);
        l->start_width = l->end_width = kWidth;
        l->use_world_space = true;
    }
    isMousePressed = false;
    pointsList.clear();
}

void DrawLine::update() {
    const engine::Input& in = scene().input;
    engine::TrailLine* l = line_.get();
    const engine::Camera* cam = engine::Camera::main(scene());
    if (in.pointer_down()) {
        auto* physics = scene().service<engine::PhysicsWorld>();
        std::optional<engine::RaycastHit> hit;
        if (cam && physics)
            hit = physics->raycast(cam->screen_point_to_ray(in.pointer_position()), kRayLength);
        if (hit && &hit->collider->object() == &object()) {
            engine::log("hit me");
            isMousePressed = true;
            // A new stroke shows its line again: the end of the last one put it away.
            if (l) {
                l->set_enabled(true);
                l->set_position_count(0);
            }
            pointsList.clear();
        }
    } else if ((in.pointer_up() || in.pointer_cancelled()) && isMousePressed) {
        if (l) l->set_enabled(false);
        isMousePressed = false;
        std::ostringstream text;
        text << std::fixed << std::setprecision(2) << "LastPos:(" << lastPos.x << ", " << lastPos.y
             << ", " << lastPos.z << ")";
        engine::log(text.str());
    }
    if (isMousePressed) {
        mousePos = pointer_on_plane();
        mousePos.z = 0;
        pointsList.push_back(mousePos);
        lastPos = mousePos;
        if (l) {
            l->set_position_count(static_cast<int>(pointsList.size()));
            l->set_position(l->position_count() - 1, pointsList.back());
        }
    }
}

Vec3 DrawLine::pointer_on_plane() const {
    const engine::Camera* cam = engine::Camera::main(scene());
    if (!cam) return {};
    const engine::Vec2 p = scene().input.pointer_position();
    // The point under the pointer on the plane z = 0. A perspective camera maps every pixel
    // at depth 0 to its own position, so the depth is where the pointer's ray meets the plane.
    const engine::Ray ray = cam->screen_point_to_ray(p);
    if (std::fabs(ray.direction.z) > 1e-6f) {
        const float t = -ray.origin.z / ray.direction.z;
        if (t > 0) return ray.point_at(t);
    }
    return cam->screen_to_world({p.x, p.y, cam->world_to_viewport({0, 0, 0}).z});
}
