#include "app/frontends.hpp"

#include <SDL.h>

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <type_traits>

#include "audio/sdl_audio_output.hpp"
#include "render/draw_list.hpp"
#include "render/offscreen_backend.hpp"
#include "render/sdl_window_backend.hpp"

namespace app {

using Kind = engine::InputEvent::Kind;
using engine::Vec2;

namespace {

void fit_session(Session& session, const render::Frame& f) {
    session.set_screen(f.target_size, f.viewport.x, f.viewport.y, f.viewport.w, f.viewport.h);
}

// SDL's video for the window's lifetime, opened on a driver that shows windows.
class Display {
public:
    Display() = default;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    ~Display() {
        if (open_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // False, with the reason, when there is no display to show a window on.
    bool open(std::string& why) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = std::string("cannot start SDL video: ") + SDL_GetError();
            return false;
        }
        open_ = true;
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && shows_windows(driver)) return true;
        why = std::string("SDL's \"") + (driver ? driver : "?") + "\" video driver shows nothing";
        std::string named;
        for (const char* var : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"})
            if (const char* v = std::getenv(var); v && *v)
                named += std::string(named.empty() ? "" : " and ") + var + "=" + v;
        why += named.empty() ? "; neither DISPLAY nor WAYLAND_DISPLAY is set"
                             : "; no display answers to " + named;
        return false;
    }

private:
    bool open_ = false;
};

void no_display(const std::string& why) {
    std::fprintf(stderr,
                 "traceblade: no display to open a window on (%s); use --headless or "
                 "--screenshot FILE.png\n",
                 why.c_str());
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
    // A note, not the output: standard output holds only what was asked for.
    std::fprintf(stderr, "traceblade: wrote %s (frame %llu)\n", o.screenshot.c_str(),
                 static_cast<unsigned long long>(frames));
    return 0;
}

bool shows_windows(std::string_view driver) {
    static constexpr const char* kShowing[] = {
        "x11",     "wayland",    "kmsdrm", "windows", "winrt",    "cocoa", "uikit",
        "android", "emscripten", "rpi",    "vivante", "directfb", "haiku", "os2",
        "qnx",     "riscos",     "n3ds",   "vita",    "psp",      "ngage"};
    for (const char* d : kShowing)
        if (driver.size() == std::char_traits<char>::length(d) &&
            strncasecmp(driver.data(), d, driver.size()) == 0)
            return true;
    return false;
}

namespace {

bool close(float a, float b, float tolerance) {
    return std::fabs(a - b) <= tolerance;
}
bool close(Vec2 a, Vec2 b, float tolerance) {
    return close(a.x, b.x, tolerance) && close(a.y, b.y, tolerance);
}

// Compared through byte copies: commands are value-initialised, padding included, so once
// the geometry that may drift is matched up, what is left compares by its bytes. A float that
// differs only in its bits (-0, NaN) just costs a repaint.
static_assert(std::is_trivially_copyable_v<render::Command>);
static_assert(std::is_trivially_copyable_v<render::PathPoint>);

bool same_command(const render::Command& a, const render::Command& b, float tolerance) {
    render::Command x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    if (!close(x.center, y.center, tolerance) || !close(x.size, y.size, tolerance) ||
        !close(Vec2{x.rect.x, x.rect.y}, Vec2{y.rect.x, y.rect.y}, tolerance) ||
        !close(Vec2{x.rect.w, x.rect.h}, Vec2{y.rect.w, y.rect.h}, tolerance))
        return false;
    x.center = y.center;
    x.size = y.size;
    x.rect = y.rect;
    return std::memcmp(&x, &y, sizeof x) == 0;
}

bool same_points(std::span<const render::PathPoint> a, std::span<const render::PathPoint> b,
                 float tolerance) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        render::PathPoint x, y;
        std::memcpy(&x, &a[i], sizeof x);
        std::memcpy(&y, &b[i], sizeof y);
        if (!close(x.position, y.position, tolerance) || !close(x.width, y.width, tolerance))
            return false;
        x.position = y.position;
        x.width = y.width;
        if (std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
    return true;
}

}  // namespace

bool same_picture(const render::DrawList& a, const render::DrawList& b, float tolerance) {
    using render::CommandKind;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const render::Command& c = a[i];
        if (!same_command(c, b[i], tolerance)) return false;
        switch (c.kind) {
            case CommandKind::Clear:
            case CommandKind::Clip:
            case CommandKind::ClipReset:
            case CommandKind::Ellipse:
            case CommandKind::EllipseOutline:
            case CommandKind::Arc:
            case CommandKind::RoundedRect:
            case CommandKind::RoundedRectOutline:
                break;  // all in the command
            case CommandKind::Polyline:
            case CommandKind::Polygon:
                if (!same_points(a.points(c), b.points(b[i]), tolerance)) return false;
                break;
            case CommandKind::Gradient: {
                auto x = a.stops(c), y = b.stops(b[i]);
                if (x.size() != y.size() ||
                    (!x.empty() && std::memcmp(x.data(), y.data(), x.size_bytes()) != 0))
                    return false;
                break;
            }
            case CommandKind::Text:
                if (a.text(c) != b.text(b[i])) return false;
                break;
            default:
                return false;  // a kind this does not know: paint it
        }
    }
    return true;
}

FramePacer::FramePacer(double fps)
    : period_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / std::clamp(fps, 24.0, 500.0)))),
      next_(Clock::now() + period_) {}

void FramePacer::end_frame() {
    const Clock::time_point now = Clock::now();
    // Within half a millisecond of its time the frame was held by the display already.
    if (next_ - now > std::chrono::microseconds(500)) {
        std::this_thread::sleep_until(next_);
        next_ += period_;
    } else {
        next_ = std::max(next_, now) + period_;  // late: no catching up with a burst
    }
}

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

int run_window(const Options& o) {
    std::string error;
    Display display;
    if (!display.open(error)) {
        no_display(error);
        return 1;
    }
    auto window = render::SdlWindowBackend::create({}, &error);
    if (!window) {
        no_display(error);
        return 1;
    }
    audio::SdlAudioOutput sound;
    Session session;
    if (auto err = session.init(o, &sound)) {
        std::fprintf(stderr, "traceblade: %s\n", err->c_str());
        return 2;
    }
    const bool live = !session.has_script();
    WindowEvents events(live);
    FramePacer pacer(window->refresh_rate());
    // The list being built and the one on screen: a frame that looks like the one on screen
    // is not painted again, which is most of an idle screen's cost. Slow drifts (an idle
    // sway) repaint once they have moved a quarter of a pixel.
    constexpr float kStillPixels = 0.25f;
    render::DrawList list, on_screen;
    std::uint64_t perf_last = SDL_GetPerformanceCounter();
    const double perf_freq = static_cast<double>(SDL_GetPerformanceFrequency());

    while (!session.quit_requested()) {
        // Hidden or minimised (and so paused): wait for the window to come back, not spin.
        if (live && !events.shown()) SDL_WaitEventTimeout(nullptr, 250);
        const render::Frame frame = window->frame();
        fit_session(session, frame);
        const render::Letterbox letterbox = window->letterbox();
        SDL_Event ev;
        while (SDL_PollEvent(&ev))
            if (events.handle(ev, session, letterbox) == WindowEvents::Action::ToggleFullscreen)
                window->toggle_fullscreen();
        const std::uint64_t now = SDL_GetPerformanceCounter();
        float dt = static_cast<float>(static_cast<double>(now - perf_last) / perf_freq);
        perf_last = now;
        // A scripted run replays at the fixed delta so it matches the headless run exactly.
        if (!live) dt = session.loop().fixed_delta();
        session.step(dt);
        if (events.shown()) {
            render::build_draw_list(session.scene(), list, frame);
            if (events.take_repaint() || !same_picture(list, on_screen, kStillPixels)) {
                window->paint(list);
                std::swap(list, on_screen);
            }
        }
        if (o.frames && session.frame() >= *o.frames) break;
        if (live && !events.shown()) continue;
        pacer.end_frame();
    }
    session.shutdown();
    return 0;
}

}  // namespace app
