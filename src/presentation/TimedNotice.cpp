/*
 * Show restarts a countdown that update runs down, deriving the pop's scale from the time already
 * spent.
 */
#include "presentation/TimedNotice.hpp"

#include <algorithm>

void TimedNotice::Show() {
    object().set_active(true);
    left_ = seconds;
    transform().set_local_scale({1.3f, 1.3f, 1});
}

void TimedNotice::update() {
    left_ -= scene().time.delta_time;
    // Pops from 1.3 down to 1 over its first fifth.
    const float shown = std::clamp((seconds - left_) / (seconds * 0.2f), 0.0f, 1.0f);
    // With seconds at 0.9 the pop spans 0.18 s: 0.09 s in, shown is 0.5 and k is 1.15.
    const float k = 1.3f - 0.3f * shown;
    transform().set_local_scale({k, k, 1});
    if (left_ <= 0) object().set_active(false);
}
