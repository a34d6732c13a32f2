#include "combat/CommentPanelWorldPosition.hpp"

#include "engine/camera.hpp"

engine::Vec3 CommentPanelWorldPosition::worldToUISpace(const engine::Canvas& parentCanvas,
                                                       engine::Vec3 worldPos) const {
    const engine::Camera* cam = engine::Camera::main(scene());
    if (!cam) return worldPos;
    const engine::Vec3 screen = cam->world_to_screen(worldPos);
    const engine::Vec2 local = parentCanvas.screen_to_canvas_local({screen.x, screen.y});
    return parentCanvas.transform().world_matrix().transform_point({local.x, local.y, 0});
}

void CommentPanelWorldPosition::late_update() {
    if (!Enemy_to_Follow || !canvas) return;
    const engine::Vec3 at = worldToUISpace(*canvas, Enemy_to_Follow->transform().position());
    // Only a move is written: an unchanged place keeps the figures' cached placement.
    const engine::Vec3 now = transform().position();
    if (at.x != now.x || at.y != now.y || at.z != now.z) transform().set_position(at);
}
