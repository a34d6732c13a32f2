/*
 * Checks option parsing, the input script read and written as text, and whole sessions driven
 * frame by frame. The session tests work in a TempDir with a NullAudioOutput: init() comes first,
 * input arrives from a script file or push_input(), and step() lets it take effect. Results are
 * then read from the scene, the log, a digest of the scene or the preferences. The directory and
 * the audio output are declared before the session that uses them, so they outlive it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/dump.hpp"
#include "app/input_script.hpp"
#include "app/options.hpp"
#include "app/session.hpp"
#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/null_audio_output.hpp"
#include "render/letterbox.hpp"

namespace fs = std::filesystem;

namespace {

// The messages are compared whole, so a change to the wording, the presets or a range in the
// parser has to be made in this table too.
TEST(OptionsTest, BadFlagsGiveOneClearLine) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option \"--bogus\" (try --help)"},
        {{"--autoplay=genius"},
         "unknown skill \"genius\": presets expert, average, poor; fields reaction (s, 0-10), "
         "speed (dots/s, 0.2-60), wrong (0-1), hesitate (0-1), rub (per s, 0.2-30); e.g. "
         "average:speed=5,wrong=0.1"},
        {{"--autoplay=poor:wrong=1.5"},
         "bad skill value \"wrong=1.5\": presets expert, average, "
         "poor; fields reaction (s, 0-10), speed (dots/s, 0.2-60), "
         "wrong (0-1), hesitate (0-1), rub (per s, 0.2-30); e.g. "
         "average:speed=5,wrong=0.1"},
        {{"--autoplay=expert:jump=2"},
         "bad skill field \"jump=2\": presets expert, average, poor; fields reaction (s, 0-10), "
         "speed (dots/s, 0.2-60), wrong (0-1), hesitate (0-1), rub (per s, 0.2-30); e.g. "
         "average:speed=5,wrong=0.1"},
        {{"--retries", "0"}, "option --retries expects 1 to 100 tries"},
        {{"--frames"}, "option --frames needs a value"},
        {{"--frames", "-3"}, "option --frames expects a non-negative integer, got \"-3\""},
        {{"--seed", "12x"}, "option --seed expects a non-negative integer, got \"12x\""},
        {{"--data-dir"}, "option --data-dir needs a value"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(app::parse_options(c.args, error));
        EXPECT_EQ(error, c.error);
    }
    std::string error;
    // A good command line must pass as well, or a parser that refuses everything would satisfy the
    // table.
    auto o = app::parse_options({"--headless", "--frames", "10", "--seed", "7"}, error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(*o->frames, 10u);
    EXPECT_EQ(o->seed, 7u);
}

TEST(InputScriptTest, ParsesEventsAndRejectsMalformedLines) {
    std::string error;
    // Eight lines give six events: the comment line and the empty one count for nothing. Two
    // events may share a frame, and they keep their order.
    auto events = app::parse_input_script(
        "# a tap and a drag\n\n0 down 540 1480\n0 move 545 1480  # same frame\n"
        "3 touch-down 2 100 200\n4 key-down Left Shift\n9 up 830 1480\n10 quit\n",
        error);
    // The checks below dereference events, so a failed parse has to end the test at this point.
    ASSERT_TRUE(events) << error;
    ASSERT_EQ(events->size(), 6u);
    EXPECT_EQ((*events)[1].frame, 0u);
    EXPECT_EQ((*events)[1].event.position.x, 545);
    EXPECT_EQ((*events)[2].event.finger, 2);
    // The name of a key runs on over the space between its words.
    EXPECT_EQ((*events)[3].event.key, "Left Shift");
    EXPECT_EQ(app::format_script_event((*events)[0]), "0 down 540 1480");

    struct Case {
        const char* text;
        const char* error;
    };
    // Line numbers in the messages start at 1 and count empty and comment lines: the second case
    // fails on its third line. Frames may repeat but not go back.
    const Case bad[] = {
        {"0 down 1\n", "line 1: expected \"down X Y\""},
        {"\n# ok\nx move 1 2\n", "line 3: expected a frame number, got \"x\""},
        {"5 down 1 2\n3 up 1 2\n", "line 2: frame 3 comes before frame 5"},
        {"1 jump 3 4\n",
         "line 1: unknown event \"jump\" (expected down, move, up, touch-down, touch-move, "
         "touch-up, touch-cancel, key-down, key-up or quit)"},
        {"1 touch-down 0 3 4\n",
         "line 1: finger ID must be 1 to 1000 (finger 0 is the primary pointer: use "
         "down/move/up)"},
        {"1 key-down\n", "line 1: expected \"key-down NAME\""},
        {"1 down nan 4\n", "line 1: expected \"down X Y\""},
        // Frames stop at a stated limit: past it a replay would run for hours, near 2^64 the
        // run's tail would wrap round.
        {"1 down 1 2\n1000001 up 1 2\n", "line 2: frame 1000001 is past the last frame 1000000"},
        {"18446744073709551610 up 1 2\n",
         "line 1: frame 18446744073709551610 is past the last frame 1000000"},
        {"99999999999999999999999 up 1 2\n",
         "line 1: frame \"99999999999999999999999\" is past the last frame 1000000"},
        {"1 key-down \"A\n",
         "line 1: expected \"key-down NAME\" with the quoted name closed and "
         "only \\\", \\\\ or \\xHH escapes"},
        {"\x01\xff down 1 2\n", "line 1: expected a frame number, got \"\\u0001\\xff\""},
        // Cut off mid-line, "120 move 540 960" would replay as a move to (540, 9).
        {"0 down 540 960\n120 move 540 9",
         "line 2: the last line has no end of line: the file may be cut short"},
    };
    for (const Case& c : bad) {
        EXPECT_FALSE(app::parse_input_script(c.text, error)) << c.text;
        // The same error string serves every case, so each refusal has to replace the message
        // before it.
        EXPECT_EQ(error, c.error);
    }
}

// A recording replays exactly: every event kind, key names SDL gives with '#', quotes or
// spaces, cancelled touches, and coordinates of any size or fraction.
TEST(InputScriptTest, ARecordingReadsBackAsTheSameEvents) {
    using Kind = engine::InputEvent::Kind;
    auto event = [](std::uint64_t frame, Kind kind, engine::Vec2 at, int finger = 0,
                    std::string key = {}) {
        app::ScriptEvent e;
        e.frame = frame;
        e.event.kind = kind;
        e.event.position = at;
        e.event.finger = finger;
        e.event.key = std::move(key);
        return e;
    };
    // The values are picked to be hard to write as text: 1480.1 has no exact float, 3.0e38 is
    // close to the largest one, and 16777217 is 2^24 + 1, which a float stores as 16777216. The
    // keys hold a bare #, quotes, a backslash, and blanks at both ends, which careless trimming
    // would lose.
    const std::vector<app::ScriptEvent> recorded = {
        event(0, Kind::PointerDown, {540.25f, 1480.1f}),
        event(0, Kind::PointerMove, {3.0e38f, -1.0e-30f}),
        event(1, Kind::TouchDown, {16777217.0f, 0.1f}, 2),
        event(2, Kind::TouchCancel, {7, 8}, 2),
        event(3, Kind::TouchUp, {9, 10}, 3),
        event(4, Kind::KeyDown, {}, 0, "#"),
        event(4, Kind::KeyUp, {}, 0, "#"),
        event(5, Kind::KeyDown, {}, 0, "Left Shift"),
        event(5, Kind::KeyDown, {}, 0, "say \"hi\" \\ # no comment"),
        event(6, Kind::KeyDown, {}, 0, " padded\t"),
        event(6, Kind::PointerUp, {1, 2}),
        event(7, Kind::Quit, {}),
    };
    std::string text;
    // The comment added to each line makes the parser tell a # inside a key's name from one that
    // starts a comment.
    for (const app::ScriptEvent& e : recorded)
        text += app::format_script_event(e) + "  # a comment after it\n";
    std::string error;
    auto back = app::parse_input_script(text, error);
    ASSERT_TRUE(back) << error << "\n" << text;
    ASSERT_EQ(back->size(), recorded.size()) << text;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        SCOPED_TRACE(app::format_script_event(recorded[i]));
        const auto &a = recorded[i].event, &b = (*back)[i].event;
        EXPECT_EQ((*back)[i].frame, recorded[i].frame);
        EXPECT_EQ(b.kind, a.kind);
        EXPECT_EQ(b.finger, a.finger);
        EXPECT_EQ(b.key, a.key);
        // Key and quit lines carry no coordinates, so there is no position to get back.
        if (a.kind != Kind::KeyDown && a.kind != Kind::KeyUp && a.kind != Kind::Quit) {
            // Compared without tolerance: a replay that is off by one rounding step would not be
            // the same input.
            EXPECT_EQ(b.position.x, a.position.x);
            EXPECT_EQ(b.position.y, a.position.y);
        }
    }
}

// Makes a directory of its own for each test and removes it with all its contents at the end of
// the scope.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/tb-app-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

struct RunResult {
    std::vector<std::string> log;
    std::uint64_t digest;
};

// Plays a script through a fresh session for the given number of frames. Calls with the same dir
// share its data directory too, so a later run finds the files an earlier one left there.
RunResult run_script(const std::string& script, const fs::path& dir, std::uint64_t frames) {
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before init() reads it.
    std::ofstream(dir / "in.txt") << script;
    app::Options o;
    o.headless = true;
    o.data_dir = (dir / "data").string();
    o.input_script = (dir / "in.txt").string();
    o.practice = "0148,2467";
    // Set up before the session, so that the lines logged by init() are compared too.
    engine::LogCapture log;
    engine::NullAudioOutput audio;
    app::Session s;
    auto err = s.init(o, &audio);
    // ASSERT_FALSE cannot be used in a function that returns a value, so a failed start is only
    // recorded.
    EXPECT_FALSE(err) << *err;
    for (std::uint64_t i = 0; i < frames; ++i)
        s.step(1.0f / 60.0f);
    // The digest covers what the log does not mention, and is taken while the session still
    // exists.
    return {log.lines, app::scene_digest(s.scene())};
}

TEST(ReplayTest, SameScriptGivesSameLogAndState) {
    TempDir dir;
    // The dots lie 290 apart around (540, 1480), so the first stroke passes dots 0, 1, 2 and 5,
    // and the second goes from 4 to 7. Escape pauses at frame 50 and resumes at 60, well within
    // the 120 frames played.
    const std::string script =
        "10 down 250 1190\n11 move 540 1190\n12 move 830 1190\n13 move 830 1480\n"
        "14 up 830 1480\n40 down 540 1480\n41 move 540 1770\n42 up 540 1770\n"
        "50 key-down Escape\n51 key-up Escape\n60 key-down Escape\n";
    RunResult a = run_script(script, dir.path, 120);
    RunResult b = run_script(script, dir.path, 120);
    EXPECT_EQ(a.log, b.log);
    EXPECT_EQ(a.digest, b.digest);
    // The script really plays: its first stroke (0125 for 0148) is judged wrong.
    EXPECT_NE(std::find(a.log.begin(), a.log.end(), "Bad Pattern"), a.log.end());
    // Lifting after two dots must change the digest; a digest that was the same for any input
    // would pass the checks above.
    RunResult other =
        run_script("10 down 250 1190\n11 move 540 1190\n12 up 540 1190\n", dir.path, 120);
    EXPECT_NE(other.digest, a.digest) << "the digest sees what the input changed";
}

// In a window of any shape, a click where a dot is drawn reaches that dot, and the dot's world
// position (where trails are drawn) projects onto the same spot.
TEST(SessionTest, LetterboxedClickHitsTheDotItSees) {
    TempDir dir;
    app::Options o;
    o.data_dir = (dir.path / "data").string();
    o.practice = "0148";
    engine::NullAudioOutput audio;
    // The windows are a wide one, a very narrow one, one of exactly 9:16, a tall phone and a 3:4
    // tablet, so the spare room falls on different sides.
    for (engine::Vec2 window :
         {engine::Vec2{1920, 1080}, engine::Vec2{540, 1400}, engine::Vec2{540, 960},
          engine::Vec2{1170, 2532}, engine::Vec2{1536, 2048}}) {
        app::Session s;
        ASSERT_FALSE(s.init(o, &audio));
        render::Letterbox lb(window);
        // The screen is set before the step, so the objects looked up below have been through a
        // frame at this size.
        s.set_screen(render::Frame::fit(window));
        s.step(1.0f / 60.0f);
        engine::SceneObject* dot = s.scene().find("Main Camera/Canvas/InGame/DrawArea/Dot_5");
        ASSERT_NE(dot, nullptr);
        engine::Vec2 c = dot->get_component<engine::UiRect>()->rect_in_canvas().center();
        // Going to the window and back must return the same point, apart from float rounding.
        engine::Vec2 clicked = lb.window_to_canvas(lb.canvas_to_window(c));
        EXPECT_NEAR(clicked.x, c.x, 0.01f);
        EXPECT_NEAR(clicked.y, c.y, 0.01f);
        engine::Vec2 screen = s.canvas_to_screen(clicked);
        engine::UiGraphic* hit = engine::UiEventSystem::raycast_top(s.scene(), screen);
        ASSERT_NE(hit, nullptr);
        // Compared by address: the topmost graphic under the click must be the dot itself, not
        // something lying over it.
        EXPECT_EQ(&hit->object(), dot) << window.x << "x" << window.y;
        auto* cam = engine::Camera::main(s.scene());
        ASSERT_NE(cam, nullptr);
        // The second route to the screen goes from the dot's world position through the camera,
        // and has to agree with canvas_to_screen() to half a pixel.
        engine::Vec3 projected = cam->world_to_screen(dot->transform().position());
        EXPECT_NEAR(projected.x, screen.x, 0.5f) << window.x << "x" << window.y;
        EXPECT_NEAR(projected.y, screen.y, 0.5f) << window.x << "x" << window.y;
    }
}

// A session on the scene frame, one frame in, then paused with Escape.
void start_paused(app::Session& s, const app::Options& o, engine::NullAudioOutput& audio) {
    // A failed ASSERT leaves only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_FALSE(s.init(o, &audio));
    s.step(1.0f / 60.0f);
    s.push_input({engine::InputEvent::Kind::KeyDown, 0, {}, "Escape"});
    // The key only waits until this step handles it; the game is paused when the helper returns.
    s.step(1.0f / 60.0f);
}

TEST(SessionTest, EscapeTogglesPauseAndFreezesTime) {
    TempDir dir;
    app::Options o;
    o.data_dir = (dir.path / "data").string();
    engine::NullAudioOutput audio;
    app::Session s;
    ASSERT_NO_FATAL_FAILURE(start_paused(s, o, audio));
    EXPECT_TRUE(s.paused());
    double t = s.scene().time.time;
    for (int i = 0; i < 30; ++i)
        s.step(1.0f / 60.0f);
    // Exactly equal after 30 steps, which would be half a second of play: paused time stands still
    // rather than running slowly.
    EXPECT_EQ(s.scene().time.time, t);
    engine::SceneObject* overlay = s.scene().find("Main Camera/Canvas/Pause");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->active_self());
    // No key-up was sent in between, so each key-down toggles the pause by itself.
    s.push_input({engine::InputEvent::Kind::KeyDown, 0, {}, "Escape"});
    s.step(1.0f / 60.0f);
    EXPECT_FALSE(s.paused());
    EXPECT_FALSE(overlay->active_self());
    // The very step that takes the second Escape already moves time on.
    EXPECT_GT(s.scene().time.time, t);
}

TEST(SessionTest, SettingsSwitchesWorkWhilePausedAndAreKept) {
    TempDir dir;
    app::Options o;
    o.data_dir = (dir.path / "data").string();
    {
        engine::NullAudioOutput audio;
        app::Session s;
        ASSERT_NO_FATAL_FAILURE(start_paused(s, o, audio));
        engine::SceneObject* sound = s.scene().find("Main Camera/Canvas/Pause/SoundSwitch");
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->find("Label")->get_component<engine::UiText>()->text, "Sound: on");
        engine::Vec2 at = sound->get_component<engine::UiRect>()->rect_in_canvas().center();
        // Press and release both arrive before one step, so a tap that begins and ends within a
        // single frame must still work the switch.
        s.push_input({engine::InputEvent::Kind::PointerDown, 0, at, {}});
        s.push_input({engine::InputEvent::Kind::PointerUp, 0, at, {}});
        s.step(1.0f / 60.0f);
        EXPECT_TRUE(audio.muted());
        EXPECT_EQ(sound->find("Label")->get_component<engine::UiText>()->text, "Sound: off");
        EXPECT_FALSE(s.scene().input.pointer_down()) << "the tap does not reach the game";
    }
    // The first session ended with the block above, so the new one has the data directory to
    // itself and can only know the switch from what was kept there.
    engine::NullAudioOutput audio;
    app::Session again;
    ASSERT_FALSE(again.init(o, &audio));
    EXPECT_EQ(again.preferences().get_int("sound"), 0) << "the switch is kept in the preferences";
    // No step has run yet: init() alone passes the stored setting on to the new output.
    EXPECT_TRUE(audio.muted());
    // The other switch was not touched; the default of 1 covers a preference that was never
    // stored.
    EXPECT_EQ(again.preferences().get_int("vibration", 1), 1);
}

}  // namespace
