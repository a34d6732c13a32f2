#pragma once
// Drives a scene frame after frame. Headless runs use a fixed delta so every run repeats.

#include <cstdint>
#include <functional>

#include "engine/scene.hpp"

namespace engine {

class FrameLoop {
public:
    struct Hooks {
        std::function<void(Scene&, std::uint64_t frame)> before_frame;  // feed input
        std::function<void(Scene&)> render;                             // paint
        std::function<void(Scene&)> after_frame;
    };

    explicit FrameLoop(Scene& scene) : scene_(scene) {}
    void set_hooks(Hooks hooks) { hooks_ = std::move(hooks); }
    void set_fixed_delta(float seconds) { fixed_delta_ = seconds; }
    float fixed_delta() const { return fixed_delta_; }

    // One whole frame with the given delta: input, logic, render hooks, end of frame.
    void step(float dt);
    void step() { step(fixed_delta_); }
    // Runs `frames` fixed-delta frames, or until a quit is requested. Returns frames run.
    std::uint64_t run(std::uint64_t frames);
    std::uint64_t frames_run() const { return frames_; }
    void request_stop() { stop_ = true; }
    bool stopped() const { return stop_; }

private:
    Scene& scene_;
    Hooks hooks_;
    float fixed_delta_ = 1.0f / 60.0f;
    std::uint64_t frames_ = 0;
    bool stop_ = false;
};

}  // namespace engine
