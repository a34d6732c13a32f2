/*
 * Places the panel where the followed fighter appears on screen, going from world to screen to
 * canvas and back to world. late_update() skips that work when nothing it depends on has changed
 * since the last placing. It compares fighter and panel first, and reads the camera and canvas
 * only if those two stayed.
 */
#include "combat/CommentPanelWorldPosition.hpp"

#include <cstring>

#include "engine/camera.hpp"

engine::Vec3 CommentPanelWorldPosition::worldToUISpace(const engine::Canvas& parentCanvas,
                                                       engine::Vec3 worldPos) const {
    return to_canvas_plane(parentCanvas, engine::Camera::main(scene()), worldPos);
}

engine::Vec3 CommentPanelWorldPosition::to_canvas_plane(const engine::Canvas& parentCanvas,
                                                        const engine::Camera* cam,
                                                        engine::Vec3 worldPos) {
    // Without a main camera there is nothing to project through, so the world position is used
    // unchanged.
    if (!cam) return worldPos;
    const engine::Vec3 screen = cam->world_to_screen(worldPos);
    const engine::Vec2 local = parentCanvas.screen_to_canvas_local({screen.x, screen.y});
    return parentCanvas.transform().world_matrix().transform_point({local.x, local.y, 0});
}

void CommentPanelWorldPosition::read_view(Inputs& in, const engine::Canvas& on,
                                          const engine::Camera* camera) {
    in.camera = camera;
    in.canvas = &on;
    in.canvas_chain = on.transform().chain_stamp();
    if (camera) {
        in.camera_chain = camera->transform().chain_stamp();
        in.field_of_view = camera->field_of_view;
        in.aspect = camera->aspect();
        in.pixel_width = camera->pixel_width();
        in.pixel_height = camera->pixel_height();
    }
    in.viewport = on.screen_viewport();
    in.canvas_size = on.size();
}

void CommentPanelWorldPosition::late_update() {
    // Each reference read once: nothing is destroyed before the frame ends.
    const engine::SceneObject* target = Enemy_to_Follow.get();
    const engine::Canvas* on = canvas.get();
    if (!target || !on) return;
    Inputs in{};
    in.target = target;
    in.target_chain = target->transform().chain_stamp();
    in.own_chain = transform().chain_stamp();
    const bool stayed = placed_known_ && in.target == placed_.target &&
                        in.target_chain == placed_.target_chain &&
                        in.own_chain == placed_.own_chain;
    const engine::Camera* camera = engine::Camera::main(scene());
    if (stayed) {
        // After a move the view is not yet on record, so the first still frame places the panel
        // once more and records it; skipping starts with the second.
        read_view(in, *on, camera);
        // Bit for bit: a field that became NaN still counts as a change.
        if (view_known_ && std::memcmp(&in, &placed_, sizeof in) == 0) return;
    }
    // An unchanged place writes nothing: the transform keeps its cached placement itself.
    transform().set_position(to_canvas_plane(*on, camera, target->transform().position()));
    // Placing the panel can change its own stamp, so it is read again; the earlier value would
    // look like a move on the next frame.
    in.own_chain = transform().chain_stamp();
    placed_ = in;
    placed_known_ = true;
    // in holds the camera and canvas values only if read_view() ran, which is exactly when stayed
    // is true.
    view_known_ = stayed;
}
