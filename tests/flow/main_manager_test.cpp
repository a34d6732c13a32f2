// The game-flow manager in a small hub of its own inside the game world: stored progress,
// the level it copies in, its panels on their times, the reports and the reload.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "combat/PlayerMovementNew.hpp"
#include "content/names.hpp"
#include "core/analytics.hpp"
#include "engine/data.hpp"
#include "engine/templates.hpp"
#include "engine/ui.hpp"
#include "flow/ChapterCursusManager.hpp"
#include "flow/MainManager.hpp"
#include "flow/ThemeManager.hpp"
#include "presentation/AudioManager.hpp"
#include "presentation/PauseMenu.hpp"
#include "support/game_fixture.hpp"

using engine::SceneObject;

namespace {

// Drives a MainManager on a hand-built hub, with plain objects standing for its panels, and
// compares panels, labels, preferences, log lines and reports with what each call should cause. A
// test calls build(), optionally with stored progress, which makes the world, registers the test
// levels and wires the hub before anything on it wakes. It then calls the manager directly and
// steps time with frames() or seconds(). The boss, game-over and replay values are static, so
// SetUp() and TearDown() set them around each test.
class FlowScene : public support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Left over from a fight in an earlier scene: the manager must clear them.
        MainManager::bossfight = MainManager::gameover = true;
    }
    void TearDown() override {
        GameFixture::TearDown();
        MainManager::bossfight = MainManager::gameover = false;
        MainManager::replay.reset();
    }

    // The world, the test levels as its level library, and the hub with its panels, built as
    // a scene would be: wired first, woken up together.
    void build(std::optional<std::pair<int, int>> stored = std::nullopt) {
        // Without a pair nothing is written, so the manager meets empty preferences as on a first
        // start.
        if (stored) {
            store_before_build("Chapter", stored->first);
            store_before_build("Level", stored->second);
        }
        // A practice world brings no flow manager of its own: the one under test is the only.
        content::SceneSettings practice;
        practice.practice_codes = {"01"};
        build_world(practice);
        // The scene receives a bare pointer to this library, so levels_ has to keep it alive while
        // the scene uses it. It is registered before the hub is built because the manager already
        // loads its level during build().
        levels_ = std::make_unique<engine::TemplateLibrary>(
            level_assets_, world_->level_components(), world_->templates());
        scene().set_service(levels_.get());
        hero = scene().find_with_tag("Player");
        movement = &hero->add_component<PlayerMovementNew>();
        {
            // Waking is held back until this scope closes, so every pointer the manager needs must
            // be set inside the block. Its start-up work is done when build() returns, which is
            // why tests can check labels without running a frame.
            engine::Scene::BuildScope scope(scene());
            SceneObject& hub = scene().create_object("FlowHub");
            // The active flag is the starting state the tests rely on: a panel that is expected to
            // appear has to begin hidden, or the check would prove nothing.
            auto panel = [&](const std::string& name, bool active) {
                SceneObject& o = scene().create_object(name, &hub);
                o.set_active(active);
                return &o;
            };
            theme = &hub.add_component<ThemeManager>();
            // One icon per chapter, in order, so chapter 2 shows the second, "snowflake".
            theme->chapters_icons = {"sun", "snowflake", "moon"};
            theme->ThisChapter = &panel("ThisChapter", true)->add_component<engine::UiImage>();
            cursus = &hub.add_component<ChapterCursusManager>();
            // Ten markers match the ten levels of a chapter.
            for (int level = 1; level <= 10; ++level)
                cursus->Elements.push_back(panel("Marker_" + std::to_string(level), true));
            menu = panel("Menu", true);
            in_game = panel("InGame", false);
            win_panel = panel("Win", false);
            confetti = panel("Confetti", false);
            win_next = panel("WinNext", false);
            dummy = panel("DrawAreaDummy", true);
            boss_panel = panel("BossFight", false);
            gameover_panel = panel("GameOver", false);
            retry = panel("Retry", false);
            tuto = panel("Tuto", false);
            notice = panel("LevelNotice", false);
            menu_label = &panel("MenuLevel", true)->add_component<engine::UiText>();
            game_label = &panel("GameLevel", true)->add_component<engine::UiText>();
            flow = &hub.add_component<MainManager>();
            flow->MainMenu_Panel = menu;
            flow->InGame_Panel = in_game;
            flow->Win_Panel = win_panel;
            flow->Confetti = confetti;
            flow->Win_next = win_next;
            flow->DrawArea_PanelDummy = dummy;
            flow->BossFight_Panel = boss_panel;
            flow->GameoverPanel = gameover_panel;
            flow->GO_retry = retry;
            flow->Tutopanel_Parent = tuto;
            flow->LevelError_Notice = notice;
            flow->MainMenu_level = menu_label;
            flow->InGame_level = game_label;
        }
    }

    // Returns a copy, so a list taken earlier does not change when more reports arrive.
    std::vector<std::string> reports() const {
        auto& r = scene().service<core::Analytics>()->recent();
        return {r.begin(), r.end()};
    }
    // The reports since `from`, without the service's own initialisation.
    std::vector<std::string> reports_since(std::size_t from) const {
        std::vector<std::string> all = reports();
        // The argument must be a reports().size() taken earlier in the same world; a larger value
        // would put the start past the end.
        return {all.begin() + static_cast<long>(from), all.end()};
    }
    // A missing key reads as 0, which is no valid chapter or level, so unset progress cannot pass
    // for 1:1.
    std::pair<int, int> stored() const {
        return {prefs().get_int("Chapter", 0), prefs().get_int("Level", 0)};
    }
    // Counts matching lines, not occurrences within a line.
    int errors_naming(const std::string& what) const {
        int n = 0;
        for (const std::string& line : log_.lines)
            if (line.find(what) != std::string::npos) ++n;
        return n;
    }

    // Declared before levels_, which is built on it: members are destroyed in reverse order, so
    // the library goes first.
    engine::Assets level_assets_{std::filesystem::path(TRACEBLADE_TEST_DATA) / "levels"};
    std::unique_ptr<engine::TemplateLibrary> levels_;
    MainManager* flow = nullptr;
    ThemeManager* theme = nullptr;
    ChapterCursusManager* cursus = nullptr;
    PlayerMovementNew* movement = nullptr;
    SceneObject* hero = nullptr;
    // These have no initial value and may be read only after build() has set them.
    SceneObject *menu, *in_game, *win_panel, *confetti, *win_next, *dummy, *boss_panel,
        *gameover_panel, *retry, *tuto, *notice;
    engine::UiText *menu_label, *game_label;
};

// ---------------------------------------------------------------- start-up

TEST_F(FlowScene, FirstStartStoresDefaultsLoadsTheFirstLevelAndShowsTheTutorial) {
    build();
    EXPECT_EQ(stored(), (std::pair{1, 1}));
    {
        // Written to disk, not only kept in memory.
        engine::Preferences on_disk(dir_);
        on_disk.load();
        EXPECT_EQ(on_disk.get_int("Level", 0), 1);
        EXPECT_EQ(on_disk.get_int("Chapter", 0), 1);
    }
    ASSERT_NE(flow->loaded_level(), nullptr);
    EXPECT_EQ(flow->loaded_level()->name(), "Level_1");
    // The level sits at the root of the scene, not under the hub that loaded it.
    EXPECT_EQ(flow->loaded_level()->transform().parent(), nullptr);
    EXPECT_EQ(menu_label->text, "LEVEL 1");
    EXPECT_EQ(game_label->text, "LEVEL 1");
    EXPECT_TRUE(tuto->active_self());
    EXPECT_FALSE(notice->active_self());
    EXPECT_EQ(theme->ThisChapter->sprite, "sun");
    EXPECT_EQ(cursus->marked_level(), 1);
    // The flags of an earlier scene are cleared before the first frame, the hero found.
    EXPECT_TRUE(MainManager::bossfight);
    // The flag was still set after build(), so it is the first frame, not the waking, that clears
    // it.
    frames(1);
    EXPECT_FALSE(MainManager::bossfight);
    EXPECT_FALSE(MainManager::gameover);
    EXPECT_EQ(flow->Player.get(), hero);
}

TEST_F(FlowScene, StoredChapterTwoLevelThreeLoadsItsLevelAndReportsItsStart) {
    build(std::pair{2, 3});
    frames(1);
    ASSERT_NE(flow->loaded_level(), nullptr);
    EXPECT_EQ(flow->loaded_level()->name(), "Level_3");
    // Shown numbers run on across chapters of ten levels: chapter 2, level 3 gives 10 + 3 = 13,
    // while the level object keeps its number within the chapter.
    EXPECT_EQ(menu_label->text, "LEVEL 13");
    EXPECT_EQ(game_label->text, "LEVEL 13");
    EXPECT_FALSE(tuto->active_self());
    EXPECT_EQ(theme->ThisChapter->sprite, "snowflake");
    EXPECT_EQ(cursus->marked_level(), 3);
    ASSERT_FALSE(reports().empty());
    // The initialisation line is still the last one after a frame, so loading a level reports no
    // start; that comes with TaptoPlay() below.
    EXPECT_EQ(reports().back(), R"({"event":"initialize","service":"progression"})");

    const std::size_t before = reports().size();
    flow->TaptoPlay();
    // The whole list is compared, so an extra report or a changed order fails too: first the
    // progression service, then the publisher.
    EXPECT_EQ(
        reports_since(before),
        (std::vector<std::string>{
            R"({"event":"start","progression":["Chapter: 2"," Level: 3","Level_Progress"],"service":"progression"})",
            R"({"event":"game_started","level":"Chapter: 2 Level: 3","service":"publisher"})"}));
}

TEST_F(FlowScene, ALevelThatCannotBeLoadedIsOneLineAndTheMenuStays) {
    struct Case {
        std::pair<int, int> stored;
        const char* why;
    };
    for (const Case& c : {Case{{3, 7}, "missing file"}, Case{{3, 9}, "file cut short"}}) {
        SCOPED_TRACE(c.why);
        log_.lines.clear();
        build(c.stored);
        EXPECT_EQ(errors_naming("could not be loaded"), 1);
        EXPECT_EQ(flow->loaded_level(), nullptr);
        EXPECT_TRUE(notice->active_self());
        EXPECT_TRUE(menu->active_self());
        // Two full chapters come before chapter 3, so 3:7 shows as 27 even though its level did
        // not load.
        EXPECT_EQ(menu_label->text, "LEVEL " + std::to_string(20 + c.stored.second));
        seconds(0.5f);
        // The count is still one after half a second, so the failed load is not tried and logged
        // again on later frames.
        EXPECT_EQ(errors_naming("could not be loaded"), 1);
        EXPECT_EQ(stored(), c.stored);  // the progress is kept for a fixed file
    }
}

TEST_F(FlowScene, AReplayLoadsItsLevelAndTheTrackStaysOnTheProgress) {
    struct Case {
        MainManager::LevelId replay;
        std::pair<int, int> stored;
        int track;  // the level the chapter track marks
    };
    // In the first case replay and progress share chapter 2, so the track marks the progress, 9.
    // In the second the replay is in chapter 1 and the progress in chapter 3, so the track shows
    // the replay's chapter and marks its level, 2.
    for (const Case& c : {Case{{2, 3}, {2, 9}, 9}, Case{{1, 2}, {3, 9}, 2}}) {
        SCOPED_TRACE(std::to_string(c.replay.chapter) + ":" + std::to_string(c.replay.level));
        // Must be set before build(), since the manager chooses its level while it is being built.
        MainManager::replay = c.replay;
        build(c.stored);
        frames(1);
        ASSERT_NE(flow->loaded_level(), nullptr);
        EXPECT_EQ(flow->loaded_level()->name(), "Level_" + std::to_string(c.replay.level));
        EXPECT_EQ(menu_label->text, "LEVEL " + std::to_string(MainManager::shown_level(
                                                   c.replay.chapter, c.replay.level)));
        EXPECT_EQ(theme->ThisChapter->sprite, theme->chapters_icons[c.replay.chapter - 1]);
        EXPECT_EQ(cursus->marked_level(), c.track);
        EXPECT_EQ(stored(), c.stored);
    }
}

// ---------------------------------------------------------------- play, win, game over

TEST_F(FlowScene, TracingTheMenuStartsTheSoundAtOnceTheRunAndTheMenuLater) {
    build();
    frames(1);
    // Plays are compared with a count taken beforehand, so sounds from start-up do not matter.
    const int start_plays = AudioManager::Instance->StartSFX->play_count();
    flow->TaptoPlay();
    EXPECT_EQ(AudioManager::Instance->StartSFX->play_count(), start_plays + 1);
    // The checks sit on both sides of each delay: the run begins between 0.25 and 0.35 s, and the
    // menu goes between 1.05 and 1.15 s. A changed delay must stay within these windows or the
    // times here must move with it.
    seconds(0.25f);
    EXPECT_FALSE(movement->run);
    EXPECT_FALSE(in_game->active_self());
    seconds(0.1f);  // 0.35 s
    EXPECT_TRUE(movement->run);
    EXPECT_TRUE(in_game->active_self());
    EXPECT_TRUE(menu->active_self());
    seconds(0.7f);  // 1.05 s
    EXPECT_TRUE(menu->active_self());
    seconds(0.1f);  // 1.15 s
    EXPECT_FALSE(menu->active_self());
}

TEST_F(FlowScene, WinAdvancesAndWrapsTheStoredProgressAndReportsTheWonLevel) {
    struct Case {
        std::pair<int, int> from, to;
    };
    // 1:9 is a plain step, 1:10 enters the next chapter and 3:10 returns to the beginning. The
    // last two start out of range: level 12 counts as the end of its chapter, and chapter 4 as
    // past the last one.
    for (const Case& c : {Case{{1, 9}, {1, 10}}, Case{{1, 10}, {2, 1}}, Case{{3, 10}, {1, 1}},
                          Case{{1, 12}, {2, 1}}, Case{{4, 10}, {1, 1}}}) {
        SCOPED_TRACE(std::to_string(c.from.first) + ":" + std::to_string(c.from.second));
        // The world starts at 1:1 and the case's pair is stored afterwards, so out-of-range
        // progress never has to load. It also shows that Win() reads the preferences when called,
        // not the values from start-up.
        build(std::pair{1, 1});
        frames(1);
        prefs().set_int("Chapter", c.from.first);
        prefs().set_int("Level", c.from.second);
        const std::size_t before = reports().size();
        flow->Win();
        EXPECT_EQ(stored(), c.to);
        // Built from the pair before the win: the reports must name the level that was won, not
        // the one the progress moved on to.
        const std::string won =
            "Chapter: " + std::to_string(c.from.first) + " Level: " + std::to_string(c.from.second);
        EXPECT_EQ(
            reports_since(before),
            (std::vector<std::string>{R"({"event":"complete","progression":["Chapter: )" +
                                          std::to_string(c.from.first) + R"("," Level: )" +
                                          std::to_string(c.from.second) +
                                          R"(","Level_Progress"],"service":"progression"})",
                                      R"({"completed":true,"event":"game_finished","level":")" +
                                          won + R"(","score":0,"service":"publisher"})"}));
        // A second Preferences object loads from the same directory, so this passes only if Win()
        // has saved to disk.
        engine::Preferences on_disk(dir_);
        on_disk.load();
        EXPECT_EQ((std::pair{on_disk.get_int("Chapter", 0), on_disk.get_int("Level", 0)}), c.to);
    }
}

TEST_F(FlowScene, WinShowsItsScreensOnTheirTimes) {
    build();
    frames(1);
    // TaptoPlay() is skipped here, so the panel is shown by hand; otherwise its hiding by the win
    // could not be seen.
    in_game->set_active(true);
    const int win_sfx = AudioManager::Instance->WinSFX->play_count();
    const int win_music = AudioManager::Instance->WinMusic->play_count();
    flow->Win();
    EXPECT_EQ(AudioManager::Instance->WinSFX->play_count(), win_sfx + 1);
    EXPECT_EQ(AudioManager::Instance->WinMusic->play_count(), win_music + 1);
    EXPECT_TRUE(confetti->active_self());
    EXPECT_FALSE(win_panel->active_self());
    seconds(0.12f);
    EXPECT_TRUE(win_panel->active_self());
    EXPECT_FALSE(in_game->active_self());
    // The way on has to appear between 1.82 and 1.92 s after the win, well after the win panel.
    seconds(1.7f);  // 1.82 s
    EXPECT_FALSE(win_next->active_self());
    seconds(0.1f);  // 1.92 s
    EXPECT_TRUE(win_next->active_self());
}

TEST_F(FlowScene, GameOverReportsFailureAndShowsRetryLater) {
    build(std::pair{2, 3});
    frames(1);
    const std::size_t before = reports().size();
    flow->_GameOver();
    EXPECT_EQ(
        reports_since(before),
        (std::vector<std::string>{
            R"({"event":"fail","progression":["Chapter: 2"," Level: 3","Level_Progress"],"service":"progression"})",
            R"({"completed":false,"event":"game_finished","level":"Chapter: 2 Level: 3","score":0,"service":"publisher"})"}));
    EXPECT_TRUE(gameover_panel->active_self());
    EXPECT_FALSE(dummy->active_self());
    // A loss leaves the progress alone, so a retry meets the same level.
    EXPECT_EQ(stored(), (std::pair{2, 3}));
    // The retry control is expected between 1.75 and 1.85 s after the loss.
    seconds(1.75f);
    EXPECT_FALSE(retry->active_self());
    seconds(0.1f);
    EXPECT_TRUE(retry->active_self());
}

TEST_F(FlowScene, BossFightSwapsThePanelsAndSetsTheFlag) {
    build();
    // This frame clears the flag that SetUp() left set. Without it the last check would pass even
    // if Boss_Fight() did nothing.
    frames(1);
    flow->Boss_Fight();
    EXPECT_FALSE(dummy->active_self());
    EXPECT_TRUE(boss_panel->active_self());
    EXPECT_TRUE(MainManager::bossfight);
}

TEST_F(FlowScene, RetryRebuildsTheGameScene) {
    build();
    frames(1);
    flow->Retry();
    // Retry() only requests the load; the next frame carries it out. After that the fixture's
    // pointers into the old hub must not be used.
    EXPECT_TRUE(scene().load_pending());
    frames(1);
    // Only this fixture creates a FlowHub, so its absence together with a Main Camera shows that
    // the game's own scene has replaced the test's.
    EXPECT_EQ(scene().find("FlowHub"), nullptr);
    EXPECT_NE(scene().find("Main Camera"), nullptr);
}

TEST_F(FlowScene, PKeyPausesThroughTheGamesPause) {
    build();
    frames(1);
    // The hub has no pause menu, so this one comes from the game world itself.
    auto* pause = scene().find_component<PauseMenu>();
    ASSERT_NE(pause, nullptr);
    scene().input.push({engine::InputEvent::Kind::KeyDown, 0, {}, "P"});
    frames(1);
    EXPECT_TRUE(pause->paused());
}

}  // namespace

// ---------------------------------------------------------------- the result screens in the game

class ResultScreens : public support::GameFixture {
protected:
    void TearDown() override {
        GameFixture::TearDown();
        MainManager::bossfight = MainManager::gameover = false;
    }
    MainManager* flow() const {
        SceneObject* hub = scene().find(content::names::kMainCamera);
        return hub ? hub->get_component<MainManager>() : nullptr;
    }
    SceneObject* ui(const std::string& path) const {
        return scene().find(content::names::canvas_path(path));
    }
    // A finger lifted where the control lies, shown or not.
    void tap(const SceneObject& control) {
        // Taken once before the press, so the release lands on the same spot whatever the press
        // does to the control.
        const engine::Vec2 at = control.get_component<engine::UiRect>()->rect_in_canvas().center();
        scene().input.pointer_down_at(at);
        frames(1);
        scene().input.pointer_up_at(at);
        frames(1);
    }
};

TEST_F(ResultScreens, TheControlThatLeadsOnComesLateAndATapBeforeItDoesNothing) {
    struct Case {
        const char* name;
        // A member pointer lets the same steps run for a win and a loss.
        void (MainManager::*show)();
        std::string screen, control;
    };
    const Case cases[] = {
        {"win", &MainManager::Win, content::names::kWin,
         std::string(content::names::kWin) + "/" + content::names::kNextButton},
        {"game over", &MainManager::_GameOver, content::names::kGameOver,
         std::string(content::names::kGameOver) + "/" + content::names::kRetry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build_world();
        frames(2);
        // A reload destroys the manager, and the reference then tests false where a raw pointer
        // would dangle. That is how the checks below tell whether a tap led to a new scene.
        engine::Ref<MainManager> manager(*flow());
        (manager.get()->*c.show)();
        // Found while still hidden, because the early tap needs its position.
        engine::Ref<SceneObject> control(ui(c.control));
        ASSERT_TRUE(control);
        seconds(0.2f);
        ASSERT_TRUE(ui(c.screen)->active_in_hierarchy());
        EXPECT_FALSE(control->active_in_hierarchy()) << "shown with its screen";
        // A tap meant for the game, landing as the screen comes up.
        tap(*control);
        // A requested reload takes effect on a following frame, so this one gives a wrongly
        // accepted tap time to show.
        frames(1);
        ASSERT_TRUE(manager) << "a tap before the control showed reloaded the scene";
        // The 0.2 s above, the three frames of the tap and the wait, and this 1.45 s add up to
        // about 1.7 s. The next 0.2 s carries the time past the moment the control appears.
        seconds(1.45f);  // 1.7 s after the screen
        EXPECT_FALSE(control->active_in_hierarchy());
        seconds(0.2f);
        ASSERT_TRUE(control->active_in_hierarchy());
        tap(*control);
        frames(1);
        EXPECT_FALSE(manager) << "the shown control leads on through a new scene";
    }
}
