// The analytics reports: one JSON object per line with the exact strings and flags, and a
// failing write reported once without stopping anything.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/analytics.hpp"
#include "engine/log.hpp"

namespace fs = std::filesystem;

namespace {

std::vector<nlohmann::json> read_lines(const fs::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(AnalyticsTest, ReportsAreOneJsonLineEachWithTheirStringsAndFlags) {
    const fs::path file = fs::path(::testing::TempDir()) / "tb-analytics.jsonl";
    fs::remove(file);
    {
        core::Analytics a(file);
        a.initialize();
        a.progression(core::ProgressionStatus::Start, "Chapter: 2", " Level: 3", "Level_Progress");
        a.game_started("Chapter: 2 Level: 3");
        a.progression(core::ProgressionStatus::Fail, "Chapter: 2", " Level: 3", "Level_Progress");
        a.game_finished(false, 0, "Chapter: 2 Level: 3");
        EXPECT_EQ(a.recent().size(), 5u);
    }
    const auto lines = read_lines(file);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0]["event"], "initialize");
    EXPECT_EQ(lines[1]["event"], "start");
    EXPECT_EQ(lines[1]["progression"],
              (nlohmann::json{"Chapter: 2", " Level: 3", "Level_Progress"}));
    EXPECT_EQ(lines[2]["service"], "publisher");
    EXPECT_EQ(lines[2]["level"], "Chapter: 2 Level: 3");
    EXPECT_EQ(lines[3]["event"], "fail");
    EXPECT_EQ(lines[4]["completed"], false);
    EXPECT_EQ(lines[4]["score"], 0);
    // A later run appends.
    core::Analytics again(file);
    again.game_finished(true, 0, "Chapter: 2 Level: 3");
    EXPECT_EQ(read_lines(file).size(), 6u);
    fs::remove(file);
}

TEST(AnalyticsTest, AFailingWriteIsReportedOnceAndTheReportsGoOnInMemory) {
    engine::LogCapture log;
    core::Analytics a("/dev/full");
    for (int i = 0; i < 3; ++i)
        a.game_started("Chapter: 1 Level: 1");
    int reported = 0;
    for (const std::string& line : log.lines)
        if (line.find("analytics: cannot write") != std::string::npos) ++reported;
    EXPECT_EQ(reported, 1);
    EXPECT_EQ(a.recent().size(), 3u);
    for (int i = 0; i < 300; ++i)
        a.initialize();
    EXPECT_EQ(a.recent().size(), core::Analytics::kRecentKept);
}

std::string text_of(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a later run finds must be whole lines only, whatever cut the last one short.
TEST(AnalyticsTest, TheFileHoldsOnlyWholeLinesAfterATornTailOrAFullDisk) {
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("tb-analytics-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "analytics.jsonl";
    // A run that died in the middle of a line.
    std::ofstream(file) << R"({"event":"initialize"})"
                        << "\n"
                        << R"({"completed":true,"ev)";
    {
        core::Analytics a(file);
        a.initialize();
    }
    auto lines = read_lines(file);
    ASSERT_EQ(lines.size(), 2u) << text_of(file);
    EXPECT_EQ(lines[1]["event"], "initialize");

    // A disk that fills part-way through a line: the part written is taken back.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{200, 200};
        setrlimit(RLIMIT_FSIZE, &small);
        engine::LogCapture quiet;
        core::Analytics a(file);
        for (int i = 0; i < 20; ++i)
            a.game_finished(true, 0, "Chapter: 1 Level: 1");
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    const std::string text = text_of(file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << text;
    EXPECT_LE(text.size(), 200u);
    {
        core::Analytics a(file);
        a.game_started("Chapter: 1 Level: 2");
    }
    lines = read_lines(file);  // every line parses
    EXPECT_EQ(lines.back()["event"], "game_started");
    fs::remove_all(dir);
}

// The data directory may be where another user can write: a link in place of the file is
// refused, and what it points at is left alone.
TEST(AnalyticsTest, ALinkInPlaceOfTheFileIsRefused) {
    const fs::path dir =
        fs::path(::testing::TempDir()) / ("tb-analytics-link-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path target = dir / "someone-elses.txt";
    std::ofstream(target) << "keep\n";
    fs::create_symlink(target, dir / "analytics.jsonl");
    engine::LogCapture log;
    core::Analytics a(dir / "analytics.jsonl");
    a.initialize();
    a.initialize();
    EXPECT_EQ(text_of(target), "keep\n");
    int reported = 0;
    for (const std::string& line : log.lines)
        if (line.find("analytics: cannot write analytics.jsonl (it is a symbolic link)") !=
            std::string::npos)
            ++reported;
    EXPECT_EQ(reported, 1);
    fs::remove_all(dir);
}

}  // namespace
