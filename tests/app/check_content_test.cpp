// The content check: the game's own content passes, a broken copy fails with one line per
// problem naming the file, the path inside it and the field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/content_check.hpp"
#include "engine/data.hpp"

namespace fs = std::filesystem;

namespace {

// The unbroken content must give 0 and print nothing before the copy is broken, so whatever the
// second report holds comes from the edits made here. The four edits touch three files: a new
// controller, a level, and two separate fields of game.json.
TEST(CheckContentTest, TheGameContentPassesABrokenCopyFailsOneLineAProblem) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(app::check_content(TRACEBLADE_TEST_CONTENT), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    const fs::path dir = fs::path(testing::TempDir()) / "tb-check-content";
    fs::remove_all(dir);
    fs::copy(TRACEBLADE_TEST_CONTENT, dir, fs::copy_options::recursive);
    // The state has a name and no length, which is what states[0].length: missing reports. The
    // temporary stream closes at the end of the statement, so the file is complete on disk before
    // the check reads it. The other writes in these tests rely on the same thing.
    std::ofstream(dir / "controllers" / "broken.json") << R"({"states": [{"name": "a"}]})";
    fs::create_directories(dir / "Chapters" / "Chapter 1");
    std::ifstream level(fs::path(TRACEBLADE_TEST_DATA) / "levels/Chapters/Chapter 1/Level_1.json");
    std::string text((std::istreambuf_iterator<char>(level)), std::istreambuf_iterator<char>());
    // The six characters are the four digits and their two quotes, so the JSON stays well formed
    // and only the code becomes wrong. If the test level lost this pattern, find would give npos
    // and replace would throw, so the test cannot pass on an unbroken level.
    text.replace(text.find("\"3456\""), 6, "\"3459\"");
    std::ofstream(dir / "Chapters" / "Chapter 1" / "Level_1.json") << text;

    {
        std::ifstream in(dir / "game.json");
        std::string game((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        game.replace(game.find("\"0145\""), 6, "\"0246\"");  // 0 -> 2 jumps over dot 1
        game.replace(game.find("\"sun\""), 5, "\"sunny\"");  // an emblem nobody draws
        std::ofstream(dir / "game.json") << game;
    }
    testing::internal::CaptureStdout();
    // One for each edit: the missing length, the digit 9, the unlock pattern and the icon. The
    // exact count also holds the check to one problem per mistake, so a rule that reports the same
    // mistake twice fails here.
    EXPECT_EQ(app::check_content(dir), 4);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("content/controllers/broken.json: states[0].length: missing"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("content/Chapters/Chapter 1/Level_1.json: Level_1/Enemy_2 "
                       "Enemy.Pattern1[0] = \"3459\": digit 9 names no dot"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("content/game.json: unlock_patterns[0]"), std::string::npos) << out;
    EXPECT_NE(out.find("content/game.json: themes[0].icon = \"sunny\": expected one of"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find(dir.string()), std::string::npos) << "no machine path in the report";
    fs::remove_all(dir);
}

// A mode's scene file or one of its stored templates broken: the check and the game both
// name the file and the field; the other modes still open.
TEST(CheckContentTest, ABrokenPlayModeSceneIsOneLineNamingItsFile) {
    // check_prototype takes the content folder and a separate data folder and returns its problem
    // lines as a vector, so no output needs capturing until check_content is called at the end.
    const fs::path dir = fs::path(testing::TempDir()) / "tb-check-prototype";
    const fs::path data = fs::path(testing::TempDir()) / "tb-check-prototype-data";
    fs::remove_all(dir);
    fs::copy(TRACEBLADE_TEST_CONTENT, dir, fs::copy_options::recursive);
    // The three modes must pass on the untouched copy first. Otherwise a line found later could
    // come from the content itself and not from the file broken below.
    for (const char* name : {"pads", "teleport", "crowd"})
        EXPECT_EQ(app::check_prototype(dir, data, name), std::vector<std::string>{}) << name;
    // A field of view of 0 lies just under the accepted 1 to 179 degrees. The root object is given
    // no name in this JSON, yet the expected path begins with teleport, as the file is called.
    std::ofstream(dir / "prototypes" / "teleport.json")
        << R"({"children": [{"name": "Cam", "components": [{"type": "Camera",
               "fields": {"field_of_view": 0}}]}]})";
    EXPECT_EQ(app::check_prototype(dir, data, "teleport"),
              std::vector<std::string>{"content/prototypes/teleport.json: teleport/Cam "
                                       "Camera.field_of_view = 0: expected 1 to 179 degrees"});
    std::ofstream(dir / "prototypes" / "templates" / "Broken.json") << "{\"children\": 3}";
    // teleport.json is still broken at this point. Opening pads must give a single line, about the
    // template, which shows that one mode does not report another mode's scene while a broken
    // template reaches a mode whose own scene is intact.
    const auto lines = app::check_prototype(dir, data, "pads");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("content/prototypes/templates/Broken.json: ", 0), 0u) << lines[0];
    testing::internal::CaptureStdout();
    // Two files are broken but the count is three, one for each mode. The template counts again
    // for each mode that meets it, and teleport, with its scene broken as well, still adds only
    // one.
    EXPECT_EQ(app::check_content(dir), 3) << "each mode names the broken template or scene";
    // The text is dropped, but the call is needed: it ends the capture and gives standard output
    // back. GoogleTest allows one capture of a stream at a time, so a later CaptureStdout would
    // abort the program.
    testing::internal::GetCapturedStdout();
    fs::remove_all(dir);
    fs::remove_all(data);
}

// Each case makes one text change to the same small level and writes it over the previous one, so
// the cases share a folder but never add up. The changes leave valid JSON whose roster or pattern
// groups contradict the enemies in the level.
TEST(CheckContentTest, ALevelThatCannotBeWonOrPlayedIsReported) {
    const fs::path dir = fs::path(testing::TempDir()) / "tb-check-roster";
    fs::remove_all(dir);
    fs::copy(TRACEBLADE_TEST_CONTENT, dir, fs::copy_options::recursive);
    fs::create_directories(dir / "Chapters" / "Chapter 1");
    std::ifstream level(fs::path(TRACEBLADE_TEST_DATA) / "levels/Chapters/Chapter 1/Level_1.json");
    std::string text((std::istreambuf_iterator<char>(level)), std::istreambuf_iterator<char>());
    struct Case {
        const char* from;
        const char* to;
        const char* says;
    };
    // The from texts must match the level file character for character, spaces included. The third
    // case renames Enemy_2's Pattern1 to Pattern2, which leaves the first group empty and the
    // second one filled; that is the gap the message names.
    const Case cases[] = {
        {R"("Enemies": ["Enemy_1", "Enemy_2"])", R"("Enemies": ["Enemy_1", "Enemy_1"])",
         "LevelManagerNew.Enemies[1]: lists Enemy_1 twice"},
        {R"("Enemies": ["Enemy_1", "Enemy_2"])", R"("Enemies": ["Enemy_1"])",
         "Level_1/Enemy_2 Enemy: not in the roster"},
        {R"("Pattern1": ["3456"])", R"("Pattern2": ["3456"])",
         "Level_1/Enemy_2 Enemy.Pattern2: follows an empty group"},
        {R"("Enemies": ["Enemy_1", "Enemy_2"])", R"("Enemies": ["Enemy_1", "Nobody"])",
         "Enemies[1] = \"Nobody\": no such object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        // Starting from the unbroken text each time keeps the cases independent. Without the fresh
        // copy, the second case would no longer find the roster that the first one had already
        // replaced.
        std::string broken = text;
        broken.replace(broken.find(c.from), std::string(c.from).size(), c.to);
        std::ofstream(dir / "Chapters" / "Chapter 1" / "Level_1.json") << broken;
        testing::internal::CaptureStdout();
        // At least one and not exactly one, because a single change can break more than one rule:
        // listing Enemy_1 twice also drops Enemy_2 from the roster. The wanted message is then
        // looked for by its text.
        EXPECT_GE(app::check_content(dir), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    fs::remove_all(dir);
}

// Both edits go into one copy of hero.json and are checked in one run, so the check must carry on
// after the missing state and still count the damage events of the combo.
TEST(CheckContentTest, TheHerosAttacksMustDealWhatTheAttackChoiceCountsOn) {
    const fs::path dir = fs::path(testing::TempDir()) / "tb-check-hero";
    fs::remove_all(dir);
    fs::copy(TRACEBLADE_TEST_CONTENT, dir, fs::copy_options::recursive);
    std::ifstream in(dir / "controllers" / "hero.json");
    std::string hero((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    // A finishing skill renamed: the rotation would play a state that is not there.
    const std::size_t at = hero.find("\"Skill_G\"");
    ASSERT_NE(at, std::string::npos);
    // Nine characters cover the seven of the name and both quotes. Only the first occurrence
    // changes, so the state is gone under its old name and the report has to say that no state
    // "Skill_G" exists.
    hero.replace(at, 9, "\"Skill_Q\"");
    // The boss's four-cut combo losing a cut: the estimate of 40 would leave the boss alive.
    const std::size_t boss = hero.find("\"Attack_4combo_ALL_Root\"");
    ASSERT_NE(boss, std::string::npos);
    // The search starts at the combo's name, so it finds the first damage event after it and not
    // one belonging to an earlier state.
    const std::size_t cut = hero.find("\"Enable_KatanaDamage\"", boss);
    // The edit relies on a state and its events sharing one line of hero.json. If the file were
    // laid out differently, the event found could belong to a later state; the assertion stops the
    // test before the wrong state is edited.
    ASSERT_LT(cut, hero.find('\n', boss));
    // The 21 characters are the event name and its quotes. Putting another event in its place
    // keeps the list valid and takes the damage calls from 4 to 3, the number the report must show
    // against the expected 4.
    hero.replace(cut, 21, "\"anim_katana_sound\"");
    std::ofstream(dir / "controllers" / "hero.json") << hero;
    testing::internal::CaptureStdout();
    EXPECT_GE(app::check_content(dir), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("content/controllers/hero.json: no state \"Skill_G\""), std::string::npos)
        << out;
    EXPECT_NE(out.find("state \"Attack_4combo_ALL_Root\" calls Enable_KatanaDamage 3 and "
                       "Enable_Katana 0 times: expected 4 and 0"),
              std::string::npos)
        << out;
    fs::remove_all(dir);
}

TEST(CheckContentTest, ABossThatCannotOpenOrEndItsDuelIsReported) {
    const fs::path dir = fs::path(testing::TempDir()) / "tb-check-boss";
    fs::remove_all(dir);
    fs::copy(TRACEBLADE_TEST_CONTENT, dir, fs::copy_options::recursive);
    // Replaces the first occurrence of a text in a file, reading it whole and closing it before
    // writing it back. A failed ASSERT_NE returns from the lambda only: the test is marked as
    // failed, the file keeps its content, and the remaining edits still run.
    auto edit = [&](const fs::path& file, const std::string& from, const std::string& to) {
        std::ifstream in(file);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        in.close();
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        std::ofstream(file) << text;
    };
    // The kick no longer knocks the hero out, level 10's boss trigger is an ordinary one (in
    // the boss's template: the check reads the level as built), and the hero has no rage
    // switch for the fight (its fighter's stance is told by it).
    edit(dir / "controllers" / "boss.json", "\"Anim_Boss_Kick_Death\"", "\"anim_Play_PunchSound\"");
    edit(dir / "templates" / "Boss_1_10.json", "\"Boss\": true", "\"Boss\": false");
    // Only the parameter's declaration is renamed. The conditions that test "Rage" stay as they
    // were and now name nothing, so the problem is reported at a condition of states[0] and not at
    // the declaration.
    edit(dir / "controllers" / "hero.json", "{\"name\": \"Rage\", \"type\": \"bool\"",
         "{\"name\": \"Fury\", \"type\": \"bool\"");
    testing::internal::CaptureStdout();
    EXPECT_GE(app::check_content(dir), 3);
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char* says :
         {"Level_5.json: Level_5/Boss: state \"qvd_Attack_Right_Low_Kick_B_Root\" must call "
          "Anim_Boss_Kick_Death once",
          "Level_10.json: Level_10/Boss: no child EnemyRange with Boss true",
          "hero.json: states[0].look.when[0].conditions[0].param = \"Rage\": expected the name "
          "of a parameter"})
        EXPECT_NE(out.find(says), std::string::npos) << says << "\n" << out;
    fs::remove_all(dir);
}

// Content the game cannot play, kept small in tests/data/hostile: levels and controllers that
// pass for well-formed files. Each is reported with a line of its own; what no rule foresees
// (a strike nothing reaches) shows when the expert bot plays the level and stalls.
TEST(CheckContentTest, EveryHostileFileIsReportedWithALineOfItsOwn) {
    const fs::path hostile = fs::path(TRACEBLADE_TEST_DATA) / "hostile";
    const fs::path content = TRACEBLADE_TEST_CONTENT;
    const fs::path levels = fs::path(testing::TempDir()) / "tb-hostile-levels";
    const fs::path controllers = fs::path(testing::TempDir()) / "tb-hostile-controllers";
    // copy_symlinks keeps the hostile links as links; following them would produce ordinary files
    // and the two symbolic link faults would vanish. overwrite_existing lets a hostile file take
    // the place of a game file with the same name, where the copy would otherwise throw.
    const auto copy = fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                      fs::copy_options::overwrite_existing;
    for (const fs::path& d : {levels, controllers})
        fs::remove_all(d);
    // The levels over the game's own controllers and tuning; the controllers over all of it.
    fs::create_directories(levels);
    fs::copy(content / "controllers", levels / "controllers", copy);
    fs::copy(content / "game.json", levels / "game.json");
    // This tree gets no chapters from the game, so its levels are the hostile ones alone. The
    // hostile files go in last, over the controllers and tuning copied before them.
    fs::copy(hostile / "levels", levels, copy);
    fs::copy(content, controllers, copy);
    fs::copy(hostile / "controllers", controllers / "controllers", copy);
    struct Case {
        fs::path dir;
        std::vector<std::string> says;
    };
    const std::string c1 = "content/Chapters/Chapter 1/", c2 = "content/Chapters/Chapter 2/";
    // Each text starts with its file and is specific enough to occur once. In Level_10.json both
    // triggers sit at x = 9.55, a gap of 0 where 4 units are needed. The facing in Level_2.json is
    // the largest 64-bit unsigned number, far above the 2147483647 allowed.
    const Case cases[] = {
        {levels,
         {c1 + "Level_1.json: Level_1 MainManager: not a component a level may hold",
          c1 + "Level_2.json: Level_2/Enemy_1 Visual.facing = 18446744073709551615: expected an "
               "integer from -2147483648 to 2147483647",
          c1 + "Level_3.json: Level_3/Enemy_1: the trigger of Level_3/Enemy_1/Range begins at "
               "x = -14.45, not ahead of the hero",
          c1 + "Level_4.json: Level_4/Enemy_1: the trigger of Level_4/Enemy_1/Range at x = "
               "3e+38 lies beyond 1000 units",
          c1 + "Level_5.json: Level_5/Enemy_1: the trigger of Level_5/Enemy_1/Range (y from "
               "1e+06 to 1e+06, z from -1.5 to 1.5) lies off the hero's path",
          c1 + "Level_6.json: Level_6/Enemy_1: no child with an EnemyRange",
          c1 + "Level_7.json: Level_7/Enemy_1: no AnimationController",
          c1 + "Level_8.json: Level_8/Enemy_1: controller \"hero\" has no strike state",
          c1 + "Level_9.json: Level_9/Enemy_1/Range EnemyRange.Boss: true on an ordinary enemy",
          c1 + "Level_10.json: Level_10/Enemy_2: its trigger at x = 9.55 is not 4 units past "
               "Enemy_1's (x = 9.55)",
          c2 + "Level_1.json: Level_1/Roster LevelManagerNew: a second roster",
          c2 + "Level_2.json: a symbolic link: the game reads only regular files",
          c2 + "Level_3.json: the expert bot did not finish the level in 600 game s: stalled in "
               "the fight with Enemy_1 (\"Bandit\", hp 30)",
          c2 + "Level_4.json: Level_4/Enemy_1/Range: tagged \"Player\", which only the game "
               "scene's own objects carry",
          "content/Chapters/Chapter 4/Level_1.json: chapter 4 is outside 1 to 3: no win leads "
          "there"}},
        {controllers,
         {"content/controllers/linked.json: a symbolic link: the game reads only regular files",
          "content/controllers/hostile_cycle.json: state \"Attack\" sits in a cycle of "
          "condition transitions (\"Attack\" -> \"Guard\" -> \"Attack\")",
          "content/controllers/hostile_events.json: states[1].events = 100 events: expected at "
          "most 64 events in a clip",
          "content/controllers/hostile_loop.json: state \"Attack\" loops without a transition at "
          "an exit time",
          "content/controllers/hostile_still.json: state \"Attack\" plays at speed 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir.filename().string());
        testing::internal::CaptureStdout();
        const int faults = app::check_content(c.dir);
        const std::string out = testing::internal::GetCapturedStdout();
        // The levels must give at least 15 problems and the controllers at least 5, one for each
        // expected text. More are accepted, because a hostile file may break further rules.
        EXPECT_GE(faults, static_cast<int>(c.says.size())) << out;
        for (const std::string& says : c.says) {
            // Each file's fault on a line of its own, once.
            int lines = 0;
            // Counts the occurrences by searching again from one character past the last hit. Zero
            // means the fault went unreported and two means it was repeated; both fail the test.
            for (std::size_t at = out.find(says); at != std::string::npos;
                 at = out.find(says, at + 1))
                ++lines;
            EXPECT_EQ(lines, 1) << says << "\n" << out;
        }
        EXPECT_EQ(out.find(c.dir.string()), std::string::npos) << "no machine path in the report";
    }
    for (const fs::path& d : {levels, controllers})
        fs::remove_all(d);
}

// An empty folder, or one without what every start needs, is no content to pass.
TEST(CheckContentTest, ContentWithoutWhatEveryStartNeedsFails) {
    const fs::path dir = fs::path(testing::TempDir()) / "tb-check-missing";
    struct Case {
        std::vector<const char*> removed;  // all of it when empty
        std::vector<const char*> says;
    };
    // An empty removed list does not mean that nothing is removed: it stands for a folder with no
    // content at all. The other cases copy the full content and take one file away, which shows
    // that each file is required on its own.
    const Case cases[] = {
        {{},
         {"content/controllers/hero.json: missing", "content/game.json: missing",
          "content/Chapters/Chapter 1/Level_1.json: missing"}},
        {{"controllers/hero.json"}, {"content/controllers/hero.json: missing"}},
        {{"game.json"}, {"content/game.json: missing"}},
    };
    for (const Case& c : cases) {
        // The test for an empty list has to come first, since front() on an empty vector is
        // undefined.
        SCOPED_TRACE(c.removed.empty() ? "empty" : c.removed.front());
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!c.removed.empty()) {
            fs::copy(TRACEBLADE_TEST_CONTENT, dir, fs::copy_options::recursive);
            for (const char* file : c.removed)
                fs::remove(dir / file);
        }
        testing::internal::CaptureStdout();
        // The minimum is three for the empty folder and one for each single missing file. More may
        // follow, since other content can depend on the file that was removed.
        EXPECT_GE(app::check_content(dir), static_cast<int>(c.says.size()));
        const std::string out = testing::internal::GetCapturedStdout();
        for (const char* says : c.says)
            EXPECT_NE(out.find(says), std::string::npos) << says << "\n" << out;
    }
    fs::remove_all(dir);
}

}  // namespace

namespace {

// What the chapter track and the enemy slots cannot hold: a chapter with a missing level, a
// level number or chapter past the track, a file the game would never load, more enemies than
// slots.
TEST(CheckContentTest, GapsInAChapterAndWhatTheTracksCannotHoldAreReported) {
    const fs::path dir = fs::path(testing::TempDir()) / "tb-check-tracks";
    fs::remove_all(dir);
    fs::copy(TRACEBLADE_TEST_CONTENT, dir, fs::copy_options::recursive);
    const fs::path small =
        fs::path(TRACEBLADE_TEST_DATA) / "levels/Chapters/Chapter 1/Level_1.json";
    // Chapter 2 holds levels 1, 2 and 4 to 10: level 3 is the gap.
    fs::create_directories(dir / "Chapters" / "Chapter 2");
    // remove does nothing if the file is absent, so the gap exists whether or not the copied
    // content has a level 3 in this chapter.
    fs::remove(dir / "Chapters" / "Chapter 2" / "Level_3.json");
    for (int level = 1; level <= 10; ++level)
        if (level != 3)
            fs::copy_file(
                small,
                dir / "Chapters" / "Chapter 2" / ("Level_" + std::to_string(level) + ".json"),
                fs::copy_options::overwrite_existing);
    // These copies pass no overwrite option, so copy_file throws if the content ever gains a file
    // of that name. Level_07.json holds a number within range, but the leading zero makes it
    // differ from the Level_L.json form that the report asks for.
    fs::copy_file(small, dir / "Chapters" / "Chapter 2" / "Level_11.json");
    fs::copy_file(small, dir / "Chapters" / "Chapter 2" / "Level_07.json");
    fs::create_directories(dir / "Chapters" / "Chapter 4");
    fs::copy_file(small, dir / "Chapters" / "Chapter 4" / "Level_1.json");
    // Chapter 2, level 5 with seven ordinary enemies.
    {
        std::ifstream in(small);
        engine::Json level = engine::Json::parse(in);
        engine::Json& enemies = level["components"][0]["fields"]["Enemies"];
        // This is a copy and not a reference, because push_back on the children may move them in
        // memory. The enemies reference stays valid, since it points into the components, which
        // that push_back does not touch.
        const engine::Json second = level["children"][1];
        // Two enemies plus the five added here, 3 to 7, make seven, one more than the six that
        // fit. Each also joins the roster, and they stand at x = 30, 40 and so on to 70, well
        // apart from one another.
        for (int i = 3; i <= 7; ++i) {
            engine::Json e = second;
            e["name"] = "Enemy_" + std::to_string(i);
            e["position"] = {10.0 * i, 0, 0};
            level["children"].push_back(e);
            enemies.push_back("Enemy_" + std::to_string(i));
        }
        std::ofstream(dir / "Chapters" / "Chapter 2" / "Level_5.json") << level.dump(1);
    }
    testing::internal::CaptureStdout();
    app::check_content(dir);
    const std::string out = testing::internal::GetCapturedStdout();
    // The line for Level_5.json speaks of Level_1 because the file is a copy of the small level
    // and keeps the name written inside it. The path gives the real place; the object name comes
    // from the JSON.
    for (const char* says : {
             "content/Chapters/Chapter 2/Level_3.json: missing: a win of level 2 leads here",
             "content/Chapters/Chapter 2/Level_11.json: level 11 is outside 1 to 10",
             "content/Chapters/Chapter 2/Level_07.json: not named Chapters/Chapter C/Level_L.json",
             "content/Chapters/Chapter 4/Level_1.json: chapter 4 is outside 1 to 3",
             "content/Chapters/Chapter 2/Level_5.json: Level_1 LevelManagerNew.Enemies: 7 enemies: "
             "the enemy slots and the encounter track hold 6",
         })
        EXPECT_NE(out.find(says), std::string::npos) << says << "\n" << out;
    // Level 4 follows the gap but exists, so it must not be called missing: one absent level may
    // not make the rest of the chapter look absent.
    EXPECT_EQ(out.find("Chapter 2/Level_4.json: missing"), std::string::npos) << out;
    EXPECT_EQ(out.find("Chapter 4/Level_2.json"), std::string::npos)
        << "a chapter past the track has no gaps to report:\n"
        << out;
    fs::remove_all(dir);
}

}  // namespace
