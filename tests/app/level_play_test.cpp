// Whole levels through the game as a player meets it: the menu's trace, the run, every turn on
// the real dots, and the win or the game over, from an input script through the session.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "core/analytics.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/ui.hpp"
#include "flow/MainManager.hpp"
#include "flow/TutoManager.hpp"

namespace fs = std::filesystem;

namespace {

// Canvas centre of dot i of the draw area (menu and fight draw areas lie at the same place).
std::pair<int, int> dot(int i) {
    return {540 + 290 * (i % 3 - 1), 1480 + 290 * (i / 3 - 1)};
}

// A stroke through a code from frame f, two frames a dot, lifted at the end.
void trace(std::string& script, int f, const std::string& code) {
    auto [x, y] = dot(code[0] - '0');
    script += std::to_string(f) + " down " + std::to_string(x) + " " + std::to_string(y) + "\n";
    for (std::size_t j = 1; j < code.size(); ++j) {
        std::tie(x, y) = dot(code[j] - '0');
        script += std::to_string(f + 2 * static_cast<int>(j)) + " move " + std::to_string(x) + " " +
                  std::to_string(y) + "\n";
    }
    script += std::to_string(f + 2 * static_cast<int>(code.size())) + " up " + std::to_string(x) +
              " " + std::to_string(y) + "\n";
}

struct Play : ::testing::Test {
    fs::path dir;
    engine::NullAudioOutput audio;
    std::unique_ptr<app::Session> session;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("traceblade-play-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        session.reset();
        fs::remove_all(dir);
    }
    void start(const std::string& script) {
        std::ofstream(dir / "script.txt") << script;
        app::Options o;
        o.data_dir = (dir / "data").string();
        o.input_script = (dir / "script.txt").string();
        session = std::make_unique<app::Session>();
        ASSERT_FALSE(session->init(o, &audio));
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            session->step(1.0f / 60.0f);
    }
    engine::SceneObject* panel(const char* name) {
        return session->scene().find(std::string("Main Camera/Canvas/") + name);
    }
    bool reported(const std::string& what) {
        for (const std::string& line : session->scene().service<core::Analytics>()->recent())
            if (line.find(what) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Play, LevelOneIsWonFromTheMenuTraceToTheWinScreen) {
    std::string script;
    trace(script, 30, "0145");  // the level's unlock pattern
    int f = 300;
    // The bandit's three groups, then the thug's two.
    for (const char* code : {"14", "036", "0147", "01", "345"}) {
        trace(script, f, code);
        f += 300;
    }
    start(script);
    frames(60);
    EXPECT_TRUE(reported("\"start\""));
    for (int i = 0; i < 2400 && !panel("Win")->active_self(); ++i)
        frames(1);
    ASSERT_TRUE(panel("Win")->active_self());
    // Confetti rains over the win screen, then comes to rest out of view.
    auto confetti_in_view = [&] {
        int n = 0;
        for (engine::Transform* piece : panel("Confetti")->transform().children()) {
            const engine::SceneObject& o = piece->object();
            const engine::PixelRect r = o.get_component<engine::UiRect>()->rect_in_canvas();
            n += o.active_in_hierarchy() && r.center().y > 0 && r.center().y < 1920;
        }
        return n;
    };
    frames(60);
    EXPECT_GT(confetti_in_view(), 12);
    frames(400);
    EXPECT_EQ(confetti_in_view(), 0);
    EXPECT_EQ(session->preferences().get_int("Level", 0), 2) << "the stored level advanced";
    EXPECT_TRUE(reported("\"complete\""));
    EXPECT_TRUE(reported("\" Level: 1\""));
    EXPECT_EQ(MainManager::gameover, false);
}

TEST_F(Play, LevelOneIsLostToStrikesThenRetriedFromTheStart) {
    std::string script;
    trace(script, 30, "0145");
    // Wrong traces, turn after turn: each lets the enemy strike twice for 5.
    for (int f = 300; f < 300 + 12 * 280; f += 280)
        trace(script, f, "012");
    start(script);
    frames(300 + 12 * 280 + 200);
    ASSERT_TRUE(MainManager::gameover);
    EXPECT_TRUE(panel("GameOver")->active_self());
    EXPECT_FALSE(panel("GameOver/Reason")->active_self()) << "strikes lost it, not the duel";
    EXPECT_TRUE(reported("\"fail\""));
    EXPECT_EQ(session->preferences().get_int("Level", 0), 1);
    // No new turn once the hero has died.
    engine::SceneObject* area = panel("InGame/DrawArea");
    EXPECT_FALSE(area->active_self());
    // Retry: the same level again, from the menu.
    auto* flow = session->scene().find("Main Camera")->get_component<MainManager>();
    flow->Retry();
    frames(2);
    EXPECT_FALSE(MainManager::gameover);
    EXPECT_TRUE(panel("MainMenu")->active_self());
    EXPECT_EQ(session->preferences().get_int("Level", 0), 1);
}

// A first-time player is taught on the way: where a trace starts before the first fight,
// tracing in order on the run to the second, and the countdown once a trace there is won.
TEST_F(Play, TheFirstLevelTeachesItsThreeLessonsInTurn) {
    app::Options o;
    o.data_dir = (dir / "data").string();
    std::string error;
    o.autoplay = app::parse_skill("expert", error);
    session = std::make_unique<app::Session>();
    ASSERT_FALSE(session->init(o, &audio));
    session->set_screen(render::Frame::fit({1080, 1920}));
    std::vector<std::string> stages;
    std::vector<std::string> hints_seen;
    for (int i = 0; i < 60 * 90 && !panel("Win")->active_self(); ++i) {
        frames(1);
        if (!TutoManager::tuto.empty() && (stages.empty() || stages.back() != TutoManager::tuto))
            stages.push_back(TutoManager::tuto);
        for (const char* hint : {"InGame/Tuto_1", "InGame/Tuto_2", "InGame/Tuto_3"})
            if (panel(hint)->active_in_hierarchy() &&
                (hints_seen.empty() || hints_seen.back() != hint))
                hints_seen.push_back(hint);
    }
    ASSERT_TRUE(panel("Win")->active_self());
    EXPECT_EQ(stages, (std::vector<std::string>{"tuto1", "tuto2", "tuto3"}));
    EXPECT_EQ(hints_seen,
              (std::vector<std::string>{"InGame/Tuto_1", "InGame/Tuto_2", "InGame/Tuto_3"}));
}

}  // namespace
