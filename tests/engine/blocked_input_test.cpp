// The interface while the scene's input is blocked (the game's pause): the game and its canvas
// see nothing, a canvas that works while blocked still takes taps.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/frame_loop.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"

using namespace engine;

namespace {

using Events = std::vector<std::string>;

// A game canvas with a dot on the left; over it a pause canvas, live while blocked, with a
// resume button on the right. Screen points are canvas points.
struct BlockedInputTest : ::testing::Test {
    Scene scene;
    UiEventSystem events{scene};
    FrameLoop loop{scene};
    Canvas& game = Canvas::create(scene, "Game");
    Canvas& pause = Canvas::create(scene, "Pause");
    Events got;
    // What the game read from the input in the last frame.
    bool game_down = false, game_held = false, game_up = false, game_cancelled = false;

    static constexpr Vec2 kDot{240, 960};
    static constexpr Vec2 kResume{840, 960};

    BlockedInputTest() {
        pause.sort_order = 10;
        pause.works_while_blocked = true;
        button(game.object(), "Dot", kDot);
        button(pause.object(), "Resume", kResume);
    }

    void button(SceneObject& parent, const std::string& name, Vec2 at) {
        SceneObject& o = scene.create_object(name, &parent);
        auto& r = o.add_component<UiRect>();
        r.set_size({200, 200});
        r.set_anchored_position(parent.get_component<Canvas>()->canvas_to_local(at));
        auto& g = o.add_component<UiImage>();
        g.on_pointer_enter = [this, name](const PointerEvent&) { got.push_back("enter " + name); };
        g.on_pointer_exit = [this, name](const PointerEvent&) { got.push_back("exit " + name); };
        g.on_pointer_down = [this, name](const PointerEvent&) { got.push_back("down " + name); };
        g.on_pointer_up = [this, name](const PointerEvent&) { got.push_back("up " + name); };
        g.on_pointer_click = [this, name](const PointerEvent&) { got.push_back("click " + name); };
    }

    void frame() {
        loop.step();
        const Input& in = scene.input;
        game_down = in.pointer_down();
        game_held = in.pointer_held();
        game_up = in.pointer_up();
        game_cancelled = in.pointer_cancelled();
    }
    void press(Vec2 at) {
        scene.input.pointer_down_at(at);
        frame();
    }
    void release(Vec2 at) {
        scene.input.pointer_up_at(at);
        frame();
    }
    void tap(Vec2 at) {
        scene.input.pointer_down_at(at);
        scene.input.pointer_up_at(at);
        frame();
    }
    bool game_saw_pointer() const { return game_down || game_held || game_up; }
    Events take() {
        Events out;
        out.swap(got);
        return out;
    }
};

TEST_F(BlockedInputTest, OnlyTheCanvasThatWorksWhileBlockedTakesTaps) {
    scene.input.set_blocked(true);
    frame();
    tap(kDot);
    EXPECT_EQ(take(), Events{}) << "the game's canvas is frozen";
    EXPECT_FALSE(game_saw_pointer());
    tap(kResume);
    EXPECT_EQ(take(), (Events{"enter Resume", "down Resume", "up Resume", "click Resume"}));
    EXPECT_FALSE(game_saw_pointer()) << "the tap on the panel is not the game's";

    scene.input.set_blocked(false);
    frame();
    take();
    tap(kDot);
    EXPECT_EQ(take(), (Events{"exit Resume", "enter Dot", "down Dot", "up Dot", "click Dot"}))
        << "the game's pointer is where the real one is";
    EXPECT_TRUE(game_down && game_up);
    tap(kResume);
    EXPECT_EQ(take(),
              (Events{"exit Dot", "enter Resume", "down Resume", "up Resume", "click Resume"}))
        << "unblocked, the pause canvas is an ordinary canvas";
}

// A press never clicks across a change of blocking, whichever way the change goes.
TEST_F(BlockedInputTest, APressMadeBeforeBlockingChangesNeverClicks) {
    press(kDot);
    EXPECT_EQ(take(), (Events{"enter Dot", "down Dot"}));
    scene.input.set_blocked(true);  // paused under the finger
    frame();
    EXPECT_TRUE(game_cancelled) << "the game drops its stroke";
    EXPECT_FALSE(game_held);
    EXPECT_EQ(take(), (Events{"exit Dot", "up Dot"}));
    scene.input.pointer_move_to(kResume);
    release(kResume);
    EXPECT_FALSE(game_saw_pointer()) << "no release reaches the game";
    EXPECT_EQ(take(), (Events{"enter Resume"})) << "the old press does not click the panel";

    press(kResume);
    take();
    scene.input.set_blocked(false);  // resumed by a key while the finger rests on the panel
    frame();
    release(kResume);
    Events seen = take();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "click Resume"), 0);
    EXPECT_FALSE(game_up) << "the game never saw that press, so it sees no release";
}

}  // namespace
