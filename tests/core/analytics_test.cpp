// The analytics reports: one JSON object per line with the exact strings and flags, and a
// failing write reported once without stopping anything.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

}  // namespace
