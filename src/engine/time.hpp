#pragma once
#include <cstdint>

namespace engine {

// Game time as the components see it. `time` and `delta_time` are scaled by `time_scale`.
struct Time {
    float delta_time = 0;  // scaled seconds of this frame (fixed step inside fixed updates)
    float unscaled_delta_time = 0;  // real seconds of this frame
    float time_scale = 1;
    float fixed_delta_time = 0.02f;
    float maximum_delta_time = 1.0f / 3.0f;  // a long stall never becomes a huge step
    double time = 0;                         // scaled seconds since start-up
    double unscaled_time = 0;
    std::uint64_t frame_count = 0;
    bool in_fixed_step = false;
};

}  // namespace engine
