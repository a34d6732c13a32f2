/*
 * Refits the object at start and on every update, so it follows changes of the camera or the
 * screen's shape.
 */
#include "prototypes/ViewportPaper.hpp"

#include "engine/camera.hpp"

void ViewportPaper::fit() {
    const engine::Camera* cam = engine::Camera::main(scene());
    if (!cam) return;
    const float depth = cam->world_to_viewport({0, 0, 0}).z;
    // With the world origin level with or behind the camera, the last fit is kept.
    if (depth <= 0) return;
    const engine::Vec3 low = cam->viewport_to_world({0, 0, depth});
    const engine::Vec3 high = cam->viewport_to_world({1, 1, depth});
    transform().set_position({low.x, low.y, 0});
    transform().set_rotation(engine::Quat::identity());
    // Corners at (-8, -4.5) and (8, 4.5) give a scale of 16 by 9.
    transform().set_local_scale({high.x - low.x, high.y - low.y, 1});
}
