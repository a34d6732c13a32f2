#include "prototypes/crowd_look.hpp"

#include "engine/camera.hpp"
#include "engine/visual.hpp"

namespace prototypes {

void face_silhouette(engine::SceneObject& fighter) {
    engine::Visual* look = fighter.get_component_in_children<engine::Visual>();
    engine::Camera* cam = engine::Camera::main(fighter.scene());
    if (!look || !cam || look->kind != engine::Visual::Kind::Figure) return;
    const float side = engine::dot(fighter.transform().forward(), cam->transform().right());
    if (side > 0.2f) look->facing = 1;
    if (side < -0.2f) look->facing = -1;
}

}  // namespace prototypes
