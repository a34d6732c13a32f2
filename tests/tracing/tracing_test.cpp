// Tracing a turn on the real game scene: pointer events at the dots' screen positions, frames
// through the real loop, and what the player would see and hear.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/game_scene.hpp"
#include "core/haptics.hpp"
#include "engine/animation.hpp"
#include "engine/frame_loop.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/preferences.hpp"
#include "engine/ui.hpp"
#include "flow/TutoManager.hpp"
#include "presentation/AudioManager.hpp"
#include "presentation/PauseMenu.hpp"
#include "support/game_fixture.hpp"
#include "tracing/DrawPattern.hpp"
#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternsSpawner.hpp"

namespace fs = std::filesystem;
using engine::Color;
using engine::SceneObject;

namespace {

constexpr Color kIdle{0, 0, 0, 81.0f / 255.0f};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kRed{1, 0, 0, 1};

bool same(Color a, Color b) {
    return std::abs(a.r - b.r) < 1e-5f && std::abs(a.g - b.g) < 1e-5f &&
           std::abs(a.b - b.b) < 1e-5f && std::abs(a.a - b.a) < 1e-5f;
}

class TracingScene : public support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        TutoManager::tuto.clear();
        PatterDrawerNew::attack_name.clear();
    }

    void build(std::vector<std::string> codes) {
        content::SceneSettings settings;
        settings.practice_codes = std::move(codes);
        build_world(std::move(settings));
        frames(2);
        drawer = in_game()->find("DrawArea")->get_component<PatterDrawerNew>();
        spawner = scene().find("Main Camera")->get_component<PatternsSpawner>();
        ASSERT_NE(drawer, nullptr);
        ASSERT_NE(spawner, nullptr);
    }

    SceneObject* in_game() const { return scene().find("Main Camera/Canvas/InGame"); }
    SceneObject* panel_obj(const std::string& path) const { return in_game()->find(path); }
    SceneObject* dot(int i) const { return drawer->Dots[i].get(); }
    Color dot_colour(int i) const { return dot(i)->get_component<engine::UiImage>()->color; }
    float hint_size(int i) const { return drawer->Dots_Child[i]->rect_size().x; }
    engine::Vec2 dot_screen(int i) const {
        return dot(i)->get_component<engine::UiRect>()->rect_in_canvas().center();
    }
    engine::AudioSource& pop() const { return *AudioManager::Instance->PopSFX; }
    DrawPattern* grid(int n) const {
        return panel_obj("PatternPanel/Grid_" + std::to_string(n))->get_component<DrawPattern>();
    }
    engine::AnimationController* grid_anim(int n) const {
        return panel_obj("PatternPanel/Grid_" + std::to_string(n))
            ->get_component<engine::AnimationController>();
    }

    void down(int i) {
        scene().input.pointer_down_at(dot_screen(i));
        frames(1);
    }
    void move(int i) {
        scene().input.pointer_move_to(dot_screen(i));
        frames(1);
    }
    void move_to(engine::Vec2 p) {
        scene().input.pointer_move_to(p);
        frames(1);
    }
    void up() {
        scene().input.pointer_up_at(scene().input.pointer_position());
        frames(1);
    }
    // A whole stroke through the dots of a code, lifted at the end.
    void trace(const std::string& code) {
        down(code[0] - '0');
        for (std::size_t i = 1; i < code.size(); ++i)
            move(code[i] - '0');
        up();
    }
    // Waits out the judged pause and, after a turn, the practice's answer.
    void next_turn() { seconds(1.5f); }
    void touch(engine::InputEvent::Kind kind, int finger, engine::Vec2 p) {
        scene().input.push({kind, finger, p, {}});
        frames(1);
    }
    // The flash over the draw-area panel, as it is seen now.
    engine::Color panel_flash() const {
        return engine::effective_color(
            *panel_obj("DrawAreaFlash")->get_component<engine::UiImage>());
    }

    PatterDrawerNew* drawer = nullptr;
    PatternsSpawner* spawner = nullptr;
};

// ---------------------------------------------------------------- following the finger

TEST_F(TracingScene, LongTravelsTakeFreeDotsOnTheWayAndRefuseTakenOnes) {
    struct Case {
        std::vector<int> stroke;  // first the dot pressed, then the dots slid into
        std::string made;
        int pops;  // only dots the finger took itself sound
    };
    const Case cases[] = {
        {{0, 2}, "012", 2},          {{0, 2, 8}, "01258", 3}, {{1, 0, 2}, "10", 2},
        {{1, 0, 2, 4}, "104", 3},    {{0, 5}, "05", 2},       {{4, 8}, "48", 2},
        {{0, 8}, "048", 2},          {{6, 2}, "642", 2},      {{0, 2, 5, 8}, "01258", 4},
        {{3, 5, 8, 6}, "345876", 4},
    };
    build({"0148"});
    seconds(0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.made);
        const int plays_before = pop().play_count();
        down(c.stroke[0]);
        for (std::size_t i = 1; i < c.stroke.size(); ++i)
            move(c.stroke[i]);
        EXPECT_EQ(drawer->made_pattern, c.made);
        ASSERT_EQ(drawer->clicked_dots_pos.size(), c.made.size());
        ASSERT_EQ(drawer->Clicked_Dots.size(), c.made.size());
        EXPECT_EQ(drawer->_pos, static_cast<int>(c.made.size()));
        for (std::size_t i = 0; i < c.made.size(); ++i) {
            const int k = c.made[i] - '0';
            EXPECT_EQ(drawer->clicked_dots_pos[i], k);
            EXPECT_EQ(drawer->Clicked_Dots[i].get(), dot(k));
            EXPECT_TRUE(same(dot_colour(k), i == 0 ? kBlue : kRed)) << "dot " << k;
        }
        EXPECT_EQ(pop().play_count() - plays_before, c.pops);
        EXPECT_NEAR(pop().pitch(), 1.0f + 0.1f * static_cast<float>(c.pops), 1e-4f);
        EXPECT_EQ(drawer->trail_points().size(), c.made.size());
        // Lift, then wait for the judged trace to clear and the panel to come back.
        up();
        EXPECT_NEAR(pop().pitch(), 1.0f, 1e-4f);
        next_turn();
        ASSERT_TRUE(drawer->object().active_self());
        ASSERT_TRUE(drawer->can_swipe_now);
    }
}

TEST_F(TracingScene, SlidingBackTakesBackDownToTheFirstDot) {
    build({"0148"});
    seconds(0.5f);
    down(0);
    move(1);
    move(2);
    ASSERT_EQ(drawer->made_pattern, "012");
    ASSERT_NEAR(pop().pitch(), 1.3f, 1e-4f);

    move(1);  // back into the dot before the last: dot 2 is taken back
    EXPECT_EQ(drawer->made_pattern, "01");
    EXPECT_EQ(drawer->_pos, 2);
    EXPECT_TRUE(same(dot_colour(2), kIdle));
    EXPECT_TRUE(same(dot_colour(1), kRed));
    EXPECT_NEAR(pop().pitch(), 1.2f, 1e-4f);  // sounds where dot 2 sounded
    EXPECT_EQ(drawer->trail_points().size(), 2u);
    EXPECT_EQ(drawer->last_dot(), "Dot_2");

    move(0);  // down to the first dot: both trails start over from it
    EXPECT_EQ(drawer->made_pattern, "0");
    EXPECT_TRUE(same(dot_colour(0), kBlue));
    EXPECT_TRUE(same(dot_colour(1), kIdle));
    EXPECT_NEAR(pop().pitch(), 1.1f, 1e-4f);
    ASSERT_NE(drawer->current_trail(), nullptr);
    EXPECT_TRUE(drawer->current_trail()->points.empty());
    ASSERT_NE(drawer->cursor_trail(), nullptr);
    ASSERT_EQ(drawer->cursor_trail_points().size(), 2u);
    const engine::Vec3 first = dot(0)->transform().position();
    const engine::Vec3 start =
        drawer->transform().world_matrix().transform_point(drawer->cursor_trail_points()[0]);
    EXPECT_NEAR(start.x, first.x, 1e-5f);
    EXPECT_NEAR(start.y, first.y, 1e-5f);
    EXPECT_EQ(log_.count("Remove me"), 2);

    // The cursor trail follows the finger on the canvas plane.
    move_to({700, 1500});
    move_to({700, 1500});
    ASSERT_GE(drawer->cursor_trail()->points.size(), 2u);
    const engine::Vec3 tip = drawer->cursor_trail()->world_points().back();
    auto* canvas = scene().find("Main Camera/Canvas")->get_component<engine::Canvas>();
    const engine::Vec2 local = canvas->screen_to_canvas_local({700, 1500});
    const engine::Vec3 expected =
        canvas->object().transform().transform_point({local.x, local.y, 0});
    EXPECT_NEAR(tip.x, expected.x, 1e-3f);
    EXPECT_NEAR(tip.y, expected.y, 1e-3f);

    // Taking on again, then sliding into an older dot of the trace, changes nothing.
    move(1);
    move(2);
    move(5);
    move(0);
    EXPECT_EQ(drawer->made_pattern, "0125");
    EXPECT_EQ(log_.count("Remove me"), 2);
}

TEST_F(TracingScene, HintShowsTheNextDotOrTheWayBack) {
    build({"0148"});
    seconds(0.5f);
    auto enlarged = [&] {
        std::vector<int> out;
        for (int i = 0; i < 9; ++i)
            if (hint_size(i) > 100) out.push_back(i);
        return out;
    };
    EXPECT_EQ(enlarged(), std::vector<int>{0});
    down(2);  // not the code's first dot: the hint stays
    EXPECT_EQ(enlarged(), std::vector<int>{0});
    up();
    EXPECT_TRUE(drawer->made_pattern.empty());  // one dot: dropped, no judgement
    EXPECT_EQ(log_.count("Bad Pattern"), 0);
    EXPECT_TRUE(drawer->can_swipe_now);

    down(0);
    EXPECT_EQ(enlarged(), std::vector<int>{1});
    move(3);  // wrong: hint the way back
    EXPECT_EQ(enlarged(), std::vector<int>{0});
    move(0);  // taken back: on the code again
    EXPECT_EQ(enlarged(), std::vector<int>{1});
    move(1);
    move(4);
    EXPECT_EQ(enlarged(), std::vector<int>{8});
    move(8);
    EXPECT_TRUE(enlarged().empty());
    EXPECT_TRUE(log_.contains("pos :4"));
}

// ---------------------------------------------------------------- judging a turn

TEST_F(TracingScene, JudgedTraceShowsItsLookAndClosesTheGateForAMoment) {
    build({"012", "345"});
    seconds(0.5f);
    trace("012");
    EXPECT_TRUE(log_.contains("Good Pattern"));
    EXPECT_FALSE(drawer->can_swipe_now);
    EXPECT_TRUE(same(dot_colour(0), Color{1, 1, 1, 1}));
    EXPECT_TRUE(same(dot_colour(1), Color{1, 1, 1, 100.0f / 255.0f}));
    EXPECT_TRUE(same(dot_colour(8), Color{1, 1, 1, 50.0f / 255.0f}));
    ASSERT_NE(drawer->current_trail(), nullptr);
    EXPECT_TRUE(same(drawer->current_trail()->end_color, Color{1, 1, 1, 1}));
    down(3);  // the gate is closed
    EXPECT_EQ(drawer->made_pattern, "012");
    up();
    seconds(0.4f);
    EXPECT_TRUE(drawer->can_swipe_now);
    EXPECT_TRUE(same(dot_colour(0), kIdle));
    EXPECT_EQ(drawer->current_trail(), nullptr);
    EXPECT_EQ(drawer->currentpattern, "345");
    EXPECT_EQ(hint_size(3), 230);  // the new code's first dot
    EXPECT_GE(haptics().count(core::HapticKind::Success), 1);
}

// A front end's own motor feels what the world's record holds, and the pause screen's switch
// reaches it; put back, the world's silent device keeps the switch.
TEST_F(TracingScene, AFrontEndsHapticDeviceFeelsTracesAndHonoursTheSwitch) {
    struct Motor : core::Haptics {
        std::vector<core::HapticKind> felt;
        void buzz(core::HapticKind kind) override { felt.push_back(kind); }
    } motor;
    build({"012"});
    world_->use_haptics(&motor);
    EXPECT_EQ(&haptics(), &motor);
    seconds(0.8f);
    trace("346");
    EXPECT_EQ(std::count(motor.felt.begin(), motor.felt.end(), core::HapticKind::Failure), 1);
    EXPECT_EQ(motor.count(core::HapticKind::Failure), 1);

    scene().find_component<PauseMenu>()->set_vibration(false);
    const std::size_t felt = motor.felt.size();
    next_turn();
    trace("346");
    EXPECT_EQ(motor.felt.size(), felt) << "switched off";
    EXPECT_EQ(motor.count(core::HapticKind::Failure), 2) << "still recorded";

    world_->use_haptics(nullptr);
    EXPECT_NE(&haptics(), &motor);
    EXPECT_FALSE(haptics().enabled());
}

TEST_F(TracingScene, TurnOfThreeWithTheSecondWrongStartsAgainFromTheFirst) {
    build({"012", "345", "678"});
    seconds(0.8f);
    trace("012");
    EXPECT_TRUE(grid(1)->DonePanel->active_self());
    EXPECT_TRUE(panel_obj("Timer")->active_self());  // the second code is timed
    seconds(0.4f);
    trace("346");
    EXPECT_TRUE(log_.contains("Bad Pattern"));
    EXPECT_EQ(drawer->patterns_done, 0);
    EXPECT_EQ(drawer->currentpattern, "012");
    EXPECT_FALSE(panel_obj("Timer")->active_self());
    frames(2);
    EXPECT_EQ(grid_anim(2)->current_state(), "error");
    EXPECT_GE(haptics().count(core::HapticKind::Failure), 1);
    EXPECT_TRUE(PatterDrawerNew::attack_name.empty());  // no attack for the hero

    // The panel is put away, and the practice brings the same turn back.
    seconds(0.45f);
    EXPECT_FALSE(drawer->object().active_self());
    EXPECT_TRUE(panel_obj("DrawAreaDisabled_Dummy")->active_self());
    EXPECT_FALSE(grid(1)->DonePanel->active_self());  // reset by the error
    seconds(1.1f);
    ASSERT_TRUE(drawer->object().active_self());
    EXPECT_FALSE(panel_obj("DrawAreaDisabled_Dummy")->active_self());
    EXPECT_TRUE(drawer->can_swipe_now);
    EXPECT_TRUE(drawer->made_pattern.empty());
    EXPECT_EQ(spawner->_pattern, (std::vector<std::string>{"012", "345", "678"}));

    // This time all three: one reward, the ordinary rotation stepped and stored.
    seconds(0.8f);
    trace("012");
    seconds(0.4f);
    trace("345");
    seconds(0.4f);
    trace("678");
    EXPECT_EQ(log_.count("Good Pattern"), 4);
    EXPECT_EQ(drawer->patterns_done, 0);
    // Won while the third code was timed: the prompt still folds away.
    seconds(0.3f);
    EXPECT_FALSE(grid(3)->object().active_self());
    EXPECT_FALSE(grid(3)->DonePanel->active_self());
    EXPECT_EQ(PatterDrawerNew::attack_name, "qvd_Attack_4Combo_3");
    EXPECT_TRUE(log_.contains("Reward: no enemy, ordinary attack"));
    engine::Preferences stored(dir_);
    stored.load();
    EXPECT_EQ(stored.get_int("at2", -1), 1);
    EXPECT_FALSE(panel_obj("Timer")->active_self());
}

TEST_F(TracingScene, OrdinaryRotationWalksAndWrapsAcrossTurns) {
    store_before_build("at2", 3);  // carried over from an earlier run
    build({"0148"});
    const char* expected[] = {"Attack_5Combo_No3 0", "qvd_Attack_3Combo_ALL",
                              "qvd_Attack_4Combo_3"};
    const int stored[] = {4, 0, 1};
    for (int i = 0; i < 3; ++i) {
        seconds(0.5f);
        const std::uint64_t syncs = prefs().syncs();
        trace("0148");
        EXPECT_EQ(PatterDrawerNew::attack_name, expected[i]);
        EXPECT_EQ(prefs().get_int("at2", -1), stored[i]);
        // Written at once, but a turn's counters do not wait for the disk.
        engine::Preferences on_disk(dir_);
        on_disk.load();
        EXPECT_EQ(on_disk.get_int("at2", -1), stored[i]);
        EXPECT_EQ(prefs().syncs(), syncs);
        // A turn of one untimed code hides its grid once done.
        seconds(0.3f);
        EXPECT_FALSE(grid(1)->object().active_self());
        next_turn();
        ASSERT_TRUE(grid(1)->object().active_self());
    }
}

TEST(AttackChoice, HealthBossAndRageChooseTheCombo) {
    struct Case {
        tracing::AttackCounters before;
        bool boss, rage;
        std::optional<int> hp;
        const char* name;
        bool finishing;
        tracing::AttackCounters after;
    };
    const Case cases[] = {
        {{0, 0, 0}, false, false, 30, "Skill_A", true, {1, 0, 0}},
        {{0, 0, 0}, false, false, 31, "qvd_Attack_4Combo_3", false, {0, 1, 0}},
        {{0, 0, 0}, false, true, 45, "Skill_A", true, {1, 0, 0}},
        {{4, 0, 0}, false, false, 10, "Skill_C", true, {0, 0, 0}},
        {{0, 0, 2}, true, false, 40, "Attack_Rapid_Combo_ALL_Root", true, {0, 0, 2}},
        {{0, 0, 2}, true, false, 41, "Attack_4combo_ALL_Root", false, {0, 0, 3}},
        {{0, 0, 5}, true, false, 51, "Attack_5combo_C_ALL_Root", false, {0, 0, 0}},
        {{0, 4, 0}, false, false, std::nullopt, "qvd_Attack_3Combo_ALL", false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracing::AttackCounters k = c.before;
        auto choice = tracing::choose_attack(k, c.boss, c.rage, c.hp);
        ASSERT_TRUE(choice.name);
        EXPECT_EQ(*choice.name, c.name);
        EXPECT_EQ(choice.finishing, c.finishing);
        EXPECT_EQ(k.at, c.after.at);
        EXPECT_EQ(k.at2, c.after.at2);
        EXPECT_EQ(k.at3, c.after.at3);
    }
    tracing::AttackCounters edited{0, 9, 0};  // an edited store leaves the name alone
    EXPECT_FALSE(tracing::choose_attack(edited, false, false, std::nullopt).name);
}

// ---------------------------------------------------------------- the prompt and countdown

TEST_F(TracingScene, CountdownRunningOutWhileTheFingerIsDownFailsTheTurn) {
    build({"01", "345"});
    seconds(0.8f);
    trace("01");
    ASSERT_TRUE(panel_obj("Timer")->active_self());
    seconds(0.5f);
    down(3);
    move(4);
    ASSERT_EQ(drawer->made_pattern, "34");
    auto* bar = panel_obj("Timer/Bar");
    EXPECT_LT(bar->transform().local_scale().x, 1.0f);
    EXPECT_GT(bar->transform().local_scale().x, 0.0f);
    seconds(2.7f);  // three seconds for a code of three dots
    EXPECT_TRUE(log_.contains("Bad Pattern"));
    EXPECT_EQ(bar->transform().local_scale().x, 0.0f);
    EXPECT_TRUE(drawer->made_pattern.empty());
    EXPECT_EQ(drawer->current_trail(), nullptr);
    EXPECT_EQ(drawer->cursor_trail(), nullptr);
    EXPECT_TRUE(drawer->can_swipe_now);
    EXPECT_FALSE(panel_obj("Timer")->active_self());
    EXPECT_EQ(drawer->currentpattern, "01");
    // The finger still down takes nothing, and its lift judges nothing.
    move(5);
    EXPECT_TRUE(drawer->made_pattern.empty());
    up();
    EXPECT_EQ(log_.count("Bad Pattern"), 1);
    EXPECT_EQ(grid_anim(2)->current_state(), "error");
    seconds(0.5f);
    EXPECT_FALSE(drawer->object().active_self());
    seconds(1.2f);
    ASSERT_TRUE(drawer->object().active_self());
    trace("01");  // the turn starts over
    EXPECT_EQ(log_.count("Good Pattern"), 2);
}

TEST_F(TracingScene, PanelPutAwayDuringAFreshTraceComesBackClean) {
    build({"01", "345"});
    seconds(0.8f);
    trace("01");
    seconds(3.1f);  // time-out: the gate opens at once while the panel waits to go
    ASSERT_TRUE(log_.contains("Bad Pattern"));
    down(6);
    move(7);
    ASSERT_EQ(drawer->made_pattern, "67");
    seconds(0.5f);  // put away with the trace under the finger
    ASSERT_FALSE(drawer->object().active_self());
    up();
    seconds(1.2f);
    ASSERT_TRUE(drawer->object().active_self());
    EXPECT_TRUE(drawer->made_pattern.empty());
    EXPECT_TRUE(drawer->can_swipe_now);
    EXPECT_EQ(drawer->current_trail(), nullptr);
    trace("01");
    EXPECT_EQ(log_.count("Good Pattern"), 2);
}

TEST_F(TracingScene, FastFirstTraceStillShowsEveryCodeOfTheTurn) {
    build({"01", "345", "678"});
    seconds(0.25f);  // grid 1 shown, grids 2 and 3 not yet
    EXPECT_EQ(grid_anim(1)->current_state(), "show_normal");
    trace("01");
    ASSERT_TRUE(panel_obj("Timer")->active_self());
    seconds(1.0f);
    // The countdown stopped the show, so no later "show_normal"; the codes are drawn anyway.
    EXPECT_NE(grid_anim(2)->current_state(), "show_normal");
    EXPECT_EQ(drawer->currentpattern, "345");
    for (int g : {2, 3}) {
        SCOPED_TRACE(g);
        DrawPattern* d = grid(g);
        ASSERT_NE(d->currentTrail.get(), nullptr);
        EXPECT_EQ(d->currentTrail->points.size(), 3u);
        EXPECT_TRUE(d->Arrow->active_self());
        EXPECT_GT(engine::effective_alpha(*d->dots[0]), 0.3f);
    }
    // Grid 2 is the one to trace now, grid 3 waits dimmed.
    EXPECT_TRUE(same(grid(2)->dots[3]->get_component<engine::UiImage>()->color, kBlue));
    EXPECT_FLOAT_EQ(grid(2)->canvasGroup->alpha(), 1.0f);
    EXPECT_FLOAT_EQ(grid(3)->canvasGroup->alpha(), 0.4f);
}

TEST_F(TracingScene, GridsFadeInFromUnseenWithoutAFlash) {
    build({"01", "345"});
    // Frame by frame until grid 2's show has begun: never seen at full before its fade.
    SceneObject* dot2 = grid(2)->dots[3].get();
    bool faded_in = false;
    for (int f = 0; f < 60 && !faded_in; ++f) {
        frames(1);
        const float a = engine::effective_alpha(*dot2);
        if (grid_anim(2)->current_state() == "show_normal") {
            EXPECT_LT(a, 0.5f) << "frame " << f;
            faded_in = true;
        } else {
            EXPECT_LT(a, 0.01f) << "frame " << f;
        }
    }
    EXPECT_TRUE(faded_in);
    seconds(0.5f);
    EXPECT_NEAR(engine::effective_alpha(*dot2), 0.4f, 1e-4f);  // the waiting look
}

TEST_F(TracingScene, PromptDrawsTheCodesWithTheirArrows) {
    build({"0124", "345"});
    seconds(0.3f);
    DrawPattern* g1 = grid(1);
    ASSERT_NE(g1->currentTrail.get(), nullptr);
    EXPECT_FALSE(g1->Arrow->active_self());  // still growing
    seconds(0.4f);
    EXPECT_TRUE(g1->Arrow->active_self());
    const std::vector<engine::Vec3> line = g1->currentTrail->world_points();
    ASSERT_EQ(line.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const engine::Vec3 d = g1->dots[std::string("0124")[i] - '0']->transform().position();
        EXPECT_NEAR(line[i].x, d.x, 1e-5f);
        EXPECT_NEAR(line[i].y, d.y, 1e-5f);
    }
    // On the centre dot, pointing from the row's third dot down-left to the centre.
    auto* arrow = g1->Arrow->get_component<engine::UiRect>();
    auto* centre = g1->dots[4]->get_component<engine::UiRect>();
    EXPECT_NEAR(arrow->anchored_position().x, centre->anchored_position().x, 1e-3f);
    EXPECT_NEAR(arrow->anchored_position().y, centre->anchored_position().y, 1e-3f);
    const engine::Vec3 dir = g1->Arrow->transform().right();
    EXPECT_NEAR(dir.x, -std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(dir.y, -std::sqrt(0.5f), 1e-3f);
    EXPECT_TRUE(same(g1->dots[0]->get_component<engine::UiImage>()->color, kBlue));
    EXPECT_FLOAT_EQ(g1->canvasGroup->alpha(), 1.0f);
    // The start is marked by a ring as well as by its blue.
    ASSERT_TRUE(g1->StartMark && g1->StartMark->active_self());
    auto* start = g1->StartMark->get_component<engine::UiRect>();
    auto* first = g1->dots[0]->get_component<engine::UiRect>();
    EXPECT_NEAR(start->anchored_position().x, first->anchored_position().x, 1e-3f);
    EXPECT_NEAR(start->anchored_position().y, first->anchored_position().y, 1e-3f);
    EXPECT_EQ(g1->StartMark->get_component<engine::UiImage>()->sprite, "ring");
    // Grid 2 waits in the dimmed look, its line whole at once.
    DrawPattern* g2 = grid(2);
    ASSERT_NE(g2->currentTrail.get(), nullptr);
    EXPECT_EQ(g2->currentTrail->points.size(), 3u);
    EXPECT_TRUE(g2->Arrow->active_self());
    EXPECT_FLOAT_EQ(g2->canvasGroup->alpha(), 0.4f);
    EXPECT_EQ(panel_obj("PatternPanel")->get_component<engine::UiRect>()->rect_size().x, 400.0f);
    // The next turn's first grid clears its old lines.
    trace("0124");
    seconds(0.4f);
    trace("345");
    seconds(2.5f);
    EXPECT_EQ(grid(1)->parent->transform().child_count(), 1u);
}

TEST_F(TracingScene, BadTurnListsShowNothing) {
    struct Case {
        std::vector<std::string> codes;
        int errors;
    };
    const Case cases[] = {
        {{"01", "12", "23", "34"}, 1},  // four codes
        {{"0129"}, 1},                  // 9 names no dot: none left
        {{"5"}, 1},                     // too short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes[0]);
        engine::LogCapture errors;
        build(c.codes);
        seconds(0.5f);
        EXPECT_TRUE(in_game()->active_self());
        EXPECT_FALSE(scene().find("Main Camera/Canvas/MainMenu")->active_self());
        EXPECT_FALSE(panel_obj("PatternPanel")->active_self());
        EXPECT_TRUE(drawer->currentpattern.empty());
        int reported = 0;
        for (const std::string& line : errors.lines)
            if (line.find("practice") != std::string::npos) ++reported;
        EXPECT_EQ(reported, c.errors);
        trace("01");  // nothing to judge against: wrong, and no crash
    }
    // A bad code is left out, the others make the turn.
    build({"0129", "345"});
    seconds(0.5f);
    EXPECT_EQ(spawner->_pattern, std::vector<std::string>{"345"});
    EXPECT_EQ(drawer->currentpattern, "345");
}

TEST_F(TracingScene, TutorialHintHidesWhileTracingAndReturnsAfterADroppedDot) {
    TutoManager::tuto = "tuto2";
    build({"0148"});
    seconds(0.5f);
    SceneObject* hint = panel_obj("Tuto_2");
    EXPECT_TRUE(hint->active_self());
    EXPECT_FALSE(panel_obj("Tuto_1")->active_self());
    down(0);
    EXPECT_FALSE(hint->active_self());
    up();
    EXPECT_TRUE(hint->active_self());
    trace("0148");
    EXPECT_EQ(TutoManager::tuto, "tuto3");  // a won turn moves the tutorial on
}

TEST_F(TracingScene, MissingDrawAreaReferenceIsReportedOnce) {
    build({"0148"});
    seconds(0.5f);
    drawer->drawArea.reset();
    engine::LogCapture errors;
    for (int i = 0; i < 2; ++i) {
        trace("012");
        seconds(1.0f);
    }
    int reported = 0;
    for (const std::string& line : errors.lines)
        if (line.find("drawArea") != std::string::npos) ++reported;
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(log_.count("Bad Pattern"), 2);
    EXPECT_TRUE(drawer->can_swipe_now);
}

// ---------------------------------------------------------------- first play

TEST_F(TracingScene, OnlyThePrimaryPointerTraces) {
    using K = engine::InputEvent::Kind;
    build({"0148"});
    seconds(0.5f);
    // A second finger alone on the dots starts nothing.
    touch(K::TouchDown, 1, dot_screen(3));
    touch(K::TouchMove, 1, dot_screen(4));
    touch(K::TouchUp, 1, dot_screen(4));
    EXPECT_TRUE(drawer->made_pattern.empty());
    // A thumb sliding over the panel while the primary finger traces adds nothing.
    down(0);
    touch(K::TouchDown, 1, dot_screen(6));
    touch(K::TouchMove, 1, dot_screen(7));
    touch(K::TouchMove, 1, dot_screen(4));
    EXPECT_EQ(drawer->made_pattern, "0");
    move(1);
    move(4);
    move(8);
    up();
    EXPECT_TRUE(log_.contains("Good Pattern"));
}

TEST_F(TracingScene, APressThatMovesOnInItsOwnFrameKeepsItsFirstDot) {
    build({"0148"});
    seconds(0.5f);
    // A fast finger: down on the first dot and already on its way within one frame.
    scene().input.pointer_down_at(dot_screen(0));
    scene().input.pointer_move_to((dot_screen(0) + dot_screen(1)) * 0.5f);
    frames(1);
    EXPECT_EQ(drawer->made_pattern, "0");
    move(1);
    move(4);
    move(8);
    up();
    EXPECT_TRUE(log_.contains("Good Pattern"));
}

TEST_F(TracingScene, CursorLineEndsUnderTheFinger) {
    build({"0148"});
    seconds(0.5f);
    down(0);
    move(1);
    const engine::Camera& cam = *scene().find("Main Camera")->get_component<engine::Camera>();
    // Near the last dot and far from it, above and below: the line's end is drawn under the
    // finger (the line shows the finger of the frame before, so hold still for a frame).
    for (engine::Vec2 finger : {engine::Vec2{620, 1230}, engine::Vec2{980, 1880},
                                engine::Vec2{90, 1100}, engine::Vec2{300, 1700}}) {
        SCOPED_TRACE(testing::Message() << finger.x << "," << finger.y);
        move_to(finger);
        frames(1);
        ASSERT_NE(drawer->cursor_trail(), nullptr);
        const engine::Vec3 end = drawer->cursor_trail()->world_points().back();
        const engine::Vec3 vp = cam.world_to_viewport(end);
        EXPECT_NEAR(vp.x * 1080, finger.x, 1.0f);
        EXPECT_NEAR((1 - vp.y) * 1920, finger.y, 1.0f);
    }
}

TEST_F(TracingScene, PausingMidTraceDropsTheStrokeUnjudged) {
    build({"0148"});
    seconds(0.5f);
    down(0);
    move(1);
    ASSERT_EQ(drawer->made_pattern, "01");
    PauseMenu* pause = scene().find_component<PauseMenu>();
    ASSERT_NE(pause, nullptr);
    pause->pause();  // the pause panel comes up under the finger
    frames(1);
    EXPECT_TRUE(drawer->made_pattern.empty());
    EXPECT_EQ(drawer->current_trail(), nullptr);
    EXPECT_EQ(drawer->cursor_trail(), nullptr);
    up();  // lifted while paused: the game never sees it
    pause->resume();
    frames(1);
    EXPECT_FALSE(log_.contains("Good Pattern"));
    EXPECT_FALSE(log_.contains("Bad Pattern"));
    // After resuming, a press starts a fresh stroke.
    trace("0148");
    EXPECT_EQ(log_.count("Good Pattern"), 1);
}

TEST_F(TracingScene, RightAndWrongLookAndSoundApart) {
    build({"01", "345", "678"});
    seconds(0.8f);
    engine::AudioSource& correct = *AudioManager::Instance->CorrectSFX;
    const int correct_before = correct.play_count();
    trace("01");
    frames(5);
    const engine::Color right = panel_flash();
    EXPECT_EQ(correct.play_count(), correct_before + 1);  // the praise sounds
    SceneObject* flash1 = panel_obj("PatternPanel/Grid_1_Flash");
    EXPECT_GT(engine::effective_alpha(*flash1), 0.5f);
    seconds(0.5f);
    trace("012");  // wrong for 345
    frames(5);
    const engine::Color wrong = panel_flash();
    EXPECT_GT(right.g, right.r + 0.3f);  // the panel flashes green
    EXPECT_GT(wrong.r, wrong.g + 0.3f);  // and red
    EXPECT_GT(right.a, 0.3f);
    EXPECT_GT(wrong.a, 0.3f);
    // The wrong grid shakes; the right one popped in place.
    SceneObject* flash2 = panel_obj("PatternPanel/Grid_2_Flash");
    EXPECT_GT(engine::effective_alpha(*flash2), 0.5f);
    EXPECT_NE(flash2->transform().local_position().x,
              panel_obj("PatternPanel/Grid_2")->transform().local_position().x);
}

TEST_F(TracingScene, AWonTurnWhoseLastCodeWasTimedFoldsThePromptAway) {
    // Stopping the countdown of the last code must not cut short the prompt's own fold: after
    // a kill nothing draws the prompt again, and a stale code would stand over the run.
    build({"01", "345"});
    seconds(0.8f);
    trace("01");
    seconds(0.5f);
    trace("345");
    seconds(0.5f);  // the fold's pause, well before the practice answers
    EXPECT_FALSE(panel_obj("PatternPanel/Grid_1")->active_self());
    EXPECT_FALSE(panel_obj("PatternPanel/Grid_2")->active_self());
}

TEST_F(TracingScene, LastCodeShowsItsDoneMarkAndATimeOutIsCalled) {
    build({"01", "345"});
    seconds(0.8f);
    trace("01");
    seconds(0.5f);
    trace("345");  // the turn is won: the prompt resets at once
    frames(5);
    EXPECT_EQ(grid_anim(2)->current_state(), "correct");
    EXPECT_GT(engine::effective_alpha(*panel_obj("PatternPanel/Grid_2_Flash")), 0.5f);
    next_turn();
    seconds(0.5f);
    trace("01");
    EXPECT_FALSE(panel_obj("TimesUp")->active_self());
    seconds(3.2f);  // the countdown for "345" runs out
    ASSERT_TRUE(log_.contains("Bad Pattern"));
    EXPECT_TRUE(panel_obj("TimesUp")->active_self());
    seconds(1.5f);
    EXPECT_FALSE(panel_obj("TimesUp")->active_self());
}

TEST_F(TracingScene, PraiseClimbsItsLadderForFastCodesAndStartsAgainWhenUntimed) {
    build({"01", "12", "23"});
    seconds(0.8f);
    engine::AudioSource& correct = *AudioManager::Instance->CorrectSFX;
    auto* text = panel_obj("Comment")->get_component<engine::UiText>();
    const float expected[] = {1.0f, 1.1f, 1.2f};  // untimed: good; then fast: perfect
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        trace(std::string("0123").substr(static_cast<std::size_t>(i), 2));
        EXPECT_NEAR(correct.pitch(), expected[i], 1e-4f);
        EXPECT_FALSE(text->text.empty());
        seconds(0.45f);
    }
    EXPECT_EQ(text->gradient_preset, "perfect");
    next_turn();
    seconds(0.5f);
    trace("01");  // a new turn's first code is untimed again
    EXPECT_NEAR(correct.pitch(), 1.0f, 1e-4f);
    EXPECT_EQ(text->gradient_preset, "good");
}

TEST_F(TracingScene, DamageFiguresRiseBesideTheFighterAndGoAfterASecond) {
    build({"0148"});
    seconds(0.5f);
    SceneObject* cpw = panel_obj("CPW");
    const std::size_t before = cpw->transform().child_count();
    drawer->Show_Damage(10);
    drawer->Show_Damage_death(30);
    frames(1);
    ASSERT_EQ(cpw->transform().child_count(), before + 2);
    SceneObject& hit = cpw->transform().child(before).object();
    EXPECT_EQ(hit.get_component<engine::UiText>()->text, "-10");
    EXPECT_EQ(cpw->transform().child(before + 1).object().get_component<engine::UiText>()->text,
              "-30");
    const auto* anim = hit.get_component<engine::AnimationController>();
    EXPECT_TRUE(anim->current_state() == "left" || anim->current_state() == "right");
    const float y0 = hit.transform().local_position().y;
    seconds(0.5f);
    EXPECT_GT(hit.transform().local_position().y, y0) << "it rises";
    seconds(0.6f);
    EXPECT_EQ(cpw->transform().child_count(), before);
}

}  // namespace

namespace {

// A grid drawn again before its reset (a fast trace draws the grids its show has not reached)
// keeps one line: the drawing owns its line and replaces it, so the reset finds every line.
TEST_F(TracingScene, AGridDrawnTwiceKeepsOneLineAndTheResetTakesIt) {
    build({"01", "345", "678"});
    auto lines = [&](int g) {
        return panel_obj("PatternPanel/Grid_" + std::to_string(g) + "/Lines")
            ->transform()
            .child_count();
    };
    seconds(1.0f);
    for (int round = 0; round < 3; ++round) {
        for (int g = 1; g <= 3; ++g)
            grid(g)->Draw();
        frames(1);
        for (int g = 1; g <= 3; ++g)
            EXPECT_EQ(lines(g), 1u) << "grid " << g << ", round " << round;
        trace("12");  // wrong: the prompt resets its grids
        seconds(0.6f);
        for (int g = 1; g <= 3; ++g)
            EXPECT_EQ(lines(g), 0u) << "grid " << g << " after the reset, round " << round;
        next_turn();
    }
}

}  // namespace

namespace {

// A turn failed before its show reached the last grid: the reset ends the show, so no grid is
// drawn after it and left on the panel.
TEST_F(TracingScene, AFailedTurnsResetEndsItsShow) {
    build({"01", "345", "678"});
    seconds(1.5f);
    spawner->ShowPatternAgain();
    frames(2);
    trace("12");  // wrong, before grids 2 and 3 are shown
    seconds(0.75f);
    for (int g = 1; g <= 3; ++g)
        EXPECT_EQ(panel_obj("PatternPanel/Grid_" + std::to_string(g) + "/Lines")
                      ->transform()
                      .child_count(),
                  0u)
            << "grid " << g;
}

}  // namespace

namespace {

// A turn shown again from the prompt's own list (no enemy) keeps its codes, and a shorter turn
// after a longer one leaves no code of the longer behind.
TEST_F(TracingScene, TurnShownAgainOrShorterKeepsExactlyItsCodes) {
    build({"012", "345", "678"});
    seconds(1.5f);
    struct Step {
        std::vector<std::string> draw;  // empty: shown again from its own list
        std::vector<std::string> shown;
    };
    const Step steps[] = {
        {{}, {"012", "345", "678"}},      {{"48"}, {"48"}},     {{}, {"48"}},
        {{"0125", "36"}, {"0125", "36"}}, {{}, {"0125", "36"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.shown[0] + (s.draw.empty() ? " again" : ""));
        if (s.draw.empty())
            spawner->ShowPatternAgain();
        else
            spawner->DrawThis(s.draw);
        frames(2);
        EXPECT_EQ(spawner->_pattern, s.shown);
        EXPECT_EQ(drawer->currentpattern, s.shown[0]);
        EXPECT_EQ(drawer->pattern_length, static_cast<int>(s.shown.size()));
        for (int g = 1; g <= 3; ++g) {
            const bool used = g <= static_cast<int>(s.shown.size());
            EXPECT_EQ(panel_obj("PatternPanel/Grid_" + std::to_string(g))->active_self(), used)
                << "grid " << g;
            if (used) {
                EXPECT_EQ(grid(g)->pattern, s.shown[g - 1]) << "grid " << g;
            }
        }
    }
}

}  // namespace
