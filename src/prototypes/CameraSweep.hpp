#pragma once
// A slow sweep of a camera's aim: side to side and up and down about the aim it starts with,
// so the view's centre wanders over what lies ahead in loops.

#include "engine/math.hpp"
#include "engine/scene.hpp"

class CameraSweep : public engine::Component {
public:
    float yaw_degrees = 20;    // side to side, either way
    float pitch_degrees = 10;  // up and down, either way
    float period = 8;          // seconds for one side-to-side swing

    void start() override;
    void update() override;

private:
    engine::Quat rest_{};
    float t_ = 0;
};
