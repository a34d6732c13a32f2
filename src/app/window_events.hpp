#pragma once
// SDL's events of the desktop window translated for the game: pointer, touch and key input in
// canvas points for the session, the pause when the window goes to the background, and the
// window's own actions.

#include <cstdint>
#include <utility>

#include "app/live_frame.hpp"
#include "app/session.hpp"

union SDL_Event;

namespace render {
class Letterbox;
}  // namespace render

namespace app {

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
    PointerRouter pointers_;
};

}  // namespace app
