#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "app/options.hpp"
#include "app/session.hpp"

union SDL_Event;

namespace render {
class DrawList;
class Letterbox;
}  // namespace render

namespace app {

// Frame N of a fixed-delta run painted offscreen to options.screenshot.
int run_offscreen(const Options& options, Session& session);
// The desktop window with live (or scripted) input and sound, paced to the display.
int run_window(const Options& options);

// Whether SDL's video driver of this name puts a window in front of someone. SDL falls back to
// drivers that run unseen (offscreen, dummy, evdev) when no display answers.
bool shows_windows(std::string_view video_driver);

// Whether two draw lists paint the same picture, shapes placed within `tolerance` pixels of
// each other counting as the same, so the second need not be painted. Errs towards
// "different" (a needless repaint), never the other way.
bool same_picture(const render::DrawList& a, const render::DrawList& b, float tolerance = 0);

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

// The window's SDL events: input for the session, the game's pause when the window goes to
// the background (as a phone game pauses), and the window's own actions.
class WindowEvents {
public:
    enum class Action { None, ToggleFullscreen };
    // Live: the player's input reaches the game. A scripted run takes its input from the
    // script and keeps running in the background, so it replays as it does headless.
    explicit WindowEvents(bool live) : live_(live) {}
    Action handle(const SDL_Event& event, Session& session, const render::Letterbox& letterbox);
    // False while the window is hidden or minimised: there is nothing to paint.
    bool shown() const { return shown_; }
    // The window lost its picture (exposed, resized, shown again) since the last call, so the
    // next frame must be painted even if it looks the same.
    bool take_repaint() { return std::exchange(repaint_, false); }

private:
    void to_background(Session& session);
    bool live_;
    bool shown_ = true;
    bool repaint_ = true;
    std::int64_t primary_finger_ = -1;
    bool mouse_down_ = false;
};

}  // namespace app
