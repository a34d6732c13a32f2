// --level C:L: read as a chapter and level of the game, and stored as the progress the scene
// opens on, as a level select would.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/options.hpp"
#include "app/session.hpp"

namespace fs = std::filesystem;

namespace {

TEST(LevelOption, ReadsAChapterAndLevelOfTheGameAndRefusesTheRest) {
    std::string error;
    auto o = app::parse_options({"--level", "2:3"}, error);
    ASSERT_TRUE(o) << error;
    ASSERT_TRUE(o->level);
    EXPECT_EQ(o->level->chapter, 2);
    EXPECT_EQ(o->level->level, 3);

    // Each entry breaks one rule: 4:1 and 1:11 go just past the top of a range, 0:5 and 1:0 fall
    // below it, and the others lack a half, add a third part, or carry letters, a sign or a space.
    for (const char* bad :
         {"4:1", "0:5", "1:11", "1:0", "2", "2:", ":3", "a:b", "2:3:4", "-1:2", "2: 3"}) {
        SCOPED_TRACE(bad);
        // Emptied on each pass, so the checks below can't match text left by the previous bad
        // value.
        error.clear();
        EXPECT_FALSE(app::parse_options({"--level", bad}, error));
        EXPECT_NE(error.find("--level"), std::string::npos) << error;
        EXPECT_NE(error.find(bad), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    error.clear();
    EXPECT_FALSE(app::parse_options({"--level"}, error));
    EXPECT_NE(error.find("needs a value"), std::string::npos) << error;
}

TEST(LevelOption, StoresTheProgressTheSceneOpensOn) {
    const fs::path dir =
        fs::temp_directory_path() / ("traceblade-level-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string error;
    auto o =
        app::parse_options({"--headless", "--data-dir", dir.string(), "--level", "3:7"}, error);
    ASSERT_TRUE(o) << error;
    {
        app::Session session;
        // init returns a value only on failure, and that value is the message to print.
        auto failed = session.init(*o, nullptr);
        ASSERT_FALSE(failed) << *failed;
        EXPECT_EQ(session.preferences().get_int("Chapter", 0), 3);
        EXPECT_EQ(session.preferences().get_int("Level", 0), 7);
    }
    // A second Preferences, loaded after the session's scope has closed, shows that the values
    // reached the disk. The fallback 0 differs from both 3 and 7, so a missing key fails too.
    engine::Preferences on_disk(dir);
    on_disk.load();
    EXPECT_EQ(on_disk.get_int("Chapter", 0), 3);
    EXPECT_EQ(on_disk.get_int("Level", 0), 7);
    fs::remove_all(dir);
}

}  // namespace
