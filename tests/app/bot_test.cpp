// The bot plays the real game through the screen and the input path: it wins what an ordinary
// player wins, a careless one loses somewhere, and a seed replays a run exactly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/bot.hpp"
#include "app/campaign.hpp"
#include "app/session.hpp"
#include "engine/null_audio_output.hpp"

namespace fs = std::filesystem;

namespace {

app::Options campaign(const char* skill) {
    app::Options o;
    std::string error;
    o.autoplay = app::parse_skill(skill, error);
    EXPECT_TRUE(o.autoplay) << error;
    o.campaign = true;
    return o;
}

// The seeds the ramp is played over: one in the quick suite; the full proof is
//   TRACEBLADE_RAMP_SEEDS=8 build/default/tests/test_app --gtest_filter='Bot.*Every*:Bot.*Ramp*'
int ramp_seeds() {
    const char* text = std::getenv("TRACEBLADE_RAMP_SEEDS");
    const int n = text ? std::atoi(text) : 1;
    return std::clamp(n, 1, 64);
}

std::vector<app::CampaignRun> campaigns(const char* skill, int seeds) {
    std::vector<app::CampaignRun> runs;
    for (int seed = 1; seed <= seeds; ++seed) {
        app::Options o = campaign(skill);
        o.seed = static_cast<std::uint64_t>(seed);
        runs.push_back(app::play_campaign(o));
    }
    return runs;
}

TEST(Bot, AnAveragePlayerWinsEveryLevelThereIsWithinItsTries) {
    for (const app::CampaignRun& run : campaigns("average", ramp_seeds())) {
        ASSERT_EQ(run.levels.size(), 30u) << "three chapters of ten levels";
        for (const app::LevelRun& level : run.levels) {
            SCOPED_TRACE(app::campaign_line(level));
            EXPECT_TRUE(level.loaded);
            EXPECT_TRUE(level.won);
            EXPECT_LE(level.tries, 3);
            EXPECT_GT(level.turns, 0);
            EXPECT_EQ(level.duel_low.has_value(), level.level == 5 || level.level == 10);
        }
    }
}

TEST(Bot, AnExpertWinsEveryLevelAtTheFirstTry) {
    for (const app::CampaignRun& run : campaigns("expert", ramp_seeds())) {
        ASSERT_EQ(run.levels.size(), 30u);
        for (const app::LevelRun& level : run.levels) {
            EXPECT_TRUE(level.won && level.tries == 1) << app::campaign_line(level);
        }
    }
}

// A careless player wins most of chapter 1 and loses more chapter by chapter, and the ramp
// has no cliff: no level (bosses aside) wins more than 30 points of tries less than the
// level before it. Over one or two seeds a share moves in steps of a third, so the step
// rule is held over four seeds or more.
TEST(Bot, APoorPlayersRampFallsChapterByChapterWithoutACliff) {
    const int seeds = std::max(2, ramp_seeds());
    double tries[3][10] = {}, wins[3][10] = {};
    for (const app::CampaignRun& run : campaigns("poor", seeds))
        for (const app::LevelRun& level : run.levels) {
            tries[level.chapter - 1][level.level - 1] += level.tries;
            wins[level.chapter - 1][level.level - 1] += level.won;
        }
    double chapter_share[3] = {};
    double before = 1;
    for (int c = 0; c < 3; ++c) {
        double t = 0, w = 0;
        for (int l = 0; l < 10; ++l) {
            ASSERT_GT(tries[c][l], 0) << c + 1 << ":" << l + 1 << " was played";
            t += tries[c][l], w += wins[c][l];
            if (l == 4 || l == 9) continue;  // a boss is a peak of its own
            const double share = wins[c][l] / tries[c][l];
            if (seeds >= 4) {
                EXPECT_LE(before - share, 0.3) << c + 1 << ":" << l + 1;
            }
            before = share;
        }
        chapter_share[c] = w / t;
    }
    EXPECT_GE(chapter_share[0], 0.6) << "chapter 1 is mostly won";
    EXPECT_GT(chapter_share[0], chapter_share[1]);
    EXPECT_GT(chapter_share[1], chapter_share[2]);
}

TEST(Bot, ACarelessPlayerLosesSomewhereAndTheTableSaysSo) {
    const app::CampaignRun run = app::play_campaign(campaign("poor"));
    int lost = 0, wrong = 0;
    for (const app::LevelRun& level : run.levels) {
        lost += !level.won;
        wrong += level.wrong;
        if (!level.won) {
            EXPECT_EQ(level.tries, 3) << app::campaign_line(level);
        }
    }
    EXPECT_GE(lost, 1);
    EXPECT_GT(wrong, 0);
    const std::string csv = app::campaign_csv(run);
    EXPECT_EQ(csv.rfind("chapter,level,played,won,tries,", 0), 0u);
    EXPECT_NE(app::campaign_summary(run).find(std::to_string(lost) + " lost"), std::string::npos);
}

// The table reads the health the boss's kick leaves, not what the hero had as the duel ended.
TEST(Bot, ALostDuelShowsTheHealthTheKickLeft) {
    app::Options o = campaign("expert:rub=0.5");
    o.level = app::Options::Level{1, 10};
    o.retries = 1;
    const app::CampaignRun run = app::play_campaign(o);
    ASSERT_FALSE(run.levels.empty());
    const app::LevelRun& boss = run.levels.front();
    EXPECT_FALSE(boss.won) << app::campaign_line(boss);
    EXPECT_EQ(boss.health, 0) << app::campaign_line(boss);
}

// The game's content with chapter 1's levels up to `last` only, so a run stops there.
fs::path content_up_to(const std::string& name, int last) {
    const fs::path dir = fs::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::copy(TRACEBLADE_TEST_CONTENT, dir, fs::copy_options::recursive);
    fs::remove_all(dir / "Chapters" / "Chapter 2");
    fs::remove_all(dir / "Chapters" / "Chapter 3");
    for (int level = last + 1; level <= 10; ++level)
        fs::remove(dir / "Chapters" / "Chapter 1" / ("Level_" + std::to_string(level) + ".json"));
    return dir;
}

TEST(Bot, TheSameSeedAndSkillPlayTheSameRun) {
    const fs::path dir = content_up_to("traceblade-seed", 5);
    app::Options o = campaign("average:wrong=0.2,hesitate=0.2");
    o.content_dir = dir.string();
    o.level = app::Options::Level{1, 4};
    o.seed = 11;
    const std::string first = app::campaign_csv(app::play_campaign(o));
    EXPECT_EQ(app::campaign_csv(app::play_campaign(o)), first);
    o.seed = 12;
    EXPECT_NE(app::campaign_csv(app::play_campaign(o)), first) << "another seed, another run";
    fs::remove_all(dir);
}

TEST(Bot, ALevelThatCannotBeLoadedIsReportedAndTheCampaignGoesOn) {
    const fs::path dir = content_up_to("traceblade-bad", 4);
    std::ofstream(dir / "Chapters" / "Chapter 1" / "Level_3.json") << "{\"name\": \"Level_3\", [";
    app::Options o = campaign("expert");
    o.content_dir = dir.string();
    o.level = app::Options::Level{1, 2};
    const app::CampaignRun run = app::play_campaign(o);
    ASSERT_GE(run.levels.size(), 3u);
    EXPECT_TRUE(run.levels[0].won);
    EXPECT_FALSE(run.levels[1].loaded);
    const std::string line = app::campaign_line(run.levels[1]);
    EXPECT_EQ(
        line.rfind("1:3   not played: level 1:3 could not be loaded: content/Chapters/Chapter "
                   "1/Level_3.json",
                   0),
        0u)
        << line;
    EXPECT_TRUE(run.levels[2].won) << "the run goes on";
    fs::remove_all(dir);
}

TEST(Bot, SkillsAreReadAsPresetsWithChangedFields) {
    std::string error;
    const auto expert = app::parse_skill("expert", error);
    const auto tuned = app::parse_skill("poor:speed=5,wrong=0", error);
    const auto fields = app::parse_skill("reaction=0.3", error);
    ASSERT_TRUE(expert && tuned && fields) << error;
    EXPECT_GT(expert->speed, app::parse_skill("poor", error)->speed);
    EXPECT_FLOAT_EQ(tuned->speed, 5);
    EXPECT_FLOAT_EQ(tuned->wrong, 0);
    EXPECT_FLOAT_EQ(tuned->reaction, app::parse_skill("poor", error)->reaction);
    EXPECT_FLOAT_EQ(fields->reaction, 0.3f);
    EXPECT_FLOAT_EQ(fields->speed, app::Skill{}.speed) << "fields alone change the average";
}

TEST(Bot, AutoplayWinsLevelOneFromTheMenuAndPressesOn) {
    const fs::path dir = fs::temp_directory_path() / ("traceblade-bot-" + std::to_string(getpid()));
    fs::remove_all(dir);
    engine::NullAudioOutput audio;
    app::Session session;
    app::Options o;
    o.data_dir = dir.string();
    o.autoplay = app::Skill{};
    ASSERT_FALSE(session.init(o, &audio));
    for (int i = 0; i < 60 * 120 && session.preferences().get_int("Level", 1) == 1; ++i)
        session.step(1.0f / 60.0f);
    ASSERT_EQ(session.preferences().get_int("Level", 1), 2) << "level 1 won";
    // The bot presses Next: level 2's menu comes up and is traced again.
    for (int i = 0; i < 60 * 10; ++i)
        session.step(1.0f / 60.0f);
    const auto* label = session.scene().find("Main Camera/Canvas/InGame/LevelLabel");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_component<engine::UiText>()->text, "LEVEL 2");
    session.shutdown();
    fs::remove_all(dir);
}

}  // namespace
