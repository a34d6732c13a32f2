#pragma once
// Keeping an idle window cheap: frames held to the display's rate, and a picture that did not
// change left on screen instead of painted again.

#include <chrono>
#include <optional>

#include "engine/screen_fit.hpp"

namespace render {
class DrawList;
}  // namespace render

namespace app {

// Whether two draw lists paint the same picture, shapes placed within `tolerance` pixels of
// each other counting as the same, so the second need not be painted. Errs towards
// "different" (a needless repaint), never the other way.
bool same_picture(const render::DrawList& a, const render::DrawList& b, float tolerance = 0);

// Where two draw lists differ at all: the union of the pixels the differing commands touch in
// either list, or `whole` when the lists differ in their make-up (count, kinds, clips, the
// clear). Nothing when they are the same to the bit.
std::optional<engine::PixelRect> changed_area(const render::DrawList& a, const render::DrawList& b,
                                              const engine::PixelRect& whole);

// Holds a frame loop to the display's rate: when presenting did not already wait for the
// display (no vsync, a software window), it sleeps out the rest of the frame.
class FramePacer {
public:
    explicit FramePacer(double frames_per_second);
    // Once per frame, after presenting.
    void end_frame();

private:
    using Clock = std::chrono::steady_clock;
    Clock::duration period_;
    Clock::time_point next_;
};

}  // namespace app
