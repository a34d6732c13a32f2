#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/log.hpp"
#include "engine/preferences.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        char tmpl[] = "/tmp/tb-prefs-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

TEST(PreferencesTest, RoundTripAndDefaults) {
    TempDir dir;
    {
        Preferences p(dir.path);
        EXPECT_FALSE(p.load());
        EXPECT_FALSE(p.has_key("Level"));
        EXPECT_EQ(p.get_int("Level", 1), 1);
        p.set_int("Level", 7);
        p.set_int("at", -3);
        EXPECT_FALSE(p.set_int("bad key", 1));
        EXPECT_FALSE(p.set_int("", 1));
        ASSERT_TRUE(p.save());
    }
    Preferences q(dir.path);
    EXPECT_FALSE(q.load());
    EXPECT_EQ(q.get_int("Level"), 7);
    EXPECT_EQ(q.get_int("at"), -3);
    EXPECT_FALSE(q.has_key("bad key"));
}

TEST(PreferencesTest, DamagedFileIsKeptAsideAndReportedOnce) {
    struct Case {
        const char* what;
        std::string text;
    };
    Preferences good(fs::path("unused"));
    good.set_int("Level", 4);
    std::string valid = good.serialize();
    std::string flipped = valid;
    flipped[valid.find('4')] = '5';
    const Case cases[] = {
        {"garbage", "\x01\x02 not preferences"},
        {"cut short", valid.substr(0, valid.size() - 12)},
        {"bit flipped", flipped},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        { std::ofstream(dir.path / "preferences.txt", std::ios::binary) << c.text; }
        LogCapture log;
        Preferences p(dir.path);
        auto report = p.load();
        ASSERT_TRUE(report) << c.what;
        EXPECT_NE(report->find("damaged"), std::string::npos) << *report;
        EXPECT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_FALSE(p.has_key("Level")) << c.what;
        int aside = 0;
        for (auto& e : fs::directory_iterator(dir.path))
            if (e.path().filename().string().find(".damaged-") != std::string::npos) {
                ++aside;
                std::ifstream in(e.path(), std::ios::binary);
                std::string kept((std::istreambuf_iterator<char>(in)), {});
                EXPECT_EQ(kept, c.text) << "the damaged file is kept as it was";
            }
        EXPECT_EQ(aside, 1) << c.what;
        // The game goes on and can save over the defaults.
        p.set_int("Level", 1);
        EXPECT_TRUE(p.save());
    }
}

TEST(PreferencesTest, KilledDuringSaveLeavesOldOrNewValue) {
    TempDir dir;
    {
        Preferences p(dir.path);
        p.set_int("Level", 0);
        ASSERT_TRUE(p.save());
    }
    for (int round = 0; round < 20; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Preferences p(dir.path);
            p.load();
            for (int v = 1;; ++v) {
                p.set_int("Level", v);
                // Lots of keys make the write long enough to be cut.
                for (int k = 0; k < 200; ++k)
                    p.set_int("k" + std::to_string(k), v);
                p.save();
            }
        }
        usleep(2000 + 1500 * round);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        Preferences q(dir.path);
        LogCapture log;
        EXPECT_FALSE(q.load()) << "round " << round << ": the file must never be damaged";
        int level = q.get_int("Level", -1);
        EXPECT_GE(level, 0);
        if (q.has_key("k0")) {
            EXPECT_EQ(q.get_int("k199"), level) << "one whole save, not a mix";
        }
    }
}

}  // namespace
