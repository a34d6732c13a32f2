/*
 * Both entry points reduce to a direction, which is compared with the main camera's right to turn
 * a Figure visual to one side or the other.
 */
#include "prototypes/crowd_look.hpp"

#include "engine/camera.hpp"
#include "engine/visual.hpp"

namespace prototypes {

namespace {

void face_along(engine::SceneObject& fighter, engine::Vec3 way) {
    engine::Visual* look = fighter.get_component_in_children<engine::Visual>();
    engine::Camera* cam = engine::Camera::main(fighter.scene());
    if (!look || !cam || look->kind != engine::Visual::Kind::Figure) return;
    const float side = engine::dot(way, cam->transform().right());
    // Between -0.2 and 0.2 the facing is kept, so a fighter pointing nearly towards or away from
    // the camera does not flicker between sides.
    if (side > 0.2f) look->facing = 1;
    if (side < -0.2f) look->facing = -1;
}

}  // namespace

void face_silhouette(engine::SceneObject& fighter) {
    face_along(fighter, fighter.transform().forward());
}

void face_silhouette_toward(engine::SceneObject& fighter, engine::Vec3 point) {
    engine::Vec3 way = point - fighter.transform().position();
    // A point on the fighter itself gives no direction to normalize, so the facing stays.
    if (way.length() > 1e-4f) face_along(fighter, way.normalized());
}

}  // namespace prototypes
