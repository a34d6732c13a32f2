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
    // Each reference read once: nothing is destroyed before the frame ends.
    const engine::SceneObject* target = Enemy_to_Follow.get();
    const engine::Canvas* on = canvas.get();
    if (!target || !on) return;
    // An unchanged place writes nothing: the transform keeps its cached placement itself.
    transform().set_position(worldToUISpace(*on, target->transform().position()));
}
