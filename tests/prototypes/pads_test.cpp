// The drawing pads as a player meets them: the pad scene with its tabs, driven through the real
// frame loop with pointer input on a 1080 x 1920 screen.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/effects.hpp"
#include "engine/ui.hpp"
#include "prototypes/CameraSweep.hpp"
#include "prototypes/Dot.hpp"
#include "prototypes/Draw.hpp"
#include "prototypes/DrawLine.hpp"
#include "prototypes/PadTabs.hpp"
#include "prototypes/PatternDrawer.hpp"
#include "prototypes/PatternManager.hpp"
#include "prototypes/TouchDraw.hpp"
#include "support/game_fixture.hpp"

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

// The tests build the pad prototype, open a tab by clicking it, queue pointer events and step
// frames, then compare colours, strokes, trail objects and log lines with what the gesture should
// leave behind. An event shows its effect only once a frame has run, so the gesture helpers step a
// frame after each one. PadsTest holds the lookups and gestures, and BrushTest adds the opened
// brush tab. BrokenPadsTest shares neither: it damages a copy of the content, builds a world of
// its own from it and returns the first problem reported.
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kRed{1, 0, 0, 1};
constexpr Color kGreen{0, 1, 0, 1};
constexpr Color kMagenta{1, 0, 1, 1};
// Black at about 0.32 alpha: the colour of a dot that no stroke has taken, and of one whose stroke
// has ended.
constexpr Color kLetGo{0, 0, 0, 81.0f / 255.0f};

// Relative to the prototype's root object, which object() puts in front; the closing slash lets a
// dot's name be appended directly.
const char* const kDotGrid = "Main Camera/Dot Canvas/Grid/";

class PadsTest : public support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        build_prototype("pads");
        frames(1);
    }

    SceneObject& object(const std::string& path) const {
        SceneObject* o = scene().find("Prototype_pads/" + path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    template <class T>
    T& component(const std::string& path) const {
        T* c = object(path).get_component<T>();
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }
    // The screen point at the centre of an interface object.
    Vec2 at(const std::string& path) const {
        auto& rect = component<engine::UiRect>(path);
        // The rectangle is in canvas units while pointer input takes screen pixels, so the centre
        // goes through the canvas's own mapping, which also holds after a change of screen size.
        return rect.canvas()->canvas_to_screen(rect.rect_in_canvas().center());
    }
    Color colour(const std::string& path) const { return component<engine::UiImage>(path).color; }
    void click(const std::string& path) {
        // Worked out once, before the press, so press and release land on the same point even if
        // the press changes the layout.
        const Vec2 p = at(path);
        scene().input.pointer_down_at(p);
        frames(1);
        scene().input.pointer_up_at(p);
        frames(1);
    }
    void open_tab(const std::string& name) { click("Canvas/Tab_" + name); }

    PatternDrawer& drawer() const { return component<PatternDrawer>("Main Camera/Dot Canvas"); }
    std::vector<std::string> stroke() const {
        std::vector<std::string> names;
        // The list refers to scene objects that may have been destroyed; a placeholder keeps the
        // order and length of the stroke readable in a failure message.
        for (const auto& d : drawer().Clicked_Dots)
            names.push_back(d ? d->name() : "(gone)");
        return names;
    }
    // Presses on the first dot of the pad and slides straight onto each next one.
    void trace(const std::vector<int>& dots) {
        scene().input.pointer_down_at(at(kDotGrid + dot(dots[0])));
        frames(1);
        for (std::size_t i = 1; i < dots.size(); ++i) {
            // The pointer jumps from centre to centre, so a dot lying between two listed ones is
            // never under it. The pointer is still down when the helper returns, and the caller
            // lifts it where the test needs that.
            scene().input.pointer_move_to(at(kDotGrid + dot(dots[i])));
            frames(1);
        }
    }
    static std::string dot(int n) { return "Dot_" + std::to_string(n); }
    int trail_copies(const std::string& path) const {
        int n = 0;
        // Only direct children count, whether still being drawn or finished, so the number tells
        // both that a stroke was kept and that it was removed.
        for (const engine::Transform* c : object(path).transform().children())
            if (c->object().get_component<engine::TrailLine>()) ++n;
        return n;
    }
};

TEST_F(PadsTest, EachTabShowsItsOwnPadAndHint) {
    struct Case {
        const char* tab;
        std::vector<std::string> shown;
    };
    // The order matters: the first row is the tab the scene opens on, and the rows follow the tab
    // numbers that PadTabs reports.
    const std::vector<Case> cases = {
        {"Dots", {"Main Camera/Dot Canvas", "Canvas/Hint_Dots"}},
        {"Fade", {"Canvas/Fade Pad", "Canvas/Hint_Fade"}},
        {"Tap", {"Main Camera/Tap Canvas", "Canvas/Hint_Tap"}},
        {"Ink", {"Ink Pad", "Canvas/Hint_Ink"}},
        {"Line", {"Line Board", "Canvas/Hint_Line"}},
        {"Brush",
         {"Brush Pad", "Brush Wall", "Brush Camera", "Canvas/Paint Switch", "Canvas/Hint_Brush"}},
    };
    // The paths of all tabs together, so that each tab is checked for what it hides as well as for
    // what it shows.
    std::vector<std::string> every;
    for (const Case& c : cases)
        every.insert(every.end(), c.shown.begin(), c.shown.end());
    // The scene opens on the dot pad.
    for (const std::string& path : every)
        EXPECT_EQ(
            object(path).active_in_hierarchy(),
            std::find(cases[0].shown.begin(), cases[0].shown.end(), path) != cases[0].shown.end())
            << path;
    for (const Case& c : cases) {
        open_tab(c.tab);
        // The open tab is lit, the others alike.
        const Color lit = colour(std::string("Canvas/Tab_") + c.tab);
        for (const Case& other : cases) {
            // This compares pointers, not text, which is enough because both come from the same
            // table.
            if (other.tab == c.tab) continue;
            EXPECT_NE(colour(std::string("Canvas/Tab_") + other.tab), lit) << c.tab;
        }
        for (const std::string& path : every) {
            const bool mine = std::find(c.shown.begin(), c.shown.end(), path) != c.shown.end();
            EXPECT_EQ(object(path).active_in_hierarchy(), mine) << c.tab << ": " << path;
        }
        // The brush pad is seen through its own sweeping camera.
        const engine::Camera* main = engine::Camera::main(scene());
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->object().name(),
                  std::string(c.tab) == "Brush" ? "Brush Camera" : "Main Camera");
    }
}

TEST_F(PadsTest, ClearRebuildsThePadsOnTheOpenTab) {
    open_tab("Ink");
    scene().input.pointer_down_at({300, 800});
    frames(2);
    scene().input.pointer_move_to({500, 900});
    frames(2);
    scene().input.pointer_up_at({500, 900});
    frames(1);
    EXPECT_EQ(trail_copies("Ink Pad"), 1);
    click("Canvas/Clear");
    frames(1);
    // Tabs count from 0: Dots 0, Fade 1, Tap 2, Ink 3. The rebuild must come back to the tab that
    // was open, not to the first one.
    EXPECT_EQ(component<PadTabs>("Canvas").selected(), 3);
    EXPECT_TRUE(object("Ink Pad").active_in_hierarchy());
    // The ink went with the rebuild.
    EXPECT_EQ(trail_copies("Ink Pad"), 0);
}

// ---- the dot pad

TEST_F(PadsTest, SkippingAMiddleDotTakesItOnTheWay) {
    // Dots 1, 2 and 3 form a row, and the pointer is never on Dot_2. The pad has to add it by
    // itself, and before Dot_3, to give the order expected below.
    trace({1, 3});
    EXPECT_EQ(stroke(), (std::vector<std::string>{"Dot_1", "Dot_2", "Dot_3"}));
    // The dot a stroke starts on turns blue and the later ones red, also the one taken on the way.
    EXPECT_EQ(colour(std::string(kDotGrid) + "Dot_1"), kBlue);
    EXPECT_EQ(colour(std::string(kDotGrid) + "Dot_2"), kRed);
    EXPECT_EQ(colour(std::string(kDotGrid) + "Dot_3"), kRed);
    // The trail runs through the three dots in that order.
    const auto& points = drawer().trail_points();
    ASSERT_EQ(points.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const auto p = object(kDotGrid + dot(i + 1)).transform().position();
        EXPECT_NEAR(points[static_cast<std::size_t>(i)].x, p.x, 1e-5f);
        EXPECT_NEAR(points[static_cast<std::size_t>(i)].y, p.y, 1e-5f);
    }
    ASSERT_NE(drawer().current_trail(), nullptr);
    // The drawn line must hold as many points as the pad's own list, or the picture would lag
    // behind the stroke.
    EXPECT_EQ(drawer().current_trail()->position_count(), 3);
    EXPECT_EQ(drawer().last_dot(), "Dot_3");
}

TEST_F(PadsTest, AMoveOverATakenMiddleDotIsRefusedEveryFrame) {
    // From 4 to 6 the way leads over 5, which the stroke already holds, so 6 cannot be taken and
    // the stroke stays at three dots.
    trace({2, 5, 4, 6});
    const std::vector<std::string> before{"Dot_2", "Dot_5", "Dot_4"};
    EXPECT_EQ(stroke(), before);
    // The trace spent a single frame on Dot_6, hence one try so far; the count is kept to measure
    // the next five frames against.
    const int tries = log_.count("Dot_6");
    EXPECT_EQ(tries, 1);
    frames(5);
    // Tried again, and refused again, on every frame the pointer stays on it.
    EXPECT_EQ(log_.count("Dot_6"), tries + 5);
    EXPECT_EQ(stroke(), before);
    EXPECT_EQ(colour(std::string(kDotGrid) + "Dot_6"), kLetGo) << "untouched";
    EXPECT_EQ(drawer().last_dot(), "Dot_4");
    EXPECT_EQ(drawer().trail_points().size(), 3u);
    // A dot already in the stroke is passed over without a change.
    scene().input.pointer_move_to(at(std::string(kDotGrid) + "Dot_5"));
    frames(2);
    EXPECT_EQ(stroke(), before);
    // The one entry dates from when the dot was taken; two more frames on it add none.
    EXPECT_EQ(log_.count("Dot_5"), 1);
}

TEST_F(PadsTest, LettingGoClearsTheStrokeAndBothTrails) {
    // A single dot gives a stroke without any segment, and four dots one with several; both must
    // be cleared alike.
    for (const std::vector<int>& dots : {std::vector<int>{5}, std::vector<int>{1, 5, 9, 8}}) {
        SCOPED_TRACE(dots.size());
        trace(dots);
        ASSERT_NE(drawer().current_trail(), nullptr);
        ASSERT_NE(drawer().cursor_trail(), nullptr);
        // One trail joins the taken dots and the other runs to the pointer.
        EXPECT_EQ(trail_copies("Main Camera/Dot Canvas"), 2);
        // The names are copied now because letting go empties the list, and the colours are
        // checked by name afterwards.
        const std::vector<std::string> taken = stroke();
        // The log runs on through both rounds, so the reset is counted as a difference.
        const int resets = log_.count("Reset List");
        scene().input.pointer_up_at(at(kDotGrid + dot(dots.back())));
        frames(1);
        EXPECT_EQ(log_.count("Reset List"), resets + 1);
        EXPECT_TRUE(drawer().Clicked_Dots.empty());
        EXPECT_EQ(drawer().current_trail(), nullptr);
        EXPECT_EQ(drawer().cursor_trail(), nullptr);
        EXPECT_TRUE(drawer().trail_points().empty());
        EXPECT_TRUE(drawer().cursor_trail_points().empty());
        EXPECT_EQ(trail_copies("Main Camera/Dot Canvas"), 0);
        for (const std::string& name : taken)
            EXPECT_EQ(colour(kDotGrid + name), kLetGo) << name;
    }
}

// ---- the fading dots

TEST_F(PadsTest, AFadingDotTurnsFromRedToGreenInAboutASeventhOfASecond) {
    open_tab("Fade");
    const std::string d = "Canvas/Fade Pad/Dot_5";
    // Half a second for the dot to settle on its resting red, so that the fade is timed from a
    // known colour.
    frames(30);
    ASSERT_EQ(colour(d), kRed);
    // The press brings the finger onto the dot: it heads for green at 10 a second, and the
    // distance from red to green is the square root of 2.
    scene().input.pointer_down_at(at(d));
    // At 60 frames a second the colour moves 10 / 60 = 0.167 a frame. Eight frames cover 1.333 of
    // the 1.414, which gives green 0.94 and red 0.06; the ninth covers the rest and must land
    // exactly on green.
    frames(8);
    const Color almost = colour(d);
    EXPECT_NE(almost, kGreen);
    EXPECT_GT(almost.g, 0.9f);
    EXPECT_LT(almost.r, 0.1f);
    frames(1);
    EXPECT_EQ(colour(d), kGreen);
}

TEST_F(PadsTest, AFadingDotAnswersDragClickAndLeave) {
    open_tab("Fade");
    const std::string d = "Canvas/Fade Pad/Dot_5";
    auto& fade = component<Dot>(d);
    const Vec2 p = at(d);
    scene().input.pointer_down_at(p);
    frames(1);
    EXPECT_EQ(fade.target_color(), kGreen);
    // Ten pixels each way keep the finger on the dot, so this is a drag and not a leave.
    scene().input.pointer_move_to(p + Vec2{10, 10});
    frames(1);
    EXPECT_EQ(fade.target_color(), kMagenta);
    EXPECT_TRUE(log_.contains("Dot_5I'm being dragged!"));
    // Lifted on the same dot, the finger still counts as clicking it although it was dragged in
    // between.
    scene().input.pointer_up_at(p + Vec2{10, 10});
    frames(1);
    EXPECT_TRUE(log_.contains("Dot_5 I was clicked"));
    // A finger's hover ends as it lifts: the dot is left and heads back to red.
    EXPECT_EQ(fade.target_color(), kRed);
    // Eighteen frames at 0.167 add up to 3, more than the distance between any two colours, so the
    // fade is surely over wherever it stood.
    seconds(0.3f);
    EXPECT_EQ(colour(d), kRed);
}

// ---- the dot tapper

TEST_F(PadsTest, ATapMarksTheDotAndItsLineFollowsThePressOnly) {
    open_tab("Tap");
    auto& tapper = component<PatternManager>("Main Camera/Tap Canvas");
    const std::string d = "Main Camera/Tap Canvas/Grid/Dot_4";
    scene().input.pointer_down_at(at(d));
    frames(1);
    EXPECT_EQ(colour(d), kRed);
    EXPECT_TRUE(log_.contains("Dot_4"));
    ASSERT_NE(tapper.current_trail(), nullptr);
    // Away from the dot, so the two ends of the line can be told apart: the first must stay on the
    // dot and the second must follow the finger.
    scene().input.pointer_move_to({700, 1300});
    frames(2);
    ASSERT_NE(tapper.current_trail(), nullptr);
    const auto& line = tapper.current_trail()->points;
    ASSERT_EQ(line.size(), 2u);
    // From the dot on screen to the finger on screen.
    const engine::Camera& cam = component<engine::Camera>("Main Camera");
    const auto from = cam.world_to_screen(line[0]);
    const auto to = cam.world_to_screen(line[1]);
    EXPECT_NEAR(from.x, at(d).x, 1);
    EXPECT_NEAR(from.y, at(d).y, 1);
    EXPECT_NEAR(to.x, 700, 1);
    EXPECT_NEAR(to.y, 1300, 1);
    scene().input.pointer_up_at({700, 1300});
    frames(1);
    EXPECT_EQ(tapper.current_trail(), nullptr);
    EXPECT_EQ(colour(d), kRed) << "the mark stays";
    // A press on no dot marks nothing and draws no line.
    scene().input.pointer_down_at({540, 300});
    frames(1);
    EXPECT_EQ(tapper.current_trail(), nullptr);
    // A dot that was never tapped keeps its own resting colour, which differs from that of the dot
    // pad.
    EXPECT_EQ(colour("Main Camera/Tap Canvas/Grid/Dot_1"), (Color{1, 1, 1, 0.85f}));
}

// ---- free-hand ink and the board line

TEST_F(PadsTest, InkFollowsTheFingerOnEveryScreenShapeAndEveryStrokeStays) {
    open_tab("Ink");
    // A 9:16 screen and a tall phone's.
    for (const Vec2 screen : {Vec2{1080, 1920}, Vec2{1170, 2532}}) {
        SCOPED_TRACE(screen.y);
        scene().input.set_screen_size(screen);
        // The new screen size needs a frame to take effect before positions on it are used.
        frames(1);
        // The strokes from the first screen are still there on the second, so the count starts
        // from what is present.
        const int before = trail_copies("Ink Pad");
        const std::vector<Vec2> path{{200, 500}, {400, 600}, {600, 650}, {800, 900}};
        for (int stroke = 0; stroke < 2; ++stroke) {
            scene().input.pointer_down_at(path[0]);
            frames(1);
            for (std::size_t i = 1; i < path.size(); ++i) {
                scene().input.pointer_move_to(path[i]);
                frames(1);
            }
            scene().input.pointer_up_at(path.back());
            // The first frame handles the release; the other two would expose a point added after
            // the finger has left.
            frames(3);
            EXPECT_FALSE(component<TouchDraw>("Ink Pad").is_drawing());
            EXPECT_EQ(trail_copies("Ink Pad"), before + stroke + 1);
        }
        // New strokes are added behind the older children, so the last child is the newest stroke.
        const engine::Transform& last =
            object("Ink Pad").transform().child(object("Ink Pad").transform().child_count() - 1);
        const auto& ink = *last.object().get_component<engine::TrailLine>();
        ASSERT_EQ(ink.points.size(), path.size()) << "one point a frame while held";
        // Viewport points, and the line's world points land under the finger.
        EXPECT_NEAR(ink.points[0].x, 200.0f / screen.x, 1e-4f);
        // Screen y grows downwards and viewport y upwards, hence the 1 minus: 500 of 1920 pixels
        // from the top is 0.74.
        EXPECT_NEAR(ink.points[0].y, 1 - 500.0f / screen.y, 1e-4f);
        const engine::Camera& cam = component<engine::Camera>("Main Camera");
        const auto world = ink.world_points();
        for (std::size_t i = 0; i < path.size(); ++i) {
            const auto s = cam.world_to_screen(world[i]);
            EXPECT_NEAR(s.x, path[i].x, 2);
            EXPECT_NEAR(s.y, path[i].y, 2);
        }
    }
}

TEST_F(PadsTest, TheBoardLineStartsOnTheBoardAndShowsAgainForANewStroke) {
    open_tab("Line");
    auto& board = component<DrawLine>("Line Board");
    // A press beside the board starts nothing.
    scene().input.pointer_down_at({60, 1000});
    frames(2);
    scene().input.pointer_up_at({60, 1000});
    frames(1);
    EXPECT_FALSE(log_.contains("hit me"));
    EXPECT_TRUE(board.pointsList.empty());
    // The line is switched off when a stroke ends, so only a second stroke can show that a press
    // switches it on again.
    for (int stroke = 0; stroke < 2; ++stroke) {
        scene().input.pointer_down_at({400, 800});
        frames(1);
        EXPECT_TRUE(board.is_pressed());
        EXPECT_TRUE(board.line()->enabled()) << "stroke " << stroke << " shows its line";
        scene().input.pointer_move_to({600, 900});
        frames(2);
        // One point from the press frame and one from each of the two frames after the move. The
        // second round expects 3 again, so a new stroke must start from an empty list.
        ASSERT_EQ(board.pointsList.size(), 3u);
        EXPECT_EQ(board.line()->position_count(), 3);
        // On the plane z = 0, under the finger.
        const engine::Camera& cam = component<engine::Camera>("Main Camera");
        const auto s = cam.world_to_screen(board.pointsList.back());
        EXPECT_EQ(board.pointsList.back().z, 0);
        EXPECT_NEAR(s.x, 600, 1);
        EXPECT_NEAR(s.y, 900, 1);
        scene().input.pointer_up_at({600, 900});
        frames(1);
        EXPECT_FALSE(board.is_pressed());
        EXPECT_FALSE(board.line()->enabled());
    }
    // Once for each stroke: not again while the press is held, and not for the press beside the
    // board.
    EXPECT_EQ(log_.count("hit me"), 2);
    bool logged = false;
    for (const std::string& line : log_.lines)
        logged = logged || line.rfind("LastPos:(", 0) == 0;
    EXPECT_TRUE(logged);
}

// ---- the camera brush

class BrushTest : public PadsTest {
protected:
    void SetUp() override {
        PadsTest::SetUp();
        open_tab("Brush");
    }
    Draw& brush() const { return component<Draw>("Brush Pad"); }
    void hold(int n) {
        // The pointer stays down afterwards. Its place on the screen does not steer the brush,
        // which paints where the centre of the view meets the wall.
        scene().input.pointer_down_at({540, 900});
        frames(n);
    }
};

TEST_F(BrushTest, DoesNothingWhilePaintingIsOff) {
    ASSERT_FALSE(brush().isPainting);
    hold(30);
    scene().input.pointer_up_at({540, 900});
    frames(1);
    // A second press after a lift, since a stroke could also begin wrongly on a later press.
    hold(10);
    EXPECT_EQ(brush().stroke(), nullptr);
    EXPECT_EQ(trail_copies("Brush Pad"), 0);
}

TEST_F(BrushTest, AStillCameraAddsNoPointsAndAMovingOnePaints) {
    click("Canvas/Paint Switch");
    ASSERT_TRUE(brush().isPainting);
    EXPECT_EQ(component<engine::UiText>("Canvas/Paint Switch/Label").text, "Painting: ON");
    // With the sweep off the camera stands still, so a point added while holding could only come
    // from the passing frames.
    component<CameraSweep>("Brush Camera").set_enabled(false);
    hold(30);
    ASSERT_NE(brush().stroke(), nullptr);
    // A stroke begins with two points, and thirty held frames add no more.
    EXPECT_EQ(brush().stroke()->position_count(), 2);
    // Both first points where the view's centre meets the wall.
    const engine::Camera& cam = component<engine::Camera>("Brush Camera");
    const auto centre = cam.world_to_viewport(brush().stroke()->points[0]);
    EXPECT_NEAR(centre.x, 0.5f, 1e-3f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-3f);
    component<CameraSweep>("Brush Camera").set_enabled(true);
    frames(20);
    // The same stroke goes on: its 2 points and one for each of the 20 frames in which the camera
    // moved.
    EXPECT_EQ(brush().stroke()->position_count(), 22);
    scene().input.pointer_up_at({540, 900});
    frames(1);
    EXPECT_EQ(brush().stroke(), nullptr);
    EXPECT_EQ(trail_copies("Brush Pad"), 1) << "the finished stroke stays";
}

}  // namespace

// ---- a damaged pad scene

class BrokenPadsTest : public support::GameFixture {
protected:
    // The problem reported for a world built from a copy of the content whose pad scene has `from`
    // replaced by `to`.
    std::string error_with(const std::string& from, const std::string& to) {
        namespace fs = std::filesystem;
        const fs::path copy = dir_ / "content";
        // The damage is done to a copy in the test's own directory, so the real content stays as
        // it is for other tests.
        fs::copy(TRACEBLADE_TEST_CONTENT, copy, fs::copy_options::recursive);
        const fs::path file = copy / "prototypes" / "pads.json";
        std::ifstream in(file);
        // Compact, so a field reads the same however the file is laid out.
        std::string text = nlohmann::json::parse(in).dump();
        // Closed before the same path is opened again for writing.
        in.close();
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        // Only the first match is replaced. A missing text is already recorded as a failure above,
        // and replacing at npos would throw.
        if (at != std::string::npos) text.replace(at, from.size(), to);
        // The temporary stream is flushed and closed at the end of this statement, so the world
        // below reads the whole file.
        std::ofstream(file, std::ios::trunc) << text;
        content::GameWorld world;
        content::WorldSettings w;
        w.content_dir = copy;
        w.data_dir = dir_;
        w.prototype = "pads";
        // Some damage stops the world from being built, and the message then comes straight from
        // here.
        if (auto error = world.init(w)) return *error;
        // A path that names nothing leaves the reference empty and says so; the pads play on.
        world.scene().input.set_screen_size({1080, 1920});
        world.scene().input.pointer_down_at({250, 670});
        for (int i = 0; i < 10; ++i) {
            // A diagonal drag from (250, 670) to (790, 1210) makes the dot pad work with the
            // emptied reference instead of merely loading it.
            world.scene().input.pointer_move_to({250.0f + 60 * i, 670.0f + 60 * i});
            world.step(1.0f / 60.0f);
        }
        for (const std::string& line : log_.lines)
            if (line.find("pads.json") != std::string::npos) return line;
        // Empty means that nothing was reported, which the caller's search for the file name turns
        // into a failure.
        return "";
    }
};

TEST_F(BrokenPadsTest, ABadPadFieldIsOneClearLine) {
    struct Case {
        std::string from, to, says;
    };
    // Each text is written without spaces after the colon to match the compact dump. Dots[8]
    // counts from 0 and so names the ninth entry.
    const std::vector<Case> cases = {
        {"\"mask\":[5]", "\"mask\":[40]", "expected a layer, 0 to 31"},
        {"\"Main Camera/Dot Canvas/Grid/Dot_9\"", "\"Main Camera/Dot Canvas/Grid/Dot_10\"",
         "Dots[8] = \"Main Camera/Dot Canvas/Grid/Dot_10\": no such object"},
        {"\"brush\":\"PadBrush\"", "\"brush\":\"NoBrush\"", "no template named \"NoBrush\""},
        {"\"period\":9", "\"period\":0", "expected above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        // Copying onto existing files is an error without an overwrite option, so the copy of the
        // previous case has to go first; on the first round there is nothing to remove.
        std::filesystem::remove_all(dir_ / "content");
        const std::string error = error_with(c.from, c.to);
        EXPECT_NE(error.find("pads.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}
