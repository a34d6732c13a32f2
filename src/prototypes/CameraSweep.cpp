#include "prototypes/CameraSweep.hpp"

#include <cmath>

void CameraSweep::start() {
    rest_ = transform().local_rotation();
    t_ = 0;
}

void CameraSweep::update() {
    t_ += scene().time.delta_time;
    const float w = period > 0 ? 360 * engine::kDegToRad / period : 0;
    // Twice as fast up and down as side to side: the centre draws figure eights.
    const float yaw = yaw_degrees * std::sin(w * t_);
    const float pitch = pitch_degrees * std::sin(2 * w * t_);
    transform().set_local_rotation(rest_ * engine::Quat::euler({pitch, yaw, 0}));
}
