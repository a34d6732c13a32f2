// The desktop front end: refusing displays that show nothing, the window's events (background
// pause, fullscreen keys), pacing, the window's icon and size, the offscreen note.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "app/frontends.hpp"
#include "app/session.hpp"
#include "app/window_events.hpp"
#include "app/window_pacing.hpp"
#include "engine/null_audio_output.hpp"
#include "render/letterbox.hpp"
#include "render/sdl_window_backend.hpp"

namespace fs = std::filesystem;

namespace {

// Owns a fresh directory for one test and removes it with all its contents at the end of the
// scope. Declare it before whatever writes into it: C++ destroys in reverse order, so the
// directory then goes last.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp overwrites the six X's in place and returns the same pointer, so the template
        // must be a writable array. The path copies the text before the array goes out of scope.
        char tmpl[] = "/tmp/tb-window-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Sets (or, with nullopt, removes) an environment variable for the scope.
class ScopedEnv {
public:
    // The old value is copied into a string at once, because the pointer from getenv may not
    // survive the setenv below. The name is kept as a bare pointer and must outlive the object;
    // the callers here pass string literals.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // A variable that was unset before is unset again, not left as an empty one, since programs
    // can tell the two apart.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(NoDisplayTest, OnlyDriversThatShowWindowsCount) {
    for (const char* real : {"x11", "wayland", "KMSDRM", "windows", "cocoa"})
        EXPECT_TRUE(app::shows_windows(real)) << real;
    // The near miss "x1" shows that a driver's name has to match whole, not by its beginning.
    for (const char* unseen : {"offscreen", "dummy", "evdev", "", "x1"})
        EXPECT_FALSE(app::shows_windows(unseen)) << unseen;
}

// A display setting that names no server makes SDL fall back to a driver that shows nothing:
// the window mode must say so and stop, not run unseen.
TEST(NoDisplayTest, AStaleOrFakeDisplayGivesOneLineAndStatusOne) {
    // A null pointer in either field stands for a variable that is not set at all.
    struct Case {
        const char* display;
        const char* driver;
    };
    // The first two leave the choice of driver to SDL, once with a display number assumed to have
    // no server and once with no display. The last two name a driver outright that opens without
    // any display server.
    const Case cases[] = {
        {":97", nullptr}, {nullptr, nullptr}, {":97", "offscreen"}, {nullptr, "dummy"}};
    for (const Case& c : cases) {
        TempDir dir;
        // The three variables must be in place before run_window starts SDL. They go back to their
        // old values at the end of each round, so no case sees the settings of the one before.
        ScopedEnv display("DISPLAY",
                          c.display ? std::optional<std::string>(c.display) : std::nullopt);
        // Cleared in every case: on a Wayland desktop SDL could otherwise open a real window and
        // the refusal would not be seen.
        ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
        ScopedEnv driver("SDL_VIDEODRIVER",
                         c.driver ? std::optional<std::string>(c.driver) : std::nullopt);
        app::Options o;
        o.data_dir = (dir.path / "data").string();
        o.frames = 3;
        // Both streams are captured around run_window alone and taken back before the first
        // expectation, so failure messages still reach the real output.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const int rc = app::run_window(o);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string what = std::string("DISPLAY=") + (c.display ? c.display : "(unset)") +
                                 " SDL_VIDEODRIVER=" + (c.driver ? c.driver : "(unset)");
        EXPECT_EQ(rc, 1) << what;
        EXPECT_EQ(out, "") << what;
        // Searched for, not compared whole, so other text may stand before the message. The check
        // below needs the first newline after this point to be the last character; a missing
        // newline fails too, as npos is not size - 1.
        const std::size_t at = err.find("traceblade: no display to open a window on (");
        ASSERT_NE(at, std::string::npos) << what << ": " << err;
        const std::string line = err.substr(at);
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
        EXPECT_NE(line.find("use --headless or --screenshot FILE.png"), std::string::npos) << line;
    }
}

// ------------------------------------------------------------------ window events

struct WindowEventsTest : ::testing::Test {
    // The order of these members matters: the session is given a pointer to audio and a path
    // inside dir, so both are declared before it and destroyed after it.
    TempDir dir;
    engine::NullAudioOutput audio;
    app::Session session;
    render::Letterbox letterbox{engine::Vec2{540, 960}};

    // Practice mode gives a running game to pause, and one frame is stepped before any event
    // arrives. A failed ASSERT here is fatal, so the test body is then not run on a session that
    // did not start.
    void SetUp() override {
        app::Options o;
        o.data_dir = (dir.path / "data").string();
        o.practice = "0148";
        ASSERT_FALSE(session.init(o, &audio));
        session.step(1.0f / 60.0f);
    }
    // Builds the event by hand, so no real window is needed. Only the type and the kind are set;
    // the rest stays zero.
    static SDL_Event window_event(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }
    // The modifier travels inside the event, so Alt+Enter is one event here and needs no separate
    // press of Alt.
    static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
};

TEST_F(WindowEventsTest, GoingToTheBackgroundPausesALiveGameAndStaysPaused) {
    for (Uint8 what :
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_MINIMIZED}) {
        // Each kind of event gets a new handler and a game that is running again, so a pause left
        // by the round before cannot make this one pass.
        app::WindowEvents events(true);
        session.set_paused(false);
        events.handle(window_event(what), session, letterbox);
        EXPECT_TRUE(session.paused()) << int(what);
        events.handle(window_event(SDL_WINDOWEVENT_FOCUS_GAINED), session, letterbox);
        EXPECT_TRUE(session.paused()) << "the player resumes, not the window manager";
    }
    app::WindowEvents events(true);
    events.handle(window_event(SDL_WINDOWEVENT_MINIMIZED), session, letterbox);
    EXPECT_FALSE(events.shown()) << "nothing to paint";
    events.handle(window_event(SDL_WINDOWEVENT_RESTORED), session, letterbox);
    EXPECT_TRUE(events.shown());

    // The minimise above left the game paused, so it is set running first; otherwise the last
    // check would tell nothing.
    session.set_paused(false);
    // With false the handler leaves the game running when the focus goes, unlike the handlers
    // above.
    app::WindowEvents scripted(false);
    scripted.handle(window_event(SDL_WINDOWEVENT_FOCUS_LOST), session, letterbox);
    EXPECT_FALSE(session.paused()) << "a replay runs as it does headless";
}

// handle returns what the window itself should do, while keys meant for the game act on the
// session. The test looks at both sides: the action returned and the state the session ends in.
TEST_F(WindowEventsTest, FullscreenKeysAreTheWindowsAndEscapeIsTheGames) {
    using Action = app::WindowEvents::Action;
    app::WindowEvents events(true);
    struct Case {
        SDL_Event event;
        Action action;
    };
    // The releases must give None, or one press of F11 would toggle twice and end where it began.
    const Case cases[] = {
        {key(SDL_KEYDOWN, SDLK_F11), Action::ToggleFullscreen},
        {key(SDL_KEYUP, SDLK_F11), Action::None},
        {key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT), Action::ToggleFullscreen},
        {key(SDL_KEYUP, SDLK_RETURN, KMOD_LALT), Action::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(events.handle(c.event, session, letterbox), c.action);
    // A frame is run first, so that a key wrongly passed on would have had its chance to show up
    // as held.
    session.step(1.0f / 60.0f);
    EXPECT_FALSE(session.scene().input.key_held("F11")) << "the window's keys stay the window's";
    EXPECT_FALSE(session.scene().input.key_held("Return"));

    // The pause shows straight after handle, with no frame stepped between. The release further
    // down makes the second key-down a new press, and that one resumes.
    EXPECT_EQ(events.handle(key(SDL_KEYDOWN, SDLK_ESCAPE), session, letterbox), Action::None);
    EXPECT_TRUE(session.paused());
    events.handle(key(SDL_KEYUP, SDLK_ESCAPE), session, letterbox);
    events.handle(key(SDL_KEYDOWN, SDLK_ESCAPE), session, letterbox);
    EXPECT_FALSE(session.paused()) << "Esc toggles";
}

// ------------------------------------------------------------------ pacing

TEST(FramePacerTest, HoldsAFastLoopToTheRateAndAddsNothingToASlowOne) {
    using Clock = std::chrono::steady_clock;
    // Twelve frames at 60 a second take 0.2 s. The bound of 11.5 / 60, about 0.192 s, leaves half
    // a frame of slack.
    app::FramePacer fast(60);
    const auto t0 = Clock::now();
    for (int i = 0; i < 12; ++i)
        fast.end_frame();
    const double idle = std::chrono::duration<double>(Clock::now() - t0).count();
    EXPECT_GE(idle, 11.5 / 60) << "frames that cost nothing still take a display frame each";

    // At 30 ms a frame is already past the 16.7 ms of a display frame, so the pacer has nothing to
    // wait for. Four take 120 ms and the limit is 160 ms; a full wait added to each would bring
    // about 187 ms and fail.
    app::FramePacer slow(60);
    const auto t1 = Clock::now();
    for (int i = 0; i < 4; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a frame held by vsync
        slow.end_frame();
    }
    const double busy = std::chrono::duration<double>(Clock::now() - t1).count();
    EXPECT_LT(busy, 4 * 0.030 + 0.040) << "no sleep on top of a frame that took its time";
}

// ------------------------------------------------------------------ the window

TEST(WindowLookTest, PortraitMinimumSizeFullscreenToggleAndIcon) {
    // Declared before the window, so the driver setting is restored only after the window is gone,
    // also when the test is skipped.
    ScopedEnv driver("SDL_VIDEODRIVER", std::string("dummy"));
    std::string error;
    auto window = render::SdlWindowBackend::create({}, &error);
    if (!window) GTEST_SKIP() << "no window possible here: " << error;
    int w = 0, h = 0;
    SDL_GetWindowMinimumSize(window->window(), &w, &h);
    EXPECT_GE(w, 270) << "the dots stay big enough to hit";
    EXPECT_LT(w, h) << "portrait";
    EXPECT_FALSE(window->fullscreen());
    window->toggle_fullscreen();
    EXPECT_TRUE(window->fullscreen());
    window->toggle_fullscreen();
    EXPECT_FALSE(window->fullscreen());
    EXPECT_GT(window->refresh_rate(), 0);

    // The caller owns the surface, hence the SDL_FreeSurface at the end.
    SDL_Surface* icon = render::SdlWindowBackend::make_icon(64);
    ASSERT_NE(icon, nullptr);
    // The pitch is the length of a row in bytes and may exceed width * 4, so the address is worked
    // out in bytes. SDL_GetRGBA then sorts the channels by the surface's own format; the 4 holds
    // for 32-bit pixels only.
    auto at = [&](int x, int y) {
        Uint8 r, g, b, a;
        SDL_GetRGBA(*reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(icon->pixels) +
                                                     y * icon->pitch + x * 4),
                    icon->format, &r, &g, &b, &a);
        return SDL_Color{r, g, b, a};
    };
    EXPECT_EQ(at(0, 0).a, 0) << "rounded tile: transparent corner";
    EXPECT_EQ(at(32, 3).a, 255) << "the tile";
    // Dots on a 0.28 * 64 spacing around the centre; the stroke starts on a blue dot.
    SDL_Color first = at(14, 14), idle = at(50, 14), tile = at(32, 60);
    // The spacing is 17.92 pixels, so from the centre at 32 the outer dots lie at about 14 and 50.
    // The tile sample at y = 60 is ten pixels below the lowest row.
    EXPECT_GT(first.b, 200);
    EXPECT_LT(first.r, 100);
    EXPECT_GT(idle.r, 150);
    EXPECT_NEAR(idle.r, idle.b, 30) << "a grey dot off the stroke";
    EXPECT_LT(tile.r + tile.g + tile.b, 200) << "dark tile between dots";
    SDL_FreeSurface(icon);
}

// ------------------------------------------------------------------ offscreen

TEST(OffscreenNoteTest, TheWroteLineGoesToStandardError) {
    TempDir dir;
    app::Options o;
    o.data_dir = (dir.path / "data").string();
    o.screenshot = (dir.path / "shot.png").string();
    // This count comes back in the message as "(frame 2)", so the two must change together.
    o.frames = 2;
    engine::NullAudioOutput audio;
    app::Session session;
    ASSERT_FALSE(session.init(o, &audio));
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const int rc = app::run_offscreen(o, session);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(out, "") << "standard output holds only what was asked for";
    EXPECT_NE(err.find("traceblade: wrote " + o.screenshot + " (frame 2)\n"), std::string::npos)
        << err;
}

}  // namespace
