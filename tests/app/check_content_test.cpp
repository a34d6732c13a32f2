// The content check: the game's own content passes, a broken copy fails with one line per
// problem naming the file, the path inside it and the field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/session.hpp"

namespace fs = std::filesystem;

namespace {

TEST(CheckContentTest, TheGameContentPassesABrokenCopyFailsOneLineAProblem) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(app::check_content(TRACEBLADE_TEST_CONTENT), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    const fs::path dir = fs::path(testing::TempDir()) / "tb-check-content";
    fs::remove_all(dir);
    fs::copy(TRACEBLADE_TEST_CONTENT, dir, fs::copy_options::recursive);
    std::ofstream(dir / "controllers" / "broken.json") << R"({"states": [{"name": "a"}]})";
    fs::create_directories(dir / "Chapters" / "Chapter 1");
    std::ifstream level(fs::path(TRACEBLADE_TEST_DATA) / "levels/Chapters/Chapter 1/Level_1.json");
    std::string text((std::istreambuf_iterator<char>(level)), std::istreambuf_iterator<char>());
    text.replace(text.find("\"3456\""), 6, "\"3459\"");
    std::ofstream(dir / "Chapters" / "Chapter 1" / "Level_1.json") << text;

    {
        std::ifstream in(dir / "game.json");
        std::string game((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        game.replace(game.find("\"0145\""), 6, "\"0246\"");  // 0 -> 2 jumps over dot 1
        std::ofstream(dir / "game.json") << game;
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(app::check_content(dir), 3);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("content/controllers/broken.json: states[0].length: missing"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("content/Chapters/Chapter 1/Level_1.json: Level_1/Enemy_2 "
                       "Enemy.Pattern1[0] = \"3459\": digit 9 names no dot"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("content/game.json"), std::string::npos) << out;
    EXPECT_EQ(out.find(dir.string()), std::string::npos) << "no machine path in the report";
    fs::remove_all(dir);
}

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
        std::string broken = text;
        broken.replace(broken.find(c.from), std::string(c.from).size(), c.to);
        std::ofstream(dir / "Chapters" / "Chapter 1" / "Level_1.json") << broken;
        testing::internal::CaptureStdout();
        EXPECT_GE(app::check_content(dir), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
    fs::remove_all(dir);
}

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
    hero.replace(at, 9, "\"Skill_Q\"");
    // The boss's four-cut combo losing a cut: the estimate of 40 would leave the boss alive.
    const std::size_t boss = hero.find("\"Attack_4combo_ALL_Root\"");
    ASSERT_NE(boss, std::string::npos);
    const std::size_t cut = hero.find("\"Enable_KatanaDamage\"", boss);
    ASSERT_LT(cut, hero.find('\n', boss));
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

}  // namespace
