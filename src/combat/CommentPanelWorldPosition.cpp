#include "combat/CommentPanelWorldPosition.hpp"

#include <cstring>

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
    engine::SceneObject* target = Enemy_to_Follow.get();
    const engine::Canvas* c = canvas.get();
    if (!target || !c) return;
    Inputs in;
    in.camera = engine::Camera::main(scene());
    in.canvas = c;
    in.target = target;
    in.canvas_chain = c->transform().chain_stamp();
    in.target_chain = target->transform().chain_stamp();
    in.own_chain = transform().chain_stamp();
    if (in.camera) {
        in.camera_chain = in.camera->transform().chain_stamp();
        in.field_of_view = in.camera->field_of_view;
        in.aspect = in.camera->aspect();
        in.pixel_width = in.camera->pixel_width();
        in.pixel_height = in.camera->pixel_height();
    }
    in.viewport = c->screen_viewport();
    in.canvas_size = c->size();
    // Bit for bit: a field that became NaN still counts as a change.
    if (placed_known_ && std::memcmp(&in, &placed_, sizeof in) == 0) return;
    transform().set_position(worldToUISpace(*c, target->transform().position()));
    in.own_chain = transform().chain_stamp();
    placed_ = in;
    placed_known_ = true;
}
