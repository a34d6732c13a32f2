/*
 * Takes one SDL event at a time and passes it through two switches. The first serves every run: it
 * forwards a quit, pauses on losing the foreground, tracks visibility and keeps the fullscreen
 * keys for the window. Then live_ decides whether player input goes further; the second switch
 * turns mouse, finger and key events into session input, positions going through the letterbox and
 * then pointers_. The marks shown_ and repaint_ stay set for the painting code to read later.
 */
#include "app/window_events.hpp"

#include <SDL.h>

#include "render/letterbox.hpp"

namespace app {

using Kind = engine::InputEvent::Kind;

// Only ever pauses: getting the focus back is not handled here and resumes nothing.
void WindowEvents::to_background(Session& session) {
    if (live_) session.set_paused(true);
}

WindowEvents::Action WindowEvents::handle(const SDL_Event& ev, Session& session,
                                          const render::Letterbox& letterbox) {
    switch (ev.type) {
        case SDL_QUIT:
            // Pushed ahead of the live_ check, so a quit reaches the session in a scripted run
            // too.
            session.push_input({Kind::Quit, 0, {}, {}});
            return Action::None;
        case SDL_APP_WILLENTERBACKGROUND:
            to_background(session);
            return Action::None;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Losing the focus leaves shown_ alone, since the window may still be in plain
                    // view and need painting.
                    to_background(session);
                    break;
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                    shown_ = false;
                    to_background(session);
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_EXPOSED:
                    // repaint_ stays true until take_repaint clears it, so several such events
                    // between two frames cost one repaint.
                    shown_ = repaint_ = true;
                    break;
                case SDL_WINDOWEVENT_RESIZED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    repaint_ = true;
                    break;
                default:
                    break;
            }
            return Action::None;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const SDL_Keycode k = ev.key.keysym.sym;
            const bool alt_enter =
                (k == SDLK_RETURN || k == SDLK_KP_ENTER) && (ev.key.keysym.mod & KMOD_ALT);
            // The window's own keys never reach the game.
            if (k == SDLK_F11 || alt_enter) {
                // Repeats and releases end here as well, so holding F11 toggles once and the game
                // gets none of it.
                return ev.type == SDL_KEYDOWN && !ev.key.repeat ? Action::ToggleFullscreen
                                                                : Action::None;
            }
            break;
        }
        default:
            break;
    }
    if (!live_) return Action::None;  // a script replaces live input

    using Phase = PointerRouter::Phase;
    engine::InputEvent in;
    switch (ev.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as finger events; their mouse copies are dropped.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            // The router may answer with nothing, so its result is tested before it is pushed.
            if (auto e =
                    pointers_.mouse(ev.type == SDL_MOUSEBUTTONDOWN ? Phase::Down : Phase::Up,
                                    letterbox.window_to_canvas({static_cast<float>(ev.button.x),
                                                                static_cast<float>(ev.button.y)})))
                session.push_input(*e);
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
            if (auto e = pointers_.mouse(
                    Phase::Move, letterbox.window_to_canvas({static_cast<float>(ev.motion.x),
                                                             static_cast<float>(ev.motion.y)})))
                session.push_input(*e);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const Phase phase = ev.type == SDL_FINGERDOWN ? Phase::Down
                                : ev.type == SDL_FINGERUP ? Phase::Up
                                                          : Phase::Move;
            // SDL gives finger positions as fractions of the window, not pixels, hence
            // touch_to_canvas here and window_to_canvas for the mouse.
            if (auto e = pointers_.finger(phase, ev.tfinger.fingerId,
                                          letterbox.touch_to_canvas({ev.tfinger.x, ev.tfinger.y})))
                session.push_input(*e);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // A held key gives the game one KeyDown, not a stream.
            if (ev.key.repeat) break;
            in.kind = ev.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp;
            // Named by keycode, so the name follows the keyboard layout and not the key's place.
            in.key = SDL_GetKeyName(ev.key.keysym.sym);
            session.push_input(in);
            break;
        default:
            break;
    }
    return Action::None;
}

}  // namespace app
