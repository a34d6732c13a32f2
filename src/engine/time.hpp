#pragma once
#include <cstdint>

namespace engine {

// Game time as the components see it. `time` and `delta_time` are scaled by `time_scale`.
struct Time {
    float delta_time = 0;  // scaled seconds of this frame (fixed step inside fixed updates)
    float unscaled_delta_time = 0;  // real seconds of this frame
    float time_scale = 1;
    float fixed_delta_time = 0.02f;
    // A frame longer than this counts as this long: after a stall the game slows for a moment
    // rather than jumping, so nothing moves far enough in one frame to pass through a trigger.
    // Frames at 20 per second and faster keep their whole delta.
    float maximum_delta_time = 1.0f / 20.0f;
    double time = 0;  // scaled seconds since start-up
    double unscaled_time = 0;
    std::uint64_t frame_count = 0;
    bool in_fixed_step = false;
};

}  // namespace engine
