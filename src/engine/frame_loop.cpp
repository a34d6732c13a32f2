/*
 * Runs each frame in a fixed order, with the paint hook between pre_render and post_render.
 */
#include "engine/frame_loop.hpp"

namespace engine {

void FrameLoop::step(float dt) {
    if (hooks_.before_frame) hooks_.before_frame(scene_, frames_);
    scene_.tick(dt);
    scene_.pre_render();
    if (hooks_.render) hooks_.render(scene_);
    scene_.post_render();
    scene_.end_frame();
    if (hooks_.after_frame) hooks_.after_frame(scene_);
    ++frames_;
    // Checked last, so the frame that sees the quit is still completed and counted.
    if (scene_.input.quit_requested()) stop_ = true;
}

std::uint64_t FrameLoop::run(std::uint64_t frames) {
    std::uint64_t n = 0;
    while (n < frames && !stop_) {
        step(fixed_delta_);
        ++n;
    }
    return n;
}

}  // namespace engine
