#include "app/window_events.hpp"

#include <SDL.h>

#include "render/letterbox.hpp"

namespace app {

using Kind = engine::InputEvent::Kind;

void WindowEvents::to_background(Session& session) {
    if (live_) session.set_paused(true);
}

WindowEvents::Action WindowEvents::handle(const SDL_Event& ev, Session& session,
                                          const render::Letterbox& letterbox) {
    switch (ev.type) {
        case SDL_QUIT:
            session.push_input({Kind::Quit, 0, {}, {}});
            return Action::None;
        case SDL_APP_WILLENTERBACKGROUND:
            to_background(session);
            return Action::None;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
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
                return ev.type == SDL_KEYDOWN && !ev.key.repeat ? Action::ToggleFullscreen
                                                                : Action::None;
            }
            break;
        }
        default:
            break;
    }
    if (!live_) return Action::None;  // a script replaces live input

    engine::InputEvent in;
    switch (ev.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as finger events; their mouse copies are dropped.
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
            in.kind = ev.type == SDL_MOUSEBUTTONDOWN ? Kind::PointerDown : Kind::PointerUp;
            mouse_down_ = ev.type == SDL_MOUSEBUTTONDOWN;
            in.position = letterbox.window_to_canvas(
                {static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)});
            session.push_input(in);
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
            in.kind = Kind::PointerMove;
            in.position = letterbox.window_to_canvas(
                {static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)});
            session.push_input(in);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            in.position = letterbox.touch_to_canvas({ev.tfinger.x, ev.tfinger.y});
            const bool is_primary =
                primary_finger_ == ev.tfinger.fingerId ||
                (primary_finger_ == -1 && ev.type == SDL_FINGERDOWN && !mouse_down_);
            if (is_primary) {
                if (ev.type == SDL_FINGERDOWN) primary_finger_ = ev.tfinger.fingerId;
                if (ev.type == SDL_FINGERUP) primary_finger_ = -1;
                in.kind = ev.type == SDL_FINGERDOWN
                              ? Kind::PointerDown
                              : (ev.type == SDL_FINGERUP ? Kind::PointerUp : Kind::PointerMove);
            } else {
                in.kind = ev.type == SDL_FINGERDOWN
                              ? Kind::TouchDown
                              : (ev.type == SDL_FINGERUP ? Kind::TouchUp : Kind::TouchMove);
                in.finger = 1 + static_cast<int>(ev.tfinger.fingerId & 0x3ff) % 1000;
            }
            session.push_input(in);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (ev.key.repeat) break;
            in.kind = ev.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp;
            in.key = SDL_GetKeyName(ev.key.keysym.sym);
            session.push_input(in);
            break;
        default:
            break;
    }
    return Action::None;
}

}  // namespace app
