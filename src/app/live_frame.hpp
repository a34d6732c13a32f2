#pragma once
// What every front end that shows the game does once a frame, whatever drives it (the
// window's own loop, the browser's animation frames): the session steps, the picture is built,
// and only what changed is handed over to be painted. Also the mapping of pointers (a mouse,
// fingers, a pen) onto the game's input, so each front end feeds the game alike.

#include <cstdint>
#include <optional>

#include "engine/input.hpp"
#include "engine/screen_fit.hpp"
#include "render/draw_list.hpp"

namespace app {

class Session;

class LiveFrame {
public:
    // Steps the session by `dt` and builds its picture for `frame`. While `shown` is false
    // (a hidden window or tab) nothing is built. Returns the part of the target to paint with
    // picture(), or nothing when the picture on screen is still right. `repaint` forces the
    // whole target (the picture on screen was lost: exposed, resized, a new context).
    std::optional<engine::PixelRect> step(Session& session, const render::Frame& frame, float dt,
                                          bool shown, bool repaint);
    // The picture to paint: the one step() just built.
    const render::DrawList& picture() const { return on_screen_; }

private:
    render::DrawList building_, on_screen_;
};

// Pointers to the game's input, in canvas points. The first press (the mouse's left button,
// or a finger or pen while the mouse is up) is the primary pointer that traces; other
// fingers are touches of their own, which the duel reads and the trace never sees.
class PointerRouter {
public:
    enum class Phase { Down, Move, Up, Cancel };
    // The mouse: moves are always the primary pointer's.
    std::optional<engine::InputEvent> mouse(Phase phase, engine::Vec2 canvas_point);
    // A finger or pen with the front end's id for it.
    std::optional<engine::InputEvent> finger(Phase phase, std::int64_t id,
                                             engine::Vec2 canvas_point);

private:
    std::int64_t primary_finger_ = -1;
    bool mouse_down_ = false;
};

}  // namespace app
