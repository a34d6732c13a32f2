// The main menu's tracing exercise in a small menu of its own inside the game world: real dots
// under the pointer, the flow manager it starts, and what the player sees and hears.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/ui_build.hpp"
#include "core/analytics.hpp"
#include "core/haptics.hpp"
#include "core/pattern_code.hpp"
#include "engine/animation.hpp"
#include "engine/animation_def.hpp"
#include "engine/data.hpp"
#include "engine/templates.hpp"
#include "engine/ui.hpp"
#include "flow/MainManager.hpp"
#include "presentation/AudioManager.hpp"
#include "support/game_fixture.hpp"
#include "tracing/DrawPattern.hpp"
#include "tracing/PatternDrawerMainMenu.hpp"
#include "tracing/PatternSpawnerMainMenu.hpp"

namespace fs = std::filesystem;
using engine::SceneObject;

namespace {

// Triggers that nothing consumes, so a test can see which were fired.
engine::AnimationController& add_triggers(SceneObject& o, std::vector<std::string> names) {
    engine::ControllerBuilder b("test triggers");
    for (auto& n : names)
        b.trigger(n);
    // The controller has this one state and no transition, so a fired trigger stays set until a
    // test reads it with get_trigger().
    b.state("idle", 1, true);
    auto& c = o.add_component<engine::AnimationController>();
    c.set_definition(b.build());
    return c;
}

// Sets a hand-wired menu on top of the real game world and drives it with pointer events. A test
// calls build() before anything else. The raw pointers below are null until then, own nothing, and
// point into the current world's scene, so each further build() replaces them all.
class MenuScene : public support::GameFixture {
protected:
    // The two flags are static and outlive the world, so a value left behind would reach the next
    // test in this process. They are cleared after the base has destroyed the world, so that
    // anything set during its destruction is cleared too.
    void TearDown() override {
        GameFixture::TearDown();
        MainManager::bossfight = MainManager::gameover = false;
    }

    // Both numbers count from one, as the player sees them. They must be on disk before
    // build_world(), because the preferences are read while the world is built.
    void build(int chapter, int level) {
        store_before_build("Chapter", chapter);
        store_before_build("Level", level);
        build_world();
        levels_ = std::make_unique<engine::TemplateLibrary>(
            level_assets_, world_->level_components(), world_->templates());
        // The scene receives a plain pointer, so the library has to outlive the scene. It does:
        // the base TearDown() resets the world while the fixture, and levels_ with it, still
        // exists, and on a second build() the old world goes before levels_ is replaced.
        scene().set_service(levels_.get());
        {
            // The scope covers the whole wiring and closes before the first frame runs, so by then
            // every reference between the drawer, the spawner, the grid and the flow manager is
            // filled in.
            engine::Scene::BuildScope scope(scene());
            // Over the game's own canvases, so the presses land on this menu's dots.
            engine::Canvas& canvas = engine::Canvas::create(scene(), "MenuCanvas");
            canvas.sort_order = 100;
            SceneObject& panel = content::ui_stretched(canvas.object(), "MainMenu");
            menu = &panel;
            add_triggers(panel, {"hide"});
            in_game = &content::ui_stretched(canvas.object(), "InGame");
            // Starts hidden, so that a test can see the flow manager open it.
            in_game->set_active(false);
            tuto = &content::ui_stretched(panel, "Tuto");
            // Also starts hidden: when a test in the first level finds it showing, the code under
            // test has turned it on.
            tuto->set_active(false);
            backdrop = &add_triggers(content::ui_stretched(panel, "Backdrop"), {"good", "bad"});

            SceneObject& grid = content::ui_object(panel, "Grid", {540, 400}, {300, 300});
            pattern = &grid.add_component<DrawPattern>();
            done = &content::ui_object(grid, "Done", {150, 150}, {300, 300});
            done->set_active(false);
            pattern->DonePanel = done;
            grid_anim = &add_triggers(grid, {"show_normal", "idle", "correct", "error"});

            SceneObject& area =
                content::dot_grid(panel, "MenuDrawArea", {540, 1300}, 300, 150, 100, true);
            spawner = &area.add_component<PatternSpawnerMainMenu>();
            spawner->ui_Pattern1_grid = &grid;
            drawer = &area.add_component<PatternDrawerMainMenu>();
            // The pointer handlers below capture this handle instead of the raw drawer pointer,
            // and test it before each call.
            engine::Ref<PatternDrawerMainMenu> ref(*drawer);
            drawer->trailPrefab = engine::Template(
                "Trail", [](SceneObject& r) { r.add_component<engine::TrailLine>(); });
            // Both trails are made from the same template, which holds nothing but a TrailLine.
            drawer->trailPrefab2 = drawer->trailPrefab;
            drawer->drawArea = &add_triggers(area, {"good", "bad"});
            drawer->drawArea_bg = backdrop;
            drawer->TutoPanel = tuto;
            for (int i = 0; i < 9; ++i) {
                SceneObject& dot = *area.find(core::dot_name(i));
                drawer->Dots[i] = &dot;
                drawer->Dots_Child[i] = dot.find("Child")->get_component<engine::UiRect>();
                auto* img = dot.get_component<engine::UiImage>();
                // A press begins a stroke through Clicked_Dot_first, while entering a dot extends
                // it through Clicked_Dot. Both handlers ignore pointers other than 0, so a second
                // finger cannot add dots.
                img->on_pointer_down = [ref, i](const engine::PointerEvent& ev) {
                    if (ev.pointer_id == 0 && ref) ref->Clicked_Dot_first(i);
                };
                img->on_pointer_enter = [ref, i](const engine::PointerEvent& ev) {
                    if (ev.pointer_id == 0 && ref) ref->Clicked_Dot(i);
                };
            }

            // The manager sits on an object outside the menu panel, so it stays active when that
            // panel is switched off.
            SceneObject& hub = scene().create_object("FlowHub");
            flow = &hub.add_component<MainManager>();
            flow->MainMenu_Panel = menu;
            flow->InGame_Panel = in_game;
            flow->Tutopanel_Parent = tuto;
            drawer->mainManager = flow;
        }
        // These frames count towards the show's timing: a test that then waits 0.2 s looks after 2
        // + 12 = 14 frames.
        frames(2);
    }

    // The centre is in canvas units but is handed to the input as screen pixels. That works only
    // while the two agree, on the 1080 by 1920 screen the fixture sets.
    engine::Vec2 dot_screen(int i) const {
        return drawer->Dots[i]->get_component<engine::UiRect>()->rect_in_canvas().center();
    }
    void down(int i) {
        scene().input.pointer_down_at(dot_screen(i));
        frames(1);
    }
    // The code needs at least one character and only digits from 0 to 8, since the digits index
    // Dots unchecked. Every move gets a frame of its own, so each dot named is entered in turn.
    // The last frame handles the lift, so the verdict is in when this returns. For "08" that makes
    // three frames: press on 0, move to 8, lift.
    void trace(const std::string& code) {
        down(code[0] - '0');
        for (std::size_t i = 1; i < code.size(); ++i) {
            scene().input.pointer_move_to(dot_screen(code[i] - '0'));
            frames(1);
        }
        scene().input.pointer_up_at(scene().input.pointer_position());
        frames(1);
    }
    int starts_reported() const {
        int n = 0;
        for (const std::string& line : scene().service<core::Analytics>()->recent())
            if (line.find(R"("event":"start")") != std::string::npos) ++n;
        return n;
    }
    // A running total, so tests take a reading first and compare against it.
    int error_cues() const { return AudioManager::Instance->ErrorSFX->play_count(); }

    // Declared before levels_, which is built from it, so that it is destroyed after it.
    engine::Assets level_assets_{fs::path(TRACEBLADE_TEST_DATA) / "levels"};
    std::unique_ptr<engine::TemplateLibrary> levels_;
    PatternDrawerMainMenu* drawer = nullptr;
    PatternSpawnerMainMenu* spawner = nullptr;
    MainManager* flow = nullptr;
    DrawPattern* pattern = nullptr;
    engine::AnimationController* grid_anim = nullptr;
    engine::AnimationController* backdrop = nullptr;
    SceneObject *menu = nullptr, *in_game = nullptr, *tuto = nullptr, *done = nullptr;
};

// A failed load is recorded as a test failure but does not stop the caller, which carries on with
// an empty list. Check the size before indexing the result.
std::vector<std::string> content_patterns() {
    engine::Assets assets{fs::path(TRACEBLADE_TEST_CONTENT)};
    std::string error;
    auto codes = tracing::load_unlock_patterns(assets, error);
    EXPECT_TRUE(codes) << error;
    return codes.value_or(std::vector<std::string>{});
}

// ---------------------------------------------------------------- the level's pattern

TEST(UnlockPatterns, EachLevelHasItsEntryByShownNumber) {
    EXPECT_EQ(tracing::unlock_pattern_index(1, 1), 0u);
    // Ten levels to a chapter, both counted from one: (2 - 1) * 10 + (3 - 1) = 12. The last level
    // of chapter 3 gives 29, the end of the thirty.
    EXPECT_EQ(tracing::unlock_pattern_index(2, 3), 12u);
    EXPECT_EQ(tracing::unlock_pattern_index(3, 10), 29u);
    // Each side is checked on its own, because a plain sum would hide some bad input: chapter 1,
    // level 11 would come to 10, which belongs to chapter 2, level 1.
    for (auto [c, l] : {std::pair{0, 1}, {4, 1}, {1, 0}, {1, 11}, {-1, 5}})
        EXPECT_EQ(tracing::unlock_pattern_index(c, l), std::nullopt) << c << ":" << l;
}

TEST(UnlockPatterns, TheContentHoldsThirtyTraceableCodesAndABadFileIsOneLine) {
    const std::vector<std::string> codes = content_patterns();
    // Stops the test on a wrong count, as the broken lists below are made by replacing entries of
    // this one.
    ASSERT_EQ(codes.size(), tracing::kUnlockPatternCount);
    for (const std::string& code : codes)
        EXPECT_EQ(core::validate_code(code), std::nullopt) << code;

    struct Case {
        std::string json, names;
    };
    // Writes the valid list again with the entry at one position replaced by raw JSON. The caller
    // supplies any quotes itself, which is how a bare number can be put where a string belongs.
    auto list_with = [&](std::size_t at, const std::string& entry) {
        std::string s = R"({"unlock_patterns": [)";
        for (std::size_t i = 0; i < codes.size(); ++i)
            s += (i ? "," : "") + (i == at ? entry : "\"" + codes[i] + "\"");
        return s + "]}";
    };
    const fs::path dir =
        fs::temp_directory_path() / ("traceblade-unlock-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // In turn: too few codes, a digit that names no dot, a code that skips the dot lying between 0
    // and 2, a number instead of a string, a missing key, and JSON that breaks off. Positions in
    // the messages count from zero, so the entry replaced at 4 is reported as unlock_patterns[4].
    for (const Case& c : {Case{R"({"unlock_patterns": ["0145"]})", "expected a list of 30"},
                          Case{list_with(4, "\"0129\""), "unlock_patterns[4]"},
                          Case{list_with(7, "\"02\""), "unlock_patterns[7]"},
                          Case{list_with(2, "12"), "unlock_patterns[2]"},
                          Case{R"({"unlock": []})", "unlock_patterns"},
                          Case{R"({"unlock_patterns": [)", "game.json"}}) {
        SCOPED_TRACE(c.json.substr(0, 60));
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // the load, and opening it again drops the previous case's text.
        std::ofstream(dir / "game.json") << c.json;
        std::string error;
        EXPECT_EQ(tracing::load_unlock_patterns(engine::Assets(dir), error), std::nullopt);
        EXPECT_NE(error.find(c.names), std::string::npos) << error;
        EXPECT_NE(error.find("game.json"), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    fs::remove_all(dir);
}

TEST_F(MenuScene, TheStoredLevelPicksItsPatternAndHintsItsFirstDot) {
    const std::vector<std::string> codes = content_patterns();
    ASSERT_EQ(codes.size(), 30u);
    build(2, 3);
    EXPECT_EQ(drawer->currentpattern, codes[12]);
    EXPECT_EQ(pattern->pattern, codes[12]);
    const int first = codes[12][0] - '0';
    // Above 100 means enlarged: that is how the hint marks the dot to touch.
    EXPECT_GT(drawer->Dots_Child[first]->rect_size().x, 100.0f);
    // Not fired two frames after the build, but fired within the next 0.2 s: the prompt's show
    // begins after a short delay.
    EXPECT_FALSE(grid_anim->get_trigger("show_normal"));
    seconds(0.2f);
    EXPECT_TRUE(grid_anim->get_trigger("show_normal"));
}

// ---------------------------------------------------------------- tracing

TEST_F(MenuScene, ARightTraceStartsPlayOnceAndTheMenuMakesWayOnTime) {
    build(1, 1);
    const std::string code = drawer->currentpattern;
    ASSERT_EQ(code, content_patterns()[0]);
    EXPECT_TRUE(tuto->active_self());
    down(code[0] - '0');
    EXPECT_FALSE(tuto->active_self());  // a first dot puts the tutorial away
    // Lifting after a single dot gives no verdict, neither good nor bad; the stroke is dropped.
    scene().input.pointer_up_at(scene().input.pointer_position());
    frames(1);
    EXPECT_TRUE(tuto->active_self());  // and a lone dot in the first level brings it back
    EXPECT_FALSE(log_.contains("Good Pattern"));
    EXPECT_FALSE(log_.contains("Bad Pattern"));

    const int successes = haptics().count(core::HapticKind::Success);
    trace(code);
    EXPECT_EQ(starts_reported(), 1);
    EXPECT_TRUE(log_.contains("Good Pattern"));
    EXPECT_TRUE(log_.contains("Start Game!"));
    EXPECT_EQ(haptics().count(core::HapticKind::Success), successes + 1);
    EXPECT_TRUE(drawer->drawArea->get_trigger("good"));
    EXPECT_TRUE(backdrop->get_trigger("good"));
    EXPECT_TRUE(grid_anim->get_trigger("correct"));
    EXPECT_TRUE(done->active_self());
    EXPECT_FALSE(drawer->can_swipe_now);

    // The waits add up from the end of trace(): 15 frames, then 6, 42 and 6. They bracket two
    // moments: the game panel opens between 0.25 s and 0.35 s, and the menu is switched off
    // between 1.05 s and 1.15 s. A change to either delay must stay inside its bracket.
    seconds(0.25f);
    EXPECT_FALSE(in_game->active_self());
    seconds(0.1f);  // 0.35 s after the trace
    EXPECT_TRUE(in_game->active_self());
    EXPECT_TRUE(menu->get_component<engine::AnimationController>()->get_trigger("hide"));
    EXPECT_TRUE(menu->active_self());
    seconds(0.7f);  // 1.05 s
    EXPECT_FALSE(drawer->can_swipe_now) << "the menu's dots stay closed once play has started";
    EXPECT_TRUE(menu->active_self());
    seconds(0.1f);  // 1.15 s
    EXPECT_FALSE(menu->active_self());
    EXPECT_EQ(starts_reported(), 1);
}

TEST_F(MenuScene, TracingAgainWhileTheMenuMakesWayStartsNothingMore) {
    build(1, 2);
    const std::string code = drawer->currentpattern;
    const int start_sounds = AudioManager::Instance->StartSFX->play_count();
    trace(code);
    seconds(0.5f);  // the menu is fading
    ASSERT_TRUE(menu->active_self());
    // Read after the first trace, so that only pops from the second one would show.
    const int pops = AudioManager::Instance->PopSFX->play_count();
    trace(code);
    EXPECT_EQ(starts_reported(), 1);
    EXPECT_EQ(AudioManager::Instance->StartSFX->play_count(), start_sounds + 1);
    EXPECT_EQ(AudioManager::Instance->PopSFX->play_count(), pops) << "the dots still answer";
    // Long enough for the menu to go, and for a second start, had one been set off, to be
    // reported.
    seconds(1);
    EXPECT_FALSE(menu->active_self());
    EXPECT_EQ(starts_reported(), 1);
}

TEST_F(MenuScene, AWrongTraceShakesTheGridAndOnlyTheFirstLevelBringsTheTutorialBack) {
    struct Case {
        int level;
        bool tutorial_back;
    };
    // Each round builds a new world on the same data directory, so the stored level is overwritten
    // and the counters are read again after build().
    for (const Case& c : {Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        build(1, c.level);
        const int errors = error_cues();
        const int failures = haptics().count(core::HapticKind::Failure);
        // Straight across the grid: the centre is taken on the way, as on the fight's area.
        trace("08");
        EXPECT_EQ(drawer->clicked_dots_pos, (std::vector<int>{0, 4, 8}));
        // Guards the test itself: if the level's code were "048", this stroke would be right.
        EXPECT_NE(drawer->currentpattern, "048");
        EXPECT_TRUE(log_.contains("Bad Pattern"));
        EXPECT_TRUE(drawer->drawArea->get_trigger("bad"));
        EXPECT_TRUE(backdrop->get_trigger("bad"));
        EXPECT_TRUE(grid_anim->get_trigger("error"));
        EXPECT_EQ(error_cues(), errors + 1);
        EXPECT_EQ(haptics().count(core::HapticKind::Failure), failures + 1);
        EXPECT_EQ(tuto->active_self(), c.tutorial_back);
        EXPECT_EQ(starts_reported(), 0);
        EXPECT_FALSE(drawer->can_swipe_now);
        seconds(0.4f);
        // The gate opens again and the judged dots are cleared within 0.4 s, while the menu stays
        // up for another try.
        EXPECT_TRUE(drawer->can_swipe_now);
        EXPECT_TRUE(drawer->clicked_dots_pos.empty());
        EXPECT_TRUE(menu->active_self());
        // The capture belongs to the fixture and lives through both rounds; without this, the
        // first round's "Bad Pattern" would satisfy the second round's check.
        log_.lines.clear();
    }
}

}  // namespace

// ---------------------------------------------------------------- the game's own menu

class GameMenu : public support::GameFixture {
protected:
    void TearDown() override {
        GameFixture::TearDown();
        MainManager::bossfight = MainManager::gameover = false;
    }
    // A missing object is recorded as a failure and returned as null. The helpers below use the
    // result directly, so a wrong path ends in a null access right after the message.
    SceneObject* ui(const std::string& path) const {
        SceneObject* o = scene().find("Main Camera/Canvas/MainMenu/" + path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    engine::Vec2 dot_at(int i) const {
        return ui("MenuDrawArea/" + core::dot_name(i))
            ->get_component<engine::UiRect>()
            ->rect_in_canvas()
            .center();
    }
    // Unlike the trace() of MenuScene, this one runs no frame after the lift, so the caller must
    // step once before looking for a verdict.
    void trace(const std::string& code) {
        scene().input.pointer_down_at(dot_at(code[0] - '0'));
        frames(1);
        for (std::size_t i = 1; i < code.size(); ++i) {
            scene().input.pointer_move_to(dot_at(code[i] - '0'));
            frames(1);
        }
        scene().input.pointer_up_at(scene().input.pointer_position());
    }
    engine::Color ring(int i) const {
        return ui("MenuDrawArea/" + core::dot_name(i) + "/Child")
            ->get_component<engine::UiImage>()
            ->color;
    }
};

// A flash as the player sees it over the frames after a verdict: how red it gets and how far it
// strays from where it rests.
struct FlashSeen {
    // Pure red at half alpha scores 0.5, while white scores 0 at any alpha, so a pale flash does
    // not pass as red.
    float reddest = 0;  // red over the other channels, times its alpha
    float moved = 0;    // canvas pixels
};

TEST_F(GameMenu, AWrongTraceShakesTheCardAndThePanelRedAndSounds) {
    build_world();
    seconds(0.5f);  // the card has shown its code
    PatternDrawerMainMenu* drawer = ui("MenuDrawArea")->get_component<PatternDrawerMainMenu>();
    ASSERT_NE(drawer, nullptr);
    const std::string code = drawer->currentpattern;
    ASSERT_GE(code.size(), 2u);
    // A short step between neighbours that is not the code.
    const std::string wrong = code == "01" ? "12" : "01";
    const int errors = AudioManager::Instance->ErrorSFX->play_count();
    const struct {
        const char* name;
        std::string path;
    } flashes[] = {{"card", "UnlockCard/Flash"}, {"panel", "MenuDrawAreaFlash"}};
    std::vector<engine::Ref<SceneObject>> shown;
    std::vector<engine::Vec2> rest;
    for (const auto& f : flashes) {
        SceneObject* o = ui(f.path);
        ASSERT_NE(o, nullptr) << f.name << ": nothing over it shows a verdict";
        shown.emplace_back(*o);
        // The resting place is read before the stroke, so later offsets measure the shake alone.
        rest.push_back(o->get_component<engine::UiRect>()->rect_in_canvas().center());
        EXPECT_LT(engine::effective_color(*o->get_component<engine::UiImage>()).a, 0.01f)
            << f.name << ": seen at rest";
    }

    trace(wrong);
    frames(1);
    EXPECT_TRUE(log_.contains("Bad Pattern"));
    EXPECT_EQ(AudioManager::Instance->ErrorSFX->play_count(), errors + 1);
    std::vector<FlashSeen> seen(shown.size());
    // Samples 24 frames, or 0.4 s, and keeps the highest values, since the colour and the shake
    // need not peak in the same frame. Each pass looks before it steps, so the frame already run
    // after the lift counts too.
    for (int f = 0; f < 24; ++f) {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            ASSERT_TRUE(shown[i]);
            const engine::Color c =
                engine::effective_color(*shown[i]->get_component<engine::UiImage>());
            seen[i].reddest = std::max(seen[i].reddest, (c.r - std::max(c.g, c.b)) * c.a);
            const engine::Vec2 at =
                shown[i]->get_component<engine::UiRect>()->rect_in_canvas().center();
            // Only sideways movement is measured.
            seen[i].moved = std::max(seen[i].moved, std::abs(at.x - rest[i].x));
        }
        frames(1);
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(flashes[i].name);
        EXPECT_GT(seen[i].reddest, 0.3f) << "a red flash";
        EXPECT_GT(seen[i].moved, 5.0f) << "a shake";
    }
    // With the 24 sampled frames this is about 0.9 s after the verdict, when both flashes must
    // have faded out.
    seconds(0.5f);
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_LT(engine::effective_color(*shown[i]->get_component<engine::UiImage>()).a, 0.01f)
            << flashes[i].name << ": the flash is over";
}

TEST_F(GameMenu, TheHintedStartDotIsTheBlueDotTheHintNames) {
    build_world();
    frames(2);
    PatternDrawerMainMenu* drawer = ui("MenuDrawArea")->get_component<PatternDrawerMainMenu>();
    ASSERT_NE(drawer, nullptr);
    const std::string code = drawer->currentpattern;
    ASSERT_GE(code.size(), 2u);
    // Blue has to be strong and also lead both other channels by more than 0.3. Pure blue passes;
    // white, with all channels at 1, does not.
    auto blue = [](engine::Color c) { return c.b > 0.8f && c.b > c.r + 0.3f && c.b > c.g + 0.3f; };
    const int first = code[0] - '0', second = code[1] - '0';
    EXPECT_TRUE(blue(ring(first))) << "the start dot's ring";
    for (int i = 0; i < 9; ++i) {
        if (i != first) {
            EXPECT_FALSE(blue(ring(i))) << core::dot_name(i);
        }
    }
    // Once started, the hint points on to the next dot, which is no start dot.
    scene().input.pointer_down_at(dot_at(first));
    frames(1);
    // The pointer is still down on the first dot, so the second is hinted by its size alone and
    // keeps a colour that is not the start's blue.
    EXPECT_FALSE(blue(ring(second)));
    EXPECT_GT(drawer->Dots_Child[second]->rect_size().x, 100.0f);
}
