// A level file that is missing or broken in the game's own content: the menu says so, takes no
// trace into an empty level, and offers the nearest level that loads, which then plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "combat/PlayerMovementNew.hpp"
#include "content/names.hpp"
#include "core/analytics.hpp"
#include "core/pattern_code.hpp"
#include "engine/ui.hpp"
#include "flow/MainManager.hpp"
#include "support/game_fixture.hpp"
#include "tracing/PatternDrawerMainMenu.hpp"
#include "tracing/PatternSpawnerMainMenu.hpp"

namespace fs = std::filesystem;
using engine::SceneObject;

namespace {

// Plays through the menu of a world whose copied content has one level file removed or cut short,
// then through the level offered instead. The test calls damage() after SetUp() and before
// build_world(), so that the world is built on the damaged copy. Input goes through trace() and
// tap(), which move the scene's pointer to canvas positions taken from center(). The lookups
// flow(), menu() and drawer() search the scene again on each call, so no pointer from them has to
// outlive a change of scene.
class LevelFallback : public support::GameFixture {
protected:
    void TearDown() override {
        GameFixture::TearDown();
        // These are static members and outlive the world, so a value left here would leak into the
        // next case or test.
        MainManager::bossfight = MainManager::gameover = false;
        MainManager::replay.reset();
    }
    // The game's content with one level file taken away or cut short.
    void damage(int level, bool missing) {
        content_dir_ = dir_ / "content";
        // The copy has no overwrite option and throws if a target file already exists, so each
        // call needs a fresh dir_.
        fs::copy(TRACEBLADE_TEST_CONTENT, content_dir_, fs::copy_options::recursive);
        const fs::path file =
            content_dir_ / "Chapters" / "Chapter 1" / ("Level_" + std::to_string(level) + ".json");
        fs::remove(file);
        // The text stops inside the children array, which makes it invalid JSON. The temporary
        // stream closes at the end of this statement, so the file is complete on disk before the
        // world reads it.
        if (!missing) std::ofstream(file) << R"({"name": "Level_6", "tag": "Level", "children": [)";
    }
    MainManager* flow() const {
        SceneObject* hub = scene().find(content::names::kMainCamera);
        return hub ? hub->get_component<MainManager>() : nullptr;
    }
    SceneObject* menu(const std::string& path) const {
        return scene().find(
            content::names::canvas_path(std::string(content::names::kMainMenu) + "/" + path));
    }
    PatternDrawerMainMenu* drawer() const {
        SceneObject* area = menu(content::names::kMenuDrawArea);
        return area ? area->get_component<PatternDrawerMainMenu>() : nullptr;
    }
    engine::Vec2 center(const SceneObject& o) const {
        return o.get_component<engine::UiRect>()->rect_in_canvas().center();
    }
    // Draws a code as one stroke: "012" presses on dot 0, moves to dots 1 and 2 and lifts there.
    // The code must be digits and not empty, because code[0] is used unchecked. The frame after
    // each step lets the scene handle it before the next one.
    void trace(const std::string& code) {
        auto dot = [&](char c) { return center(*menu("MenuDrawArea/" + core::dot_name(c - '0'))); };
        scene().input.pointer_down_at(dot(code[0]));
        frames(1);
        for (std::size_t i = 1; i < code.size(); ++i) {
            scene().input.pointer_move_to(dot(code[i]));
            frames(1);
        }
        scene().input.pointer_up_at(scene().input.pointer_position());
        frames(1);
    }
    void tap(const SceneObject& control) {
        scene().input.pointer_down_at(center(control));
        frames(1);
        scene().input.pointer_up_at(center(control));
        frames(1);
    }
    // Counts lines holding both fragments. The closing quote after the number keeps level 1 from
    // also matching level 10, and the quotes around start keep out events such as game_started.
    int start_reports(const std::string& level) const {
        int n = 0;
        for (const std::string& line : world_->analytics().recent())
            if (line.find("\"event\":\"start\"") != std::string::npos &&
                line.find("\" Level: " + level + "\"") != std::string::npos)
                ++n;
        return n;
    }
    // Also false when the hero or its movement component is absent, so a false result alone does
    // not prove that a hero stands still.
    bool hero_running() const {
        auto* hero = scene().find_with_tag("Player");
        auto* movement = hero ? hero->get_component<PlayerMovementNew>() : nullptr;
        return movement && movement->run;
    }
};

TEST_F(LevelFallback, TheMenuSaysSoStartsNothingAndTheOfferedLevelPlays) {
    struct Case {
        const char* why;
        int level;  // of chapter 1, stored and damaged
        bool missing;
        int offered;
    };
    // Level 6 has two neighbours at distance one, and the lower, 5, is expected. Level 1 has none
    // below it in the chapter, so the offer goes up to 2.
    for (const Case& c : {Case{"missing level 6", 6, true, 5}, Case{"broken level 6", 6, false, 5},
                          Case{"missing first level", 1, true, 2}}) {
        SCOPED_TRACE(c.why);
        // The framework calls SetUp() once per test, not per case. Doing both by hand gives each
        // round a clean fixture, and the last round is torn down by the framework.
        TearDown();
        SetUp();
        log_.lines.clear();
        damage(c.level, c.missing);
        store_before_build("Chapter", 1);
        store_before_build("Level", c.level);
        build_world();
        seconds(0.5f);
        const std::string level = std::to_string(c.level);
        ASSERT_NE(flow(), nullptr);
        EXPECT_EQ(flow()->loaded_level(), nullptr);
        EXPECT_TRUE(menu(content::names::kLevelError)->active_in_hierarchy());
        EXPECT_EQ(menu("LevelLabel")->get_component<engine::UiText>()->text, "LEVEL " + level);
        // Nothing invites a trace: no start hint, no unlock pattern, a closed grid.
        for (const char* open : {"StartHint", content::names::kUnlockCard})
            EXPECT_FALSE(menu(open)->active_in_hierarchy()) << open;
        ASSERT_NE(drawer(), nullptr);
        EXPECT_TRUE(drawer()->closed());

        // The level's own unlock pattern, traced all the same, starts nothing.
        auto* spawner =
            menu(content::names::kMenuDrawArea)->get_component<PatternSpawnerMainMenu>();
        // The pattern list counts from zero, so level 6 uses entry 5.
        trace(spawner->UnlockPatterns[static_cast<std::size_t>(c.level - 1)]);
        // A start has delayed effects, so the wait gives a wrongly started run time to show before
        // the checks below.
        seconds(1.5f);
        EXPECT_FALSE(log_.contains("Start Game!"));
        EXPECT_EQ(start_reports(level), 0);
        EXPECT_FALSE(hero_running());
        EXPECT_TRUE(scene().find(content::names::canvas_path(content::names::kMainMenu)))
            << "the menu stays";

        // The way on: the nearest level that loads, named on a large button.
        SceneObject* play = menu(content::names::kLevelErrorPlay);
        ASSERT_NE(play, nullptr);
        ASSERT_TRUE(play->active_in_hierarchy());
        EXPECT_EQ(play->find("Label")->get_component<engine::UiText>()->text,
                  "Play level " + std::to_string(c.offered));
        EXPECT_GE(play->get_component<engine::UiRect>()->rect_in_canvas().h, 120.0f);
        tap(*play);
        frames(2);
        ASSERT_NE(flow(), nullptr);
        ASSERT_NE(flow()->loaded_level(), nullptr);
        EXPECT_EQ(flow()->loaded_level()->name(), "Level_" + std::to_string(c.offered));
        EXPECT_FALSE(menu(content::names::kLevelError)->active_in_hierarchy());
        EXPECT_TRUE(menu(content::names::kUnlockCard)->active_in_hierarchy());
        // The progress stays on the damaged level: once it is mended, the player is there.
        EXPECT_EQ(prefs().get_int("Level", 0), c.level);

        seconds(0.5f);
        // The drawer is looked up again here, so the pattern is the one for the offered level and
        // not the one traced before.
        trace(drawer()->currentpattern);
        seconds(0.5f);
        EXPECT_EQ(start_reports(std::to_string(c.offered)), 1);
        EXPECT_TRUE(hero_running());
    }
}

}  // namespace
