#include "app/frontends.hpp"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "audio/sdl_audio_output.hpp"
#include "render/draw_list.hpp"
#include "render/offscreen_backend.hpp"
#include "render/sdl_window_backend.hpp"

namespace app {

using Kind = engine::InputEvent::Kind;

namespace {

void fit_session(Session& session, const render::Frame& f) {
    session.set_screen(f.target_size, f.viewport.x, f.viewport.y, f.viewport.w, f.viewport.h);
}

}  // namespace

int run_offscreen(const Options& o, Session& session) {
    render::OffscreenBackend target(540, 960);
    if (!target.ok()) {
        std::fprintf(stderr, "traceblade: offscreen rendering could not start: %s\n",
                     SDL_GetError());
        return 1;
    }
    const render::Frame frame = target.frame();
    fit_session(session, frame);
    const std::uint64_t frames = o.frames.value_or(1);
    const float dt = session.loop().fixed_delta();
    for (std::uint64_t i = 0; i < frames && !session.quit_requested(); ++i)
        session.step(dt);
    render::DrawList list;
    render::build_draw_list(session.scene(), list, frame);
    target.paint(list);
    if (!target.save_png(o.screenshot)) {
        std::fprintf(stderr, "traceblade: could not write %s: %s\n", o.screenshot.c_str(),
                     SDL_GetError());
        return 1;
    }
    std::printf("traceblade: wrote %s (frame %llu)\n", o.screenshot.c_str(),
                static_cast<unsigned long long>(frames));
    return 0;
}

// SDL falls back to drivers that show nothing; a window needs a real display.
bool display_available(std::string& why) {
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    if (forced && *forced) {
        std::string d = forced;
        if (d == "dummy" || d == "offscreen") {
            why = "SDL_VIDEODRIVER=" + d + " shows nothing";
            return false;
        }
        return true;
    }
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if ((x && *x) || (w && *w)) return true;
    why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
}

int run_window(const Options& o) {
    std::string error;
    if (!display_available(error)) {
        std::fprintf(stderr,
                     "traceblade: no display to open a window on (%s); use --headless or "
                     "--screenshot FILE.png\n",
                     error.c_str());
        return 1;
    }
    auto window = render::SdlWindowBackend::create({}, &error);
    if (!window) {
        std::fprintf(stderr,
                     "traceblade: no display to open a window on (%s); use --headless or "
                     "--screenshot FILE.png\n",
                     error.c_str());
        return 1;
    }
    audio::SdlAudioOutput sound;
    Session session;
    if (auto err = session.init(o, &sound)) {
        std::fprintf(stderr, "traceblade: %s\n", err->c_str());
        return 2;
    }
    const bool live = !session.has_script();
    render::DrawList list;
    std::uint64_t perf_last = SDL_GetPerformanceCounter();
    const double perf_freq = static_cast<double>(SDL_GetPerformanceFrequency());
    SDL_FingerID primary_finger = -1;
    bool mouse_down = false;

    while (!session.quit_requested()) {
        render::Frame frame = window->frame();
        fit_session(session, frame);
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (ev.type == SDL_QUIT) {
                session.push_input({Kind::Quit, 0, {}, {}});
                continue;
            }
            if (!live) continue;  // a script replaces live input
            engine::InputEvent in;
            switch (ev.type) {
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    // Touches arrive as finger events; their mouse copies are dropped.
                    if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT)
                        continue;
                    in.kind = ev.type == SDL_MOUSEBUTTONDOWN ? Kind::PointerDown : Kind::PointerUp;
                    mouse_down = ev.type == SDL_MOUSEBUTTONDOWN;
                    in.position = window->window_to_canvas(
                        {static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)});
                    session.push_input(in);
                    break;
                case SDL_MOUSEMOTION:
                    if (ev.motion.which == SDL_TOUCH_MOUSEID) continue;
                    in.kind = Kind::PointerMove;
                    in.position = window->window_to_canvas(
                        {static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)});
                    session.push_input(in);
                    break;
                case SDL_FINGERDOWN:
                case SDL_FINGERMOTION:
                case SDL_FINGERUP: {
                    in.position = window->touch_to_canvas({ev.tfinger.x, ev.tfinger.y});
                    const bool is_primary =
                        primary_finger == ev.tfinger.fingerId ||
                        (primary_finger == -1 && ev.type == SDL_FINGERDOWN && !mouse_down);
                    if (is_primary) {
                        if (ev.type == SDL_FINGERDOWN) primary_finger = ev.tfinger.fingerId;
                        if (ev.type == SDL_FINGERUP) primary_finger = -1;
                        in.kind =
                            ev.type == SDL_FINGERDOWN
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
                    if (ev.key.repeat) continue;
                    in.kind = ev.type == SDL_KEYDOWN ? Kind::KeyDown : Kind::KeyUp;
                    in.key = SDL_GetKeyName(ev.key.keysym.sym);
                    session.push_input(in);
                    break;
                default:
                    break;
            }
        }
        const std::uint64_t now = SDL_GetPerformanceCounter();
        float dt = static_cast<float>(static_cast<double>(now - perf_last) / perf_freq);
        perf_last = now;
        // A scripted run replays at the fixed delta so it matches the headless run exactly.
        if (!live) dt = session.loop().fixed_delta();
        session.step(dt);
        render::build_draw_list(session.scene(), list, frame);
        window->paint(list);
        if (o.frames && session.frame() >= *o.frames) break;
    }
    session.shutdown();
    return 0;
}

}  // namespace app
