#include "app/frontends.hpp"
#include "app/live_frame.hpp"
#include "app/window_events.hpp"
#include "app/window_pacing.hpp"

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
#include "content/panels.hpp"
#include "engine/log.hpp"
#include "render/draw_list.hpp"
#include "render/sdl_window_backend.hpp"

namespace app {

using Kind = engine::InputEvent::Kind;
using engine::Vec2;

namespace {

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
        engine::log_error(*err);
        return 2;
    }
    // The cues' sound is made beside the first frames rather than before them; a silent or
    // muted window never needs it (a later unmute makes each cue as it is first heard).
    std::thread cues;
    if (sound.has_device() && !sound.muted()) cues = std::thread(content::prepare_sound_cues);
    struct JoinAtExit {
        std::thread& t;
        ~JoinAtExit() {
            if (t.joinable()) t.join();
        }
    } join_cues{cues};
    const bool live = !session.has_script();
    WindowEvents events(live);
    FramePacer pacer(window->refresh_rate());
    LiveFrame live_frame;
    std::uint64_t perf_last = SDL_GetPerformanceCounter();
    const double perf_freq = static_cast<double>(SDL_GetPerformanceFrequency());

    while (!session.quit_requested()) {
        // Hidden or minimised (and so paused): wait for the window to come back, not spin.
        if (live && !events.shown()) SDL_WaitEventTimeout(nullptr, 250);
        const render::Frame frame = window->frame();
        session.set_screen(frame);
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
        const bool repaint = events.shown() && events.take_repaint();
        if (auto area = live_frame.step(session, frame, dt, events.shown(), repaint)) {
            if (repaint)
                window->paint(live_frame.picture());
            else
                window->paint(live_frame.picture(), *area);
        }
        if (o.frames && session.frame() >= *o.frames) break;
        if (live && !events.shown()) continue;
        pacer.end_frame();
    }
    return session.shutdown() ? 0 : 1;
}

}  // namespace app
