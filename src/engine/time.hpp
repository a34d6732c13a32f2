#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Game time as the components see it. `time` and `delta_time` are scaled by `time_scale`.
struct Time {
    float delta_time = 0;  // scaled seconds of this frame (fixed step inside fixed updates)
    float unscaled_delta_time = 0;  // real seconds of this frame
    // Set by the scene's TimeScaleOwner; game code asks it rather than writing here.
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

// The one owner of the time scale. Whoever wants time slowed or stopped (the pause, slow
// motion, a hit stop) holds a named request; the slowest request held wins, so a pause (0)
// beats any slow motion, and releasing one request leaves the others in force: neither undoes
// the other. With no request held the scale is 1.
class TimeScaleOwner {
public:
    explicit TimeScaleOwner(Time& time) : time_(time) {}
    TimeScaleOwner(const TimeScaleOwner&) = delete;
    TimeScaleOwner& operator=(const TimeScaleOwner&) = delete;

    // Holds `scale` (0 to 1) under `name` until released. The same name again replaces its
    // request. A bad name or scale is refused with an error and changes nothing.
    bool hold(std::string_view name, float scale);
    // Holds `scale` for `real_seconds` of unscaled time, then ends by itself, paused or not.
    bool hold_for(std::string_view name, float scale, float real_seconds);
    void release(std::string_view name);
    bool holds(std::string_view name) const;
    // The scale the held requests give.
    float scale() const;
    // Ends the timed requests whose real time is up; the scene calls it as each frame begins.
    void advance();

private:
    struct Request {
        std::string name;
        float scale = 1;
        double until = -1;  // unscaled time it ends at; negative while held until released
    };
    bool put(std::string_view name, float scale, double until);
    void apply();

    Time& time_;
    std::vector<Request> requests_;
};

}  // namespace engine
