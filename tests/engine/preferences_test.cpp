#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // Either the file's text, or what stands in the file's place.
    struct Case {
        const char* what;
        std::string text;
        void (*make)(const fs::path& file) = nullptr;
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
        // Refused before a byte is read: a pipe would block, /dev/zero would never end, a
        // huge (sparse) file would cost its size in memory.
        {"pipe", "", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
        {"endless", "", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
        {"huge", "",
         [](const fs::path& f) {
             std::ofstream(f, std::ios::binary) << "x";
             ASSERT_EQ(::truncate(f.c_str(), off_t{2} << 30), 0);
         }},
        {"folder", "", [](const fs::path& f) { fs::create_directory(f); }},
        // A link could make the game read, and then move aside, a file that is not its own.
        {"link", "",
         [](const fs::path& f) {
             Preferences elsewhere(fs::path("unused"));
             elsewhere.set_int("Level", 4);
             std::ofstream(f.parent_path() / "elsewhere.txt") << elsewhere.serialize();
             fs::create_symlink(f.parent_path() / "elsewhere.txt", f);
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path file = dir.path / "preferences.txt";
        if (c.make)
            c.make(file);
        else
            std::ofstream(file, std::ios::binary) << c.text;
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
                if (c.make) continue;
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

// A child that owns the directory saves again and again and tells the parent after each save
// that returned; it is killed at a random moment of a save, a hundred times, half of them
// while making saves that skip the flush to disk. The file then holds the last save told of or
// the one under way, never a mix and never an older one, and the next child can take the
// directory at once.
TEST(PreferencesTest, KilledDuringSaveLeavesOldOrNewValue) {
    TempDir dir;
    {
        Preferences p(dir.path);
        p.set_int("Level", 0);
        ASSERT_TRUE(p.save());
    }
    std::srand(7);
    int told = 0;  // the last value a child said it saved
    for (int round = 0; round < 100; ++round) {
        int acks[2];
        ASSERT_EQ(pipe(acks), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(acks[0]);
            Preferences p(dir.path);
            if (p.load() || p.claim_directory()) _exit(1);
            if (round % 2) {
                // Every other child's saves are light ones, unflushed: the rename alone holds.
                std::vector<std::string> light{"Level"};
                for (int k = 0; k < 200; ++k)
                    light.push_back("k" + std::to_string(k));
                p.set_light_keys(std::move(light));
            }
            for (int v = p.get_int("Level") + 1;; ++v) {
                p.set_int("Level", v);
                // Lots of keys make the write long enough to be cut.
                for (int k = 0; k < 200; ++k)
                    p.set_int("k" + std::to_string(k), v);
                if (!p.save()) _exit(2);
                if (write(acks[1], &v, sizeof v) != sizeof v) _exit(3);
            }
        }
        close(acks[1]);
        usleep(300 + static_cast<useconds_t>(std::rand() % 3000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Killed, not stopped by anything else (a failed save, a sanitizer's abort).
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "round " << round << ": the child failed, status " << WEXITSTATUS(status);
        for (int v = 0; read(acks[0], &v, sizeof v) == sizeof v;)
            told = v;
        close(acks[0]);
        Preferences q(dir.path);
        LogCapture log;
        ASSERT_FALSE(q.load()) << "round " << round << ": the file must never be damaged";
        const int level = q.get_int("Level", -1);
        EXPECT_TRUE(level == told || level == told + 1)
            << "round " << round << ": holds " << level << ", the last save told of was " << told;
        if (q.has_key("k0")) {
            EXPECT_EQ(q.get_int("k199"), level) << "one whole save, not a mix";
        }
        told = level;
    }
    // The next owner clears what the killed saves left behind.
    Preferences last(dir.path);
    EXPECT_FALSE(last.claim_directory());
    for (auto& e : fs::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos)
            << e.path().filename();
}

// Only progress waits for the disk: a save that changed light keys alone (the turn's counters)
// is atomic but makes no fsync; any other change flushes the whole file and its directory,
// counters saved before it included.
TEST(PreferencesTest, OnlySavesThatChangedProgressFlushToDisk) {
    TempDir dir;
    Preferences p(dir.path);
    p.set_light_keys({"at", "at2"});
    EXPECT_TRUE(p.light_key("at"));
    EXPECT_FALSE(p.light_key("Level"));
    EXPECT_FALSE(p.light_key("a"));
    struct Step {
        const char* what;
        void (*change)(Preferences&);
        std::uint64_t syncs;  // the fsyncs this save makes
    };
    const Step steps[] = {
        {"progress", [](Preferences& q) { q.set_int("Level", 2); }, 2},
        {"a counter", [](Preferences& q) { q.set_int("at", 1); }, 0},
        {"two counters", [](Preferences& q) { q.set_int("at", 2), q.set_int("at2", 3); }, 0},
        {"a counter dropped", [](Preferences& q) { q.delete_key("at2"); }, 0},
        {"nothing", [](Preferences&) {}, 0},
        {"a counter and progress",
         [](Preferences& q) { q.set_int("at", 3), q.set_int("Level", 3); }, 2},
        {"a setting", [](Preferences& q) { q.set_int("Sound", 0); }, 2},
        {"a setting set as it was", [](Preferences& q) { q.set_int("Sound", 0); }, 0},
        {"progress dropped", [](Preferences& q) { q.delete_key("Sound"); }, 2},
        {"everything dropped", [](Preferences& q) { q.delete_all(); }, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change(p);
        EXPECT_EQ(p.needs_sync(), s.syncs > 0);
        const std::uint64_t before = p.syncs();
        ASSERT_TRUE(p.save());
        EXPECT_EQ(p.syncs() - before, s.syncs);
        EXPECT_FALSE(p.needs_sync());
        Preferences q(dir.path);
        ASSERT_FALSE(q.load());
        EXPECT_EQ(q.values(), p.values()) << "every save is written, flushed or not";
    }

    // Counters saved unflushed, then progress: the flushed file holds both.
    p.set_int("at", 4);
    ASSERT_TRUE(p.save());
    p.set_int("Level", 5);
    const std::uint64_t before = p.syncs();
    ASSERT_TRUE(p.save());
    EXPECT_EQ(p.syncs() - before, 2u);
    Preferences q(dir.path);
    ASSERT_FALSE(q.load());
    EXPECT_EQ(q.get_int("at"), 4);
    EXPECT_EQ(q.get_int("Level"), 5);

    // A flushed save that failed leaves the flush owed to the next save, even a light one.
    TempDir blocked;
    Preferences r(blocked.path);
    r.set_light_keys({"at"});
    r.set_int("Level", 2);
    fs::create_directories(blocked.path / "preferences.txt" / "x");
    {
        LogCapture log;
        EXPECT_FALSE(r.save());
    }
    fs::remove_all(blocked.path / "preferences.txt");
    r.set_int("at", 1);
    EXPECT_TRUE(r.needs_sync());
    ASSERT_TRUE(r.save());
    EXPECT_EQ(r.syncs(), 3u) << "one fsync of the failed save's file, two of this one";
}

// What a power cut or a kill can leave of the light file: it counts only on top of the very
// file it followed; lost, cut short, stale or alone it is passed over (damage said in one
// line), progress is as last flushed, and the owner drops it.
TEST(PreferencesTest, ALightFileCountsOnlyOnTopOfItsOwnFile) {
    auto text_of = [](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    struct Case {
        const char* what;
        // Done to the light file after progress (Level 2, at 1) was flushed and at 3 saved
        // light; `old_light` is a light file of an earlier flushed state.
        void (*harm)(const fs::path& light, const fs::path& file, const std::string& old_light);
        int at;  // what a load then reads
        bool reported;
    };
    const Case cases[] = {
        {"left whole", [](const fs::path&, const fs::path&, const std::string&) {}, 3, false},
        {"lost", [](const fs::path& l, const fs::path&, const std::string&) { fs::remove(l); }, 1,
         false},
        {"cut short",
         [](const fs::path& l, const fs::path&, const std::string&) {
             fs::resize_file(l, fs::file_size(l) - 12);
         },
         1, true},
        {"emptied",
         [](const fs::path& l, const fs::path&, const std::string&) { fs::resize_file(l, 0); }, 1,
         true},
        {"from before the last flushed save",
         [](const fs::path& l, const fs::path&, const std::string& old) {
             std::ofstream(l, std::ios::binary) << old;
         },
         1, false},
        {"alone, its file gone",
         [](const fs::path&, const fs::path& f, const std::string&) { fs::remove(f); }, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::string old_light;
        {
            Preferences p(dir.path);
            p.set_light_keys({"at"});
            ASSERT_FALSE(p.load());
            ASSERT_FALSE(p.claim_directory());
            p.set_int("Level", 1);
            ASSERT_TRUE(p.save());
            p.set_int("at", 2);
            ASSERT_TRUE(p.save());
            old_light = text_of(p.light_file_path());
            p.set_int("Level", 2);
            p.set_int("at", 1);
            ASSERT_TRUE(p.save());
            EXPECT_FALSE(fs::exists(p.light_file_path())) << "a flushed save holds it all";
            p.set_int("at", 3);
            ASSERT_TRUE(p.save());
            c.harm(p.light_file_path(), p.file_path(), old_light);
        }
        LogCapture log;
        Preferences q(dir.path);
        const std::optional<std::string> report = q.load();
        EXPECT_EQ(report.has_value(), c.reported) << report.value_or("");
        EXPECT_EQ(log.lines.size(), c.reported ? 1u : 0u);
        EXPECT_EQ(q.get_int("at", -1), c.at);
        EXPECT_EQ(q.get_int("Level", -1), c.at < 0 ? -1 : 2) << "progress is never lost";
        ASSERT_FALSE(q.claim_directory());
        EXPECT_EQ(fs::exists(q.light_file_path()), c.at == 3) << "the owner drops what is no use";
        for (auto& e : fs::directory_iterator(dir.path))
            EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos)
                << e.path().filename();
    }
}

// Read access refused by permissions is not damage: the file stays, and is not saved over.
TEST(PreferencesTest, AFileUnreadableByPermissionStaysAndIsNotSavedOver) {
    TempDir dir;
    {
        Preferences p(dir.path);
        p.set_int("Level", 6);
        ASSERT_TRUE(p.save());
    }
    ASSERT_EQ(::chmod(dir.path.c_str(), 0777), 0);
    ASSERT_EQ(::chmod((dir.path / "preferences.txt").c_str(), 0), 0);
    // Root reads anything: the check runs as an ordinary user in a child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::getuid() == 0 && ::setuid(65534) != 0) _exit(90);
        LogCapture log;
        Preferences p(dir.path);
        auto report = p.load();
        if (!report || report->find("cannot be read (Permission denied)") == std::string::npos)
            _exit(91);
        if (p.get_int("Level", 1) != 1) _exit(92);
        p.set_int("Level", 2);
        if (p.save()) _exit(93);
        if (log.lines.size() != 1) _exit(94);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::chmod((dir.path / "preferences.txt").c_str(), 0644);
    Preferences q(dir.path);
    EXPECT_FALSE(q.load());
    EXPECT_EQ(q.get_int("Level"), 6) << "left as it was, never moved aside";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
}

TEST(PreferencesTest, AFailedSaveIsReportedOnceAndLeavesNoTemporaryFile) {
    TempDir dir;
    // The rename cannot replace a folder that holds something.
    fs::create_directories(dir.path / "preferences.txt" / "x");
    LogCapture log;
    Preferences p(dir.path);
    p.set_int("Level", 3);
    EXPECT_FALSE(p.save());
    p.set_int("Level", 4);
    EXPECT_FALSE(p.save());
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines.at(0).find("could not save"), std::string::npos) << log.lines.at(0);
    for (auto& e : fs::directory_iterator(dir.path))
        EXPECT_EQ(e.path().filename(), "preferences.txt") << "left behind";
}

// A second instance on the same data directory reads it, names the owner once and saves
// nothing; the owner's saves go on, and once it is gone the directory can be taken.
TEST(PreferencesTest, OneProcessOwnsADataDirectoryAtATime) {
    TempDir dir;
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t owner = fork();
    ASSERT_GE(owner, 0);
    if (owner == 0) {
        Preferences p(dir.path);
        p.load();
        if (p.claim_directory()) _exit(1);
        p.set_int("Level", 5);
        if (!p.save()) _exit(2);
        char c = 1;
        if (write(ready[1], &c, 1) != 1) _exit(3);
        if (read(done[0], &c, 1) != 1) _exit(4);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    {
        LogCapture log;
        Preferences second(dir.path);
        second.load();
        EXPECT_EQ(second.get_int("Level"), 5);
        auto held = second.claim_directory();
        ASSERT_TRUE(held);
        EXPECT_NE(held->find("in use by process " + std::to_string(owner)), std::string::npos)
            << *held;
        second.set_int("Level", 9);
        EXPECT_FALSE(second.save());
        EXPECT_EQ(log.lines.size(), 1u);
    }
    ASSERT_EQ(write(done[1], &c, 1), 1);
    int status = 0;
    waitpid(owner, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    Preferences after(dir.path);
    EXPECT_FALSE(after.load());
    EXPECT_EQ(after.get_int("Level"), 5) << "the second instance wrote nothing";
    EXPECT_FALSE(after.claim_directory());
    after.set_int("Level", 6);
    EXPECT_TRUE(after.save());
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

// Two writers that both save (say, an older build that takes no lock) each use a temporary
// file of their own, so neither ever publishes the other's half-written one.
TEST(PreferencesTest, TwoWritersNeverTearTheFile) {
    TempDir dir;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            Preferences p(dir.path);
            for (int v = 1;; ++v) {
                for (int k = 0; k < 200; ++k)
                    p.set_int("k" + std::to_string(k), v * 2 + w);
                if (!p.save()) _exit(1);
            }
        }
    }
    int torn = 0, read_ok = 0;
    for (int i = 0; i < 400; ++i) {
        usleep(500);
        Preferences q(dir.path);
        LogCapture log;
        if (!fs::exists(q.file_path())) continue;
        if (q.load()) {
            ++torn;
            continue;
        }
        ++read_ok;
        EXPECT_EQ(q.get_int("k0"), q.get_int("k199")) << "one whole save, not a mix";
    }
    for (pid_t w : writers) {
        kill(w, SIGKILL);
        int status = 0;
        waitpid(w, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "a writer's save failed";
    }
    EXPECT_EQ(torn, 0);
    EXPECT_GT(read_ok, 0);
}

}  // namespace

// A platform that keeps the file somewhere of its own too follows it through the hooks: it
// hears every successful save with the text now in the file, never a refused or failed one; it
// hears where a damaged file went; and its claim takes the place of the lock file.
TEST(PreferencesTest, HooksFollowSavesDamageAndTheClaim) {
    struct Heard {
        std::vector<std::string> saved;
        std::vector<fs::path> aside;
    };
    auto hooks = [](Heard& heard, std::optional<std::string> claim_answer) {
        Preferences::Hooks h;
        h.claim = [claim_answer] { return claim_answer; };
        h.saved = [&heard](std::string_view text) { heard.saved.emplace_back(text); };
        h.moved_aside = [&heard](const fs::path& p) { heard.aside.push_back(p); };
        return h;
    };
    auto file_text = [](const fs::path& f) {
        std::ifstream in(f, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };

    TempDir dir;
    const fs::path file = dir.path / "preferences.txt";
    std::ofstream(file, std::ios::binary) << "not preferences";
    {
        // The owner: the damaged file is told once, and each save's text is what the file holds.
        Heard heard;
        LogCapture log;
        Preferences p(dir.path);
        p.set_hooks(hooks(heard, std::nullopt));
        ASSERT_TRUE(p.load());
        ASSERT_EQ(heard.aside.size(), 1u);
        EXPECT_EQ(file_text(heard.aside[0]), "not preferences");
        EXPECT_FALSE(p.claim_directory());
        EXPECT_FALSE(fs::exists(dir.path / "preferences.lock")) << "the hook stands for the lock";
        p.set_int("Level", 3);
        ASSERT_TRUE(p.save());
        p.set_int("Level", 4);
        ASSERT_TRUE(p.save());
        ASSERT_EQ(heard.saved.size(), 2u);
        EXPECT_EQ(heard.saved[1], file_text(file));
        EXPECT_NE(heard.saved[0], heard.saved[1]);
        EXPECT_EQ(log.lines.size(), 1u) << "only the damage was reported";
        // Moved with the object, as the game world does when it opens its store.
        Preferences moved = std::move(p);
        moved.set_int("Level", 5);
        ASSERT_TRUE(moved.save());
        EXPECT_EQ(heard.saved.size(), 3u);
    }
    {
        // Another owner: its claim's line is reported once and every save is refused unheard.
        Heard heard;
        LogCapture log;
        Preferences p(dir.path);
        p.set_hooks(hooks(heard, "preferences: held elsewhere"));
        EXPECT_FALSE(p.load());
        auto held = p.claim_directory();
        ASSERT_TRUE(held);
        EXPECT_EQ(*held, "preferences: held elsewhere");
        EXPECT_FALSE(p.can_save());
        p.set_int("Level", 9);
        EXPECT_FALSE(p.save());
        EXPECT_TRUE(heard.saved.empty());
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(Preferences(dir.path).load(), std::nullopt);
    }
    {
        // A save that fails is not heard either.
        Heard heard;
        TempDir blocked;
        fs::create_directories(blocked.path / "preferences.txt" / "x");
        LogCapture log;
        Preferences p(blocked.path);
        p.set_hooks(hooks(heard, std::nullopt));
        p.set_int("Level", 2);
        EXPECT_FALSE(p.save());
        EXPECT_TRUE(heard.saved.empty());
    }
}
