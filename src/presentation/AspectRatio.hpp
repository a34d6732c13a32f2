#pragma once
// Picks the camera's vertical field of view by the screen's shape: a wide screen (a tablet)
// sees with 45 degrees, a tall one (a phone with a notch) with 60, and a 9:16 phone keeps the
// scene's own value.

#include "engine/camera.hpp"
#include "engine/scene.hpp"

class AspectRatio : public engine::Component {
public:
    void start() override;
    // The screen can change shape after the first frame (a window resized, a browser's bar
    // hiding): the choice is made again, from the scene's own value.
    void update() override;

private:
    void choose();

    engine::Ref<engine::Camera> _camera;
    float scene_fov_ = 0;
    float chosen_for_ = 0;  // the aspect ratio of the last choice
};
