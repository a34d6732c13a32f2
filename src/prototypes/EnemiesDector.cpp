#include "prototypes/EnemiesDector.hpp"

#include <cmath>

namespace {

// Euler angles come back from a rotation with a little float noise: "exactly 90" is 90 to
// within a thousandth of a degree.
bool reads(float yaw, float degrees) {
    return std::fabs(yaw - degrees) < 1e-3f;
}

void mirror_yaw(engine::Transform& t) {
    engine::Vec3 e = t.local_euler_angles();
    t.set_local_euler_angles({e.x, -e.y, e.z});
}

}  // namespace

float EnemiesDector::yaw_of(const engine::Transform& t) {
    float y = std::fmod(t.local_euler_angles().y, 360.0f);
    if (y < 0) y += 360.0f;
    // A hair below 360 is 0.
    return reads(y, 360) ? 0 : y;
}

void EnemiesDector::on_trigger_enter(engine::Collider& other) {
    if (!other.object().compare_tag("Enemy")) return;
    engine::SceneObject* character = parent.get();
    if (!character) return;
    engine::Transform& t = character->transform();
    if (reads(yaw_of(t), 90) && !Right) {
        mirror_yaw(t);
        if (engine::UiRect* h = Health_Canvas.get()) h->transform().set_local_scale({-1, 1, 1});
    }
    if (reads(yaw_of(t), 270) && Right) {
        mirror_yaw(t);
        if (engine::UiRect* h = Health_Canvas.get()) h->transform().set_local_scale({1, 1, 1});
    }
}
