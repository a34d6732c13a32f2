// The stars of a won try in the game: what the fight counts, how the win screen shows them, the
// best kept per level, and a replay of a won level that leaves the stored progress alone.
#include <gtest/gtest.h>

#include <string>

#include "combat/PlayerController.hpp"
#include "content/names.hpp"
#include "core/stars.hpp"
#include "engine/ui.hpp"
#include "flow/ChapterCursusManager.hpp"
#include "flow/MainManager.hpp"
#include "presentation/AudioManager.hpp"
#include "support/game_fixture.hpp"
#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternDrawerMainMenu.hpp"
#include "tracing/PatternSpawnerMainMenu.hpp"
#include "tracing/PatternsSpawner.hpp"

using engine::SceneObject;

namespace {

class StarsAndReplay : public support::GameFixture {
protected:
    void TearDown() override {
        GameFixture::TearDown();
        MainManager::bossfight = MainManager::gameover = false;
        MainManager::replay.reset();
    }
    MainManager& flow() const {
        return *scene().find(content::names::kMainCamera)->get_component<MainManager>();
    }
    SceneObject* win(const std::string& path) const {
        return scene().find(
            content::names::canvas_path(std::string(content::names::kWin) + "/" + path));
    }
    std::pair<int, int> progress() const {
        return {prefs().get_int("Chapter", 0), prefs().get_int("Level", 0)};
    }
    // A try of the loaded level won with these misses, judged and timed out by the fight's own
    // draw area and prompt, and this much health left.
    void win_try(int wrong, int time_outs, int health) {
        auto* drawer = flow().DrawArea_Panel->get_component<PatterDrawerNew>();
        auto* prompt = flow().object().get_component<PatternsSpawner>();
        ASSERT_NE(drawer, nullptr);
        ASSERT_NE(prompt, nullptr);
        for (int i = 0; i < wrong; ++i)
            drawer->Bad_Pattern();
        for (int i = 0; i < time_outs; ++i)
            prompt->anim_timesup();
        EXPECT_EQ(flow().wrong_traces, wrong);
        EXPECT_EQ(flow().time_outs, time_outs);
        flow().Player->get_component<PlayerController>()->hp = health;
        flow().Win();
    }
    void next_scene() {
        flow().Retry();
        frames(2);
    }
    std::string unlock_pattern_shown() const {
        SceneObject* area = scene().find(content::names::canvas_path(
            std::string(content::names::kMainMenu) + "/" + content::names::kMenuDrawArea));
        return area->get_component<PatternDrawerMainMenu>()->currentpattern;
    }
};

TEST_F(StarsAndReplay, AWinShowsItsStarsOneByOneAndKeepsTheBest) {
    store_before_build("Chapter", 1);
    store_before_build("Level", 2);
    build_world();
    frames(2);
    engine::AudioSource& sparkle = *AudioManager::Instance->StarSFX;
    const int sparkles = sparkle.play_count();
    win_try(1, 1, 80);  // two mistakes: two stars
    EXPECT_EQ(core::best_stars(prefs(), 1, 2), 2);
    EXPECT_EQ(progress(), (std::pair{1, 3}));
    auto landed = [&] {
        int n = 0;
        for (int i = 1; i <= 3; ++i)
            n += win("Stars/Star_" + std::to_string(i))->active_in_hierarchy();
        return n;
    };
    // The empty places show with the screen, each star lands later with its own sparkle.
    seconds(0.2f);
    ASSERT_TRUE(win("Stars/Place_3")->active_in_hierarchy());
    EXPECT_EQ(landed(), 0);
    seconds(0.3f);  // 0.5 s
    EXPECT_EQ(landed(), 1);
    EXPECT_EQ(sparkle.play_count(), sparkles + 1);
    const float first_pitch = sparkle.pitch();
    seconds(0.4f);  // 0.9 s
    EXPECT_EQ(landed(), 2);
    EXPECT_EQ(sparkle.play_count(), sparkles + 2);
    EXPECT_GT(sparkle.pitch(), first_pitch) << "each star a little higher";
    seconds(1.0f);
    EXPECT_EQ(landed(), 2);
    EXPECT_EQ(sparkle.play_count(), sparkles + 2);
    EXPECT_FLOAT_EQ(win("Stars/Star_1")->transform().local_scale().x, 1.0f) << "settled";

    // A replay of the won level: its menu and pattern, the progress untouched.
    flow().Play_Level(1, 2);
    frames(2);
    ASSERT_NE(flow().loaded_level(), nullptr);
    EXPECT_EQ(flow().loaded_level()->name(), "Level_2");
    EXPECT_TRUE(flow().replaying());
    EXPECT_EQ(flow().MainMenu_level->text, "LEVEL 2");
    auto* spawner = scene()
                        .find(content::names::canvas_path(std::string(content::names::kMainMenu) +
                                                          "/" + content::names::kMenuDrawArea))
                        ->get_component<PatternSpawnerMainMenu>();
    EXPECT_EQ(unlock_pattern_shown(), spawner->UnlockPatterns[1]);
    EXPECT_EQ(progress(), (std::pair{1, 3}));
    // Lost, it is tried again; the try's count starts afresh.
    flow()._GameOver();
    next_scene();
    EXPECT_EQ(flow().loaded_level()->name(), "Level_2");
    EXPECT_EQ(flow().wrong_traces, 0);

    // A worse win keeps the best and the progress; the next scene is the progress again.
    win_try(3, 0, 100);
    EXPECT_EQ(core::best_stars(prefs(), 1, 2), 2);
    EXPECT_EQ(progress(), (std::pair{1, 3}));
    flow().Win();  // called twice, as nothing guards against
    EXPECT_EQ(progress(), (std::pair{1, 3}));
    EXPECT_TRUE(world_->analytics().recent().back().find("Chapter: 1 Level: 2") !=
                std::string::npos)
        << "the replayed level is reported";
    next_scene();
    EXPECT_EQ(flow().loaded_level()->name(), "Level_3");
    EXPECT_FALSE(flow().replaying());

    // A better one raises it, on disk too.
    flow().Play_Level(1, 2);
    frames(2);
    win_try(0, 0, 100);
    EXPECT_EQ(core::best_stars(prefs(), 1, 2), 3);
    engine::Preferences on_disk(dir_);
    on_disk.load();
    EXPECT_EQ(core::best_stars(on_disk, 1, 2), 3);
    EXPECT_EQ((std::pair{on_disk.get_int("Chapter", 0), on_disk.get_int("Level", 0)}),
              (std::pair{1, 3}));
}

TEST_F(StarsAndReplay, AskingForTheStoredLevelIsNoReplay) {
    store_before_build("Chapter", 1);
    store_before_build("Level", 3);
    build_world();
    frames(2);
    flow().Play_Level(1, 3);
    frames(2);
    EXPECT_FALSE(flow().replaying());
    win_try(0, 0, 100);
    EXPECT_EQ(progress(), (std::pair{1, 4})) << "a win of the stored level moves it on";
    // Out of the campaign: refused in one line, nothing reloads.
    log_.lines.clear();
    engine::Ref<MainManager> before(flow());
    flow().Play_Level(4, 1);
    frames(1);
    EXPECT_TRUE(before);
    EXPECT_TRUE(log_.contains("no level 4:1 to play"));
}

// The menu's chapter track shows each won level's best stars, and a tap on a won marker plays
// that level again; the current and the levels ahead do nothing, nor does a tap once play began.
TEST_F(StarsAndReplay, TheChapterTrackShowsTheStarsAndReplaysAWonLevelOnATap) {
    store_before_build("Chapter", 1);
    store_before_build("Level", 4);
    store_before_build("Stars_1_1", 3);
    store_before_build("Stars_1_2", 1);
    build_world();
    frames(2);
    auto marker = [&](int level) {
        return scene().find(
            content::names::canvas_path(content::names::chapter_marker_path(level)));
    };
    auto earned = [&](int level) {
        SceneObject* stars = marker(level)->find("Stars");
        if (!stars->active_in_hierarchy()) return -1;  // no stars shown
        int n = 0;
        for (int s = 1; s <= 3; ++s)
            n += stars->find("Star_" + std::to_string(s))
                     ->get_component<engine::UiImage>()
                     ->color.a > 0.9f;
        return n;
    };
    EXPECT_EQ(earned(1), 3);
    EXPECT_EQ(earned(2), 1);
    EXPECT_EQ(earned(3), 0) << "won without stars kept (an older store): shown empty";
    EXPECT_EQ(earned(4), -1) << "the current level has none yet";
    EXPECT_EQ(earned(5), -1);
    auto tap = [&](int level) {
        const engine::Vec2 at =
            marker(level)->get_component<engine::UiRect>()->rect_in_canvas().center();
        scene().input.pointer_down_at(at);
        frames(1);
        scene().input.pointer_up_at(at);
        frames(2);
    };
    for (int level : {4, 5}) {
        tap(level);
        EXPECT_FALSE(MainManager::replay) << level;
    }
    tap(2);
    ASSERT_TRUE(MainManager::replay);
    EXPECT_EQ(flow().loaded_level()->name(), "Level_2");
    EXPECT_TRUE(flow().replaying());
    EXPECT_EQ(progress(), (std::pair{1, 4})) << "the progress stays";
    // Once the trace has started the level, the track is out of play.
    flow().TaptoPlay();
    tap(1);
    EXPECT_EQ(flow().loaded_level()->name(), "Level_2");
}

}  // namespace
