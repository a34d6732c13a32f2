// The teleport swap through the real frame loop of its scene, with the pointer pressed,
// dragged and released over the characters as a player would.
#include <gtest/gtest.h>

#include "core/outline.hpp"
#include "core/pointer_trail.hpp"
#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/data.hpp"
#include "engine/effects.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"
#include "presentation/TimeManager.hpp"
#include "prototypes/LineManager.hpp"
#include "prototypes/Switchable.hpp"
#include "support/game_fixture.hpp"

namespace {

using engine::Vec2;
using engine::Vec3;

// Drives the teleport prototype by pointer alone: the helpers turn a character's place in the
// world into a screen point, feed pointer events there and run frames, because the scene only
// reacts to input when a frame runs. Results are read back from the line manager's list and
// sequence count, each character's layer and outline, and the audio log.
class TeleportSwapTest : public support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        build_prototype("teleport", &audio_);
        frames(30);  // everyone has landed on the ground or a ledge
        // Sounds made while the characters settled are dropped, so teleport_sounds() counts from
        // the start of the test.
        audio_.clear_log();
    }

    engine::SceneObject& character(const char* name) {
        engine::SceneObject* o = scene().find(name);
        if (!o) ADD_FAILURE() << "no " << name;
        return *o;
    }
    Switchable& switchable(const char* name) {
        return *character(name).get_component<Switchable>();
    }
    LineManager& lines() { return *scene().find_component<LineManager>(); }
    float outline_width(const char* name) {
        return switchable(name).renderer->get_float(core::kOutlineWidthProperty);
    }
    // The character's chest on the screen.
    Vec2 on_screen(Vec3 world) {
        Vec3 s = engine::Camera::main(scene())->world_to_screen(world);
        return {s.x, s.y};
    }
    Vec2 at(const char* name) {
        // The point is lifted 0.9 units above the object's position, so the pointer aims at the
        // body and not at its origin.
        return on_screen(character(name).transform().position() + Vec3{0, 0.9f, 0});
    }

    // The event alone changes nothing a test could check; the single frame after it lets the scene
    // take it up, so callers can assert right away.
    void press(Vec2 p) {
        scene().input.pointer_down_at(p);
        frames(1);
    }
    // Moves in steps over a few frames, as a finger does.
    void drag(Vec2 from, Vec2 to, int steps = 8) {
        // Counting from 1 to steps skips the start, where the pointer already is, and ends exactly
        // on the target: from x 100 to 180 in 8 steps it visits 110, 120 and so on up to 180.
        for (int i = 1; i <= steps; ++i) {
            scene().input.pointer_move_to(from + (to - from) * (static_cast<float>(i) / steps));
            frames(1);
        }
    }
    void release(Vec2 p) {
        scene().input.pointer_up_at(p);
        frames(1);
    }
    // Frames until the swap sequence has ended (at most two seconds); how many it took.
    int until_swapped() {
        // Returns 0 when no sequence runs, and 120 when one never ends, so a stuck swap fails an
        // assertion instead of hanging the test.
        int n = 0;
        while (lines().running_sequence_count() > 0 && n < 120) {
            frames(1);
            ++n;
        }
        return n;
    }
    int teleport_sounds() const {
        int n = 0;
        for (const auto& p : audio_.log())
            n += p.clip.rfind("teleport", 0) == 0;
        return n;
    }

    engine::NullAudioOutput audio_;
};

TEST_F(TeleportSwapTest, DraggingOneCharacterOntoAnotherSwapsThemExactlyWithTheirOffsets) {
    struct Case {
        Vec3 hero_offset;
    };
    // The zero offset shows the plain exchange; the second, one unit up, shows that the hero's own
    // offset is added to the place it lands on and leaves the enemy's landing alone.
    for (const Case& c : {Case{{0, 0, 0}}, Case{{0, 1, 0}}}) {
        SCOPED_TRACE(c.hero_offset.y);
        // Each case needs a new scene, since the swap of the case before has moved both characters
        // and changed the log.
        build_prototype("teleport", &audio_);
        frames(30);
        audio_.clear_log();
        switchable("Hero").Offset = c.hero_offset;
        switchable("Enemy_1").Offset = {};
        // Both resting places are saved before the press, as they are the expected landing places
        // once the characters have moved.
        const Vec3 hero = character("Hero").transform().position();
        const Vec3 enemy = character("Enemy_1").transform().position();

        const Vec2 from = at("Hero"), to = at("Enemy_1");
        press(from);
        EXPECT_EQ(character("Hero").layer(), LineManager::kSelectedLayer);
        EXPECT_EQ(outline_width("Hero"), Switchable::kOutlineWidth);
        drag(from, to);
        // This one has to be an ASSERT: the next line indexes the second entry, which must exist.
        ASSERT_EQ(lines().Switchable_Objects.size(), 2u);
        EXPECT_EQ(lines().Switchable_Objects[1].get(), &character("Enemy_1"));
        EXPECT_EQ(outline_width("Enemy_1"), Switchable::kOutlineWidth);
        EXPECT_TRUE(lines().get_component<core::PointerTrail>()->stop_adding)
            << "the trail stops growing once two are chosen";

        // The selection is undone within the release's own frame, while the swap sequence itself
        // still has frames to run.
        release(to);
        EXPECT_TRUE(lines().Switchable_Objects.empty());
        for (const char* n : {"Hero", "Enemy_1"}) {
            EXPECT_EQ(character(n).layer(), LineManager::kRestLayer) << n;
            EXPECT_EQ(outline_width(n), 0) << n;
        }
        EXPECT_EQ(teleport_sounds(), 1);
        // They flicker while the swap runs and stand where they were until its end.
        bool hidden = false;
        // The flag latches if the hero's renderer is off at the start of any frame. It also proves
        // that a sequence ran at all: with none, the loop is skipped and hidden stays false.
        while (lines().running_sequence_count() > 0) {
            hidden |= !switchable("Hero").renderer->enabled();
            EXPECT_FALSE(character("Hero").get_component<engine::RigidBody>()->use_gravity);
            frames(1);
        }
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(switchable("Hero").renderer->enabled());
        EXPECT_TRUE(switchable("Enemy_1").renderer->enabled());
        // Up to the resting contact's last nudges while the swap ran.
        EXPECT_NEAR((character("Hero").transform().position() - (enemy + c.hero_offset)).length(),
                    0, 1e-4f);
        EXPECT_NEAR((character("Enemy_1").transform().position() - hero).length(), 0, 1e-4f);
        EXPECT_TRUE(character("Hero").get_component<engine::RigidBody>()->use_gravity);
    }
}

TEST_F(TeleportSwapTest, TeleportationExchangesThePositionsReadFirstEachWithItsOwnOffset) {
    engine::SceneObject& a = character("Enemy_2");
    engine::SceneObject& b = character("Enemy_3");
    a.transform().set_position({-1, 3, 0});
    b.transform().set_position({1, 3, 0});
    switchable("Enemy_2").Offset = {0, 1, 0};
    switchable("Enemy_3").Offset = {};
    // Called directly with no frame after it, so physics can't disturb the result and the
    // positions can be compared exactly. Enemy_2 goes to (1, 3, 0) plus its offset, giving (1, 4,
    // 0). Enemy_3 must get the old (-1, 3, 0); reading Enemy_2's position after its move would
    // leave it at (1, 4, 0).
    lines().Teleportation(a, b);
    EXPECT_EQ(a.transform().position(), (Vec3{1, 4, 0}));
    EXPECT_EQ(b.transform().position(), (Vec3{-1, 3, 0}));
}

TEST_F(TeleportSwapTest, ReleasingWithOneSelectedOnlyClearsIt) {
    const Vec3 hero = character("Hero").transform().position();
    const Vec2 from = at("Hero");
    press(from);
    EXPECT_FLOAT_EQ(scene().time.time_scale, 0.2f) << "slow motion while a character is held";
    // Screen y grows downwards, so a negative step moves the pointer up.
    drag(from, from + Vec2{0, -180});  // into the empty sky above it
    release(from + Vec2{0, -180});
    EXPECT_TRUE(lines().Switchable_Objects.empty());
    EXPECT_EQ(character("Hero").layer(), LineManager::kRestLayer);
    EXPECT_EQ(outline_width("Hero"), 0);
    EXPECT_EQ(lines().running_sequence_count(), 0);
    EXPECT_EQ(scene().time.time_scale, 1) << "letting go of a single one ends slow motion";
    // A swap started by mistake would need about 0.2 seconds; half a second of frames gives it
    // time to play its sound and move the hero before the checks.
    frames(30);
    EXPECT_EQ(teleport_sounds(), 0);
    EXPECT_NEAR((character("Hero").transform().position() - hero).length(), 0, 1e-3f);
}

TEST_F(TeleportSwapTest, APressOnEmptyGroundThenADragOverACharacterSelectsNothing) {
    const Vec2 ground = on_screen({0, 0.4f, -1.5f});
    press(ground);
    drag(ground, at("Enemy_1"));
    // Checked while the pointer is still held over the enemy, because a release empties the list
    // too and would hide a wrong selection.
    EXPECT_TRUE(lines().Switchable_Objects.empty());
    EXPECT_EQ(character("Enemy_1").layer(), LineManager::kRestLayer);
    EXPECT_EQ(outline_width("Enemy_1"), 0);
    release(at("Enemy_1"));
    EXPECT_EQ(lines().running_sequence_count(), 0);
    EXPECT_EQ(teleport_sounds(), 0);
}

TEST_F(TeleportSwapTest, WithTwoSelectedAThirdCharacterChangesNothing) {
    const Vec3 third = character("Enemy_3").transform().position();
    const Vec2 from = at("Hero"), second = at("Enemy_1"), over = at("Enemy_3");
    press(from);
    drag(from, second);
    // The pointer stays down between the two drags, so this is one gesture that passes over a
    // third character after the pair is complete.
    drag(second, over);
    EXPECT_EQ(lines().Switchable_Objects.size(), 2u);
    EXPECT_EQ(character("Enemy_3").layer(), LineManager::kRestLayer);
    EXPECT_EQ(outline_width("Enemy_3"), 0);
    const Vec3 enemy = character("Enemy_1").transform().position();
    release(over);
    until_swapped();
    // The hero keeps the offset the scene gave it, so the expected place is built from that field
    // and not from a fixed number.
    EXPECT_NEAR(
        (character("Hero").transform().position() - (enemy + switchable("Hero").Offset)).length(),
        0, 1e-4f);
    EXPECT_NEAR((character("Enemy_3").transform().position() - third).length(), 0, 1e-3f);
}

TEST_F(TeleportSwapTest, TheHeroAndTheEnemyReactEachTheirOwnWay) {
    const Vec2 from = at("Hero"), to = at("Enemy_1");
    press(from);
    drag(from, to);
    release(to);
    auto* hero = character("Hero").get_component<engine::AnimationController>();
    auto* enemy = character("Enemy_1").get_component<engine::AnimationController>();
    bool hero_reacted = false, enemy_reacted = false;
    // The reactions are passing states, so they are sampled before each of twelve frames and
    // latched; the two need not show in the same frame.
    for (int i = 0; i < 12; ++i) {
        hero_reacted |= hero->current_state() == "StandUp_Revenge";
        enemy_reacted |= enemy->current_state() == "__Confused_Idle";
        frames(1);
    }
    EXPECT_TRUE(hero_reacted);
    EXPECT_TRUE(enemy_reacted);

    // Any other tag plays nothing.
    frames(90);
    character("Enemy_2").set_tag("Untagged");
    // PlayAnimation chooses by the object's tag, so it is called here directly on a character
    // whose tag was changed just before.
    switchable("Enemy_2").PlayAnimation();
    frames(1);
    EXPECT_EQ(character("Enemy_2").get_component<engine::AnimationController>()->current_state(),
              "Idle");
}

TEST_F(TeleportSwapTest, TheSwapEndsSlowMotionOnItsFirstStepSoItsWaitsTakeRealTime) {
    engine::LogCapture log;
    const Vec2 from = at("Hero"), to = at("Enemy_1");
    press(from);
    // Twenty steps keep the pair held for many frames, so the next line sees slow motion still on
    // at the end of a long drag.
    drag(from, to, 20);
    EXPECT_FLOAT_EQ(scene().time.time_scale, 0.2f);
    release(to);
    EXPECT_EQ(scene().time.time_scale, 1) << "from the swap's first step on";
    EXPECT_FLOAT_EQ(scene().time.fixed_delta_time, 0.02f) << "with the normal physics step";
    EXPECT_EQ(log.count("STOP SLOW MOTION!!!!"), 1);
    // Six waits of 0.03 s: 0.18 s, each rounded up to whole frames of 1/60 s.
    const float seconds = (until_swapped() + 1) / 60.0f;
    EXPECT_GE(seconds, 0.18f);
    EXPECT_LE(seconds, 0.18f + 6 / 60.0f);
}

TEST_F(TeleportSwapTest, ThePointerRestingOnACharacterClearsOkUntilItLeaves) {
    const Vec2 enemy = at("Enemy_1");
    // Moved without a press, so only hovering is tested; the hero's flag shows that the effect
    // stays with the character under the pointer.
    scene().input.pointer_move_to(enemy);
    frames(1);
    EXPECT_FALSE(switchable("Enemy_1").ok);
    EXPECT_TRUE(switchable("Hero").ok);
    scene().input.pointer_move_to(enemy + Vec2{0, -300});
    frames(1);
    EXPECT_TRUE(switchable("Enemy_1").ok);
    // A held character is on the layer pointer rays ignore: the pointer counts as gone.
    press(enemy);
    EXPECT_TRUE(switchable("Enemy_1").ok);
    release(enemy);
}

TEST_F(TeleportSwapTest, TheTrailFollowsAHeldPointerFadesAndStopsGrowingOnceTwoAreChosen) {
    auto& trail = *lines().get_component<core::PointerTrail>();
    auto& line = *lines().get_component<engine::TrailLine>();
    const Vec2 sky = on_screen({0, 5, 0});
    press(sky);
    // Six steps of 50 pixels give six frames of movement; the check asks for five points, leaving
    // room for one to be missing.
    drag(sky, sky + Vec2{300, 0}, 6);
    EXPECT_GE(line.points.size(), 5u) << "a point per frame of a moving finger";
    EXPECT_EQ(line.points.size(), static_cast<std::size_t>(trail.point_count()));
    seconds(trail.lifetime + 0.05f);  // held still: only the newest point stays
    EXPECT_LE(line.points.size(), 1u);
    release(sky + Vec2{300, 0});
    seconds(trail.lifetime + 0.05f);
    EXPECT_TRUE(line.points.empty()) << "faded out after the release";

    // Once two are chosen it adds nothing, and what it laid fades out.
    const Vec2 from = at("Hero"), to = at("Enemy_1");
    press(from);
    drag(from, to);
    frames(1);
    ASSERT_TRUE(trail.stop_adding);
    // The pointer keeps moving but the trail may not grow, so after one lifetime even the newest
    // point is gone, unlike the held pointer above, which may keep one.
    drag(to, to + Vec2{0, 400});
    seconds(trail.lifetime + 0.05f);
    EXPECT_TRUE(line.points.empty());
    release(to + Vec2{0, 400});
}

TEST_F(TeleportSwapTest, ABadFieldOfTheModeIsOneClearLine) {
    struct Case {
        const char* component;
        const char* fields;
        const char* says;
    };
    // Each entry breaks one field in one way: a layer of 40 beside a valid 6, a colour part of
    // 300, a word for a number, and a number for a path. The last column is the part of the
    // message that must appear.
    const Case cases[] = {
        {"LineManager", R"({"mask": [6, 40]})", "expected a list of layers from 0 to 31"},
        {"OutlineMe", R"({"outline_color": [300, 0, 0, 255]})",
         "expected [r, g, b, a] from 0 to 255"},
        {"Visual", R"({"material": {"_OutlineWidth": "wide"}})",
         "_OutlineWidth: expected a number or a colour"},
        {"Switchable", R"({"renderer": 7})", "expected the path of an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // The pieces join into a template with one component, such as {"components": [{"type":
        // "Switchable", "fields": {"renderer": 7}}]}.
        const engine::Json j =
            engine::Json::parse(std::string(R"({"components": [{"type": ")") + c.component +
                                R"(", "fields": )" + c.fields + "}]}");
        std::string error;
        engine::Template t = engine::parse_template(
            j, "teleport.json", "Root", world_->components(), world_->templates(), error);
        EXPECT_FALSE(t);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
    }
}

TEST_F(TeleportSwapTest, TheRestartButtonReloadsTheScene) {
    // Marks the running scene with a value the scene's data doesn't hold, so a reload can be told
    // from a button that did nothing.
    switchable("Hero").Offset = {0, 5, 0};
    engine::SceneObject* button = scene().find("Prototype_teleport/Canvas/Restart");
    ASSERT_TRUE(button);
    const engine::Canvas* canvas =
        scene().find("Prototype_teleport/Canvas")->get_component<engine::Canvas>();
    // The button's rectangle is in canvas units while the pointer works in screen pixels, so it is
    // converted before its centre is pressed.
    const engine::PixelRect r =
        canvas->canvas_to_screen(button->get_component<engine::UiRect>()->rect_in_canvas());
    press(r.center());
    release(r.center());
    frames(1);
    // The hero is looked up by name again, so the value comes from the object now in the scene and
    // not from one held since before the reload.
    EXPECT_EQ(switchable("Hero").Offset.y, 0.35f) << "a fresh copy of the scene";
}

}  // namespace
