// Pausing with a finger: the button in play, the panel's resume and restart, and what the game
// sees meanwhile.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/session.hpp"
#include "engine/null_audio_output.hpp"
#include "presentation/TimeManager.hpp"

namespace fs = std::filesystem;

namespace {

using Kind = engine::InputEvent::Kind;

constexpr const char* kPanel = "Main Camera/Canvas/Pause";
constexpr const char* kButton = "Main Camera/Canvas/InGame/PauseButton";

// Each test gets its own data directory and a session in a one-code practice turn, already one
// frame old when the test body starts.
struct PauseTest : ::testing::Test {
    fs::path dir;
    // Declared before the session, which is given its address, so it is destroyed after it.
    engine::NullAudioOutput audio;
    app::Session s;

    void SetUp() override {
        // mkdtemp writes the unique suffix over the X's, so the template has to be a writable
        // array.
        char tmpl[] = "/tmp/tb-pause-XXXXXX";
        dir = mkdtemp(tmpl);
        app::Options o;
        o.data_dir = (dir / "data").string();
        o.practice = "0148";
        // init returns something that tests false on success; a failure here keeps the test body
        // from running.
        ASSERT_FALSE(s.init(o, &audio));
        step();
    }
    void TearDown() override { fs::remove_all(dir); }

    void step() { s.step(1.0f / 60.0f); }
    engine::SceneObject* find(const std::string& path) { return s.scene().find(path); }
    // A tap (down and up in one frame) on the centre of the object at `path`.
    void tap(const std::string& path) {
        engine::SceneObject* o = find(path);
        // An ASSERT only returns from this helper, which is why callers wrap tap in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_NE(o, nullptr) << path;
        engine::Vec2 at = o->get_component<engine::UiRect>()->rect_in_canvas().center();
        // Both events are queued before the single step, so one frame handles the press and the
        // release together.
        s.push_input({Kind::PointerDown, 0, at, {}});
        s.push_input({Kind::PointerUp, 0, at, {}});
        step();
    }
    void tap_at(engine::Vec2 at) {
        s.push_input({Kind::PointerDown, 0, at, {}});
        s.push_input({Kind::PointerUp, 0, at, {}});
        step();
    }
    // A panel that cannot be found counts as hidden, as does one under an inactive parent.
    bool panel_shown() {
        engine::SceneObject* p = find(kPanel);
        return p && p->active_in_hierarchy();
    }
};

TEST_F(PauseTest, TheButtonInPlayPausesAndOnlyResumeResumes) {
    // This pointer is used again after Resume, which keeps the scene; after a Restart it would
    // have to be looked up afresh.
    engine::SceneObject* button = find(kButton);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->active_in_hierarchy()) << "shown in play";
    ASSERT_NO_FATAL_FAILURE(tap(kButton));
    EXPECT_TRUE(s.paused());
    EXPECT_TRUE(panel_shown());
    EXPECT_EQ(s.scene().time.time_scale, 0);
    // Read once the pause holds: the clock must still equal this after the stray taps and pass it
    // only after Resume.
    const double t = s.scene().time.time;

    // Taps beside the card, on a dot under the dim, do nothing: the game sees no pointer.
    engine::SceneObject* dot = find("Main Camera/Canvas/InGame/DrawArea/Dot_1");
    ASSERT_NE(dot, nullptr);
    tap_at(dot->get_component<engine::UiRect>()->rect_in_canvas().center());
    EXPECT_TRUE(s.paused());
    EXPECT_FALSE(s.scene().input.pointer_down() || s.scene().input.pointer_up());
    tap_at({40, 1880});
    EXPECT_TRUE(s.paused());
    // Exact equality is right here, since a time scale of 0 adds nothing to the clock however many
    // frames run.
    EXPECT_EQ(s.scene().time.time, t);

    ASSERT_NO_FATAL_FAILURE(tap(std::string(kPanel) + "/Resume"));
    EXPECT_FALSE(s.paused());
    EXPECT_FALSE(panel_shown());
    EXPECT_EQ(s.scene().time.time_scale, 1);
    EXPECT_FALSE(s.scene().input.blocked());
    EXPECT_TRUE(button->active_in_hierarchy());
    step();
    EXPECT_GT(s.scene().time.time, t);
}

TEST_F(PauseTest, RestartReloadsTheGameSceneRunning) {
    // A Ref tests false once its object is destroyed, so it can show that the rebuild happened; a
    // raw pointer would be left dangling.
    engine::Ref<engine::SceneObject> old_in_game = find("Main Camera/Canvas/InGame");
    ASSERT_TRUE(old_in_game);
    // Pauses by key rather than by the button, so both ways in are covered.
    s.push_input({Kind::KeyDown, 0, {}, "Escape"});
    step();
    ASSERT_TRUE(s.paused());
    ASSERT_NO_FATAL_FAILURE(tap(std::string(kPanel) + "/Restart"));
    EXPECT_FALSE(old_in_game) << "the scene was rebuilt";
    engine::SceneObject* in_game = find("Main Camera/Canvas/InGame");
    ASSERT_NE(in_game, nullptr);
    EXPECT_TRUE(in_game->active_in_hierarchy()) << "the practice turn again";
    EXPECT_FALSE(s.paused());
    EXPECT_FALSE(panel_shown());
    EXPECT_EQ(s.scene().time.time_scale, 1);
    EXPECT_FALSE(s.scene().input.blocked());
    // The fresh scene takes taps: its pause button pauses again.
    step();
    ASSERT_NO_FATAL_FAILURE(tap(kButton));
    EXPECT_TRUE(s.paused());
}

// Slow motion and the pause ask the same owner of the time scale: whichever ends first, the
// other holds on, both ways round.
TEST_F(PauseTest, PauseAndSlowMotionNeitherUndoesTheOther) {
    engine::SceneObject* cam = find("Main Camera");
    ASSERT_NE(cam, nullptr);
    TimeManager& slow = cam->add_component<TimeManager>();
    step();
    // after_resume is the time scale expected once the panel closes: 0.05 if slow motion still
    // holds, 1 if it was stopped during the pause.
    struct Case {
        const char* order;
        bool stop_during_pause;
        float after_resume;
    };
    const Case cases[] = {{"paused in slow motion and resumed", false, 0.05f},
                          {"slow motion stopped while paused", true, 1}};
    // Both cases run in the same scene, so each has to leave the time scale at 1 for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        slow.DoSlowmotion();
        step();
        EXPECT_FLOAT_EQ(s.scene().time.time_scale, 0.05f);
        ASSERT_NO_FATAL_FAILURE(tap(kButton));
        ASSERT_TRUE(s.paused());
        EXPECT_EQ(s.scene().time.time_scale, 0);
        if (c.stop_during_pause) {
            // Ending slow motion must not lift the scale from 0 to 1 while the pause still holds.
            slow.StopSlowMotion();
            step();
            EXPECT_TRUE(s.paused());
            EXPECT_EQ(s.scene().time.time_scale, 0) << "still paused";
        }
        const double t = s.scene().time.time;
        step();
        EXPECT_EQ(s.scene().time.time, t);
        ASSERT_NO_FATAL_FAILURE(tap(std::string(kPanel) + "/Resume"));
        EXPECT_FALSE(s.paused());
        EXPECT_FLOAT_EQ(s.scene().time.time_scale, c.after_resume);
        step();
        // Two frames have run since the clock was last seen at t, the Resume tap's and this one,
        // yet only one counts: the tap's frame adds nothing. That is 0.05/60, about 0.00083 s, in
        // slow motion and 1/60, about 0.01667 s, at full speed.
        EXPECT_NEAR(s.scene().time.time - t, c.after_resume / 60.0, 1e-6);
        // In the second case slow motion has already been stopped, so this also checks that a
        // repeated stop leaves the scale at 1.
        slow.StopSlowMotion();
        EXPECT_EQ(s.scene().time.time_scale, 1);
    }
}

// True when the rectangles come closer than gap on both axes. The comparisons are strict: with a
// gap of 20, a box ending at x = 100 clashes with one starting at 110 but not with one starting at
// 120, and with no gap touching edges are fine.
bool overlap(const engine::PixelRect& a, const engine::PixelRect& b, float gap = 0) {
    return a.x < b.x + b.w + gap && b.x < a.x + a.w + gap && a.y < b.y + b.h + gap &&
           b.y < a.y + a.h + gap;
}

// The object must carry a UiRect; the component is used without a check.
engine::PixelRect rect_of(engine::SceneObject& o) {
    return o.get_component<engine::UiRect>()->rect_in_canvas();
}

// Everything on the panel sits on its card, apart from the others; the button in play covers
// none of the fight's interface, with the prompt at its widest (three codes).
TEST(PauseLayoutTest, PanelItemsStayApartAndTheButtonCoversNothingOfTheFight) {
    char tmpl[] = "/tmp/tb-pause-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    app::Options o;
    o.data_dir = (dir / "data").string();
    o.practice = "0148,2467,0125";
    engine::NullAudioOutput audio;
    app::Session s;
    ASSERT_FALSE(s.init(o, &audio));
    // The prompt grows as its grids come up.
    auto* prompt = s.scene().find("Main Camera/Canvas/InGame/PatternPanel");
    ASSERT_NE(prompt, nullptr);
    // Gives the prompt up to 600 frames, ten seconds of play, and stops as soon as it is wide
    // enough; the assertion after the loop catches a prompt that never got there.
    for (int i = 0; i < 600 && rect_of(*prompt).w < 599; ++i)
        s.step(1.0f / 60.0f);
    ASSERT_GE(rect_of(*prompt).w, 599) << "the prompt is at its widest";
    // Pausing waits until the prompt has grown, because the pause stops the scene's clock.
    s.push_input({Kind::KeyDown, 0, {}, "Escape"});
    s.step(1.0f / 60.0f);

    engine::SceneObject* panel = s.scene().find(kPanel);
    ASSERT_NE(panel, nullptr);
    engine::SceneObject* card = panel->find("Card");
    ASSERT_NE(card, nullptr);
    const engine::PixelRect on = rect_of(*card);
    std::vector<engine::SceneObject*> items;
    // Only direct children are gathered. The card is left out because every item is meant to
    // overlap it, and the dim because it reaches beyond the card.
    for (const engine::Transform* t : panel->transform().children())
        if (&t->object() != card && t->object().name() != "Dim") items.push_back(&t->object());
    // Without this floor, an empty or half-built panel would pass the loops below with little or
    // nothing checked.
    ASSERT_GE(items.size(), 6u) << "title, resume, restart, two switches, hint";
    for (std::size_t i = 0; i < items.size(); ++i) {
        const engine::PixelRect r = rect_of(*items[i]);
        // Two opposite corners are enough: if both lie inside an upright rectangle, so does the
        // whole item.
        EXPECT_TRUE(on.contains({r.x, r.y}) && on.contains({r.x + r.w, r.y + r.h}))
            << items[i]->name() << " lies on the card";
        // Starting at i + 1 compares each pair once and never an item with itself; six items make
        // 15 pairs.
        for (std::size_t j = i + 1; j < items.size(); ++j)
            EXPECT_FALSE(overlap(r, rect_of(*items[j]), 20))
                << items[i]->name() << " and " << items[j]->name() << " crowd each other";
    }

    engine::SceneObject* in_game = s.scene().find("Main Camera/Canvas/InGame");
    ASSERT_NE(in_game, nullptr);
    engine::SceneObject* button = in_game->find("PauseButton");
    ASSERT_NE(button, nullptr);
    const engine::PixelRect b = rect_of(*button);
    const engine::PixelRect canvas{0, 0, 1080, 1920};
    EXPECT_TRUE(canvas.contains({b.x, b.y}) && canvas.contains({b.x + b.w, b.y + b.h}));
    EXPECT_GE(b.w, 120) << "a thumb's target";
    for (const char* name : {"PlayerHealthbar", "EnemyHealthbar", "PatternPanel", "Timer",
                             "DrawArea_bg", "Comment", "TimesUp"}) {
        engine::SceneObject* other = in_game->find(name);
        // A renamed or removed element fails here by name instead of quietly dropping out of the
        // check.
        ASSERT_NE(other, nullptr) << name;
        EXPECT_FALSE(overlap(b, rect_of(*other))) << "the pause button covers " << name;
    }
    fs::remove_all(dir);
}

}  // namespace
