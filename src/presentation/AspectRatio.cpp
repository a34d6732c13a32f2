/*
 * Records the camera and its own field of view in start; update then calls choose whenever the
 * aspect ratio has changed.
 */
#include "presentation/AspectRatio.hpp"

#include "engine/log.hpp"

void AspectRatio::start() {
    engine::Camera* cam = get_component<engine::Camera>();
    if (!cam) {
        engine::log_error("AspectRatio on \"" + object().name() + "\": no camera beside it");
        return;
    }
    _camera = cam;
    scene_fov_ = cam->field_of_view;
    choose();
}

void AspectRatio::update() {
    if (engine::Camera* cam = _camera.get(); cam && cam->aspect() != chosen_for_) choose();
}

void AspectRatio::choose() {
    engine::Camera& cam = *_camera.get();
    const float a = cam.aspect();
    float fov = scene_fov_;
    // The two bands cannot overlap: 3:4 is 0.75 and gets 45, while 9:16 is 0.5625 and keeps
    // scene_fov_.
    if (a >= 0.74f) {
        engine::log("ipad");
        fov = 45;
    }
    if (a < 0.55f) {
        engine::log("iphone x");
        fov = 60;
    }
    cam.field_of_view = fov;
    chosen_for_ = a;
}
