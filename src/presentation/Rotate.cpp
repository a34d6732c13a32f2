/*
 * Multiplies each update's small turn onto the right of the local rotation, so it follows the
 * object's own axes.
 */
#include "presentation/Rotate.hpp"

void Rotate::update() {
    const float step = speed * scene().time.delta_time;
    transform().set_local_rotation(transform().local_rotation() *
                                   engine::Quat::euler(eulerAngles * step));
}
