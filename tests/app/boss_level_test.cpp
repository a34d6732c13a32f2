// A boss level as a player meets it: the menu's trace, the ordinary enemies on the real dots,
// the boss's laugh and the camera pulling back, the swipe duel rubbed with the mouse, and the
// transformed hero tracing the boss down to the win screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/session.hpp"
#include "boss/SwipeDetector.hpp"
#include "combat/Enemy.hpp"
#include "combat/PlayerController.hpp"
#include "engine/null_audio_output.hpp"
#include "flow/MainManager.hpp"
#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternDrawerMainMenu.hpp"

namespace fs = std::filesystem;

namespace {

engine::Vec2 dot(int i) {
    return {540.0f + 290.0f * static_cast<float>(i % 3 - 1),
            1480.0f + 290.0f * static_cast<float>(i / 3 - 1)};
}

// Plays as a steady player: traces the code asked for, two frames a dot, and rubs the duel
// with six changes of direction a second. What it traces is read from the draw areas, as a
// person reads it off the prompt.
class Player {
public:
    explicit Player(app::Session& s) : s_(s) {}

    void step() {
        engine::Scene& scene = s_.scene();
        auto* duel = scene.find("Main Camera/SwipeManager");
        if (duel && duel->active_in_hierarchy() && !duel->get_component<SwipeDetector>()->over()) {
            rub();
        } else if (stroke_.empty()) {
            start_stroke(scene);
        }
        if (!stroke_.empty() && tick_++ % 2 == 0) {
            using K = engine::InputEvent::Kind;
            if (at_ < stroke_.size()) {
                s_.push_input(
                    {at_ == 0 ? K::PointerDown : K::PointerMove, 0, dot(stroke_[at_] - '0'), {}});
                ++at_;
            } else {
                s_.push_input({K::PointerUp, 0, dot(stroke_.back() - '0'), {}});
                stroke_.clear();
                at_ = 0;
                rest_ = 20;
            }
        }
        s_.step(1.0f / 60.0f);
    }
    int rubs = 0;

private:
    void start_stroke(engine::Scene& scene) {
        if (rest_ > 0) {
            --rest_;
            return;
        }
        auto* menu = scene.find("Main Camera/Canvas/MainMenu/MenuDrawArea");
        if (menu && menu->active_in_hierarchy()) {
            auto* d = menu->get_component<PatternDrawerMainMenu>();
            if (d && d->can_swipe_now && !d->currentpattern.empty()) stroke_ = d->currentpattern;
            return;
        }
        auto* area = scene.find("Main Camera/Canvas/InGame/DrawArea");
        if (!area || !area->active_in_hierarchy()) return;
        auto* d = area->get_component<PatterDrawerNew>();
        if (d && d->can_swipe_now && !d->currentpattern.empty()) stroke_ = d->currentpattern;
    }
    void rub() {
        using K = engine::InputEvent::Kind;
        if (!rubbing_) {
            s_.push_input({K::PointerDown, 0, {400, 1480}, {}});
            rubbing_ = true;
        } else if (tick_ % 10 == 0) {
            s_.push_input({K::PointerMove, 0, {(rubs++ % 2) ? 400.0f : 680.0f, 1480}, {}});
        }
        ++tick_;
    }

    app::Session& s_;
    std::string stroke_;
    std::size_t at_ = 0;
    int tick_ = 0;
    int rest_ = 0;
    bool rubbing_ = false;
};

class BossLevel : public ::testing::TestWithParam<int> {};

TEST_P(BossLevel, IsPlayedFromTheRunInThroughTheDuelToTheWin) {
    const int level = GetParam();
    const fs::path dir =
        fs::temp_directory_path() /
        ("traceblade-boss-" + std::to_string(getpid()) + "-" + std::to_string(level));
    fs::remove_all(dir);
    engine::NullAudioOutput audio;
    app::Session session;
    app::Options o;
    o.data_dir = (dir / "data").string();
    o.level = app::Options::Level{1, level};
    if (const char* record = std::getenv("TRACEBLADE_RECORD")) o.record = record;
    ASSERT_FALSE(session.init(o, &audio));
    session.set_screen(render::Frame::fit({1080, 1920}));
    Player player(session);
    engine::Scene& scene = session.scene();
    auto* win = scene.find("Main Camera/Canvas/Win");
    auto* hero = scene.find("Player");
    auto* boss = scene.find("Level_" + std::to_string(level) + "/Boss");
    ASSERT_NE(boss, nullptr);
    bool laughed = false, duel_seen = false;
    float duel_seconds = 0;
    int frame = 0;
    for (; frame < 60 * 240 && !win->active_self(); ++frame) {
        player.step();
        auto* anim = boss->get_component<engine::AnimationController>();
        laughed = laughed || anim->is_in_state("Laugh");
        auto* duel = scene.find("Main Camera/SwipeManager");
        if (duel->active_self() && !duel->get_component<SwipeDetector>()->over()) {
            duel_seen = true;
            duel_seconds += 1.0f / 60.0f;
        }
        ASSERT_FALSE(MainManager::gameover) << "the hero fell at frame " << frame;
    }
    ASSERT_TRUE(win->active_self()) << "no win after " << frame << " frames";
    // The fight's title goes with the fight: nothing of it stands over the win screen.
    auto* title = scene.find("Main Camera/Canvas/BossFight/BossLabel");
    ASSERT_NE(title, nullptr);
    for (int f = 0; f < 30; ++f, player.step())
        ASSERT_FALSE(title->active_in_hierarchy()) << f << " frames into the win screen";
    EXPECT_TRUE(laughed);
    EXPECT_TRUE(duel_seen);
    EXPECT_GT(duel_seconds, 2.0f);
    EXPECT_LT(duel_seconds, 8.0f) << "a steady rub wins the duel in a few seconds";
    EXPECT_TRUE(boss->get_component<Enemy>()->dead);
    EXPECT_NEAR(hero->transform().local_scale().x, 2.0f, 0.05f) << "the hero stays transformed";
    // The next level is stored; the tenth leads on to the next chapter.
    EXPECT_EQ(session.preferences().get_int("Level", 0), level % 10 + 1);
    EXPECT_EQ(session.preferences().get_int("Chapter", 0), level == 10 ? 2 : 1);
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(ChapterOne, BossLevel, ::testing::Values(5, 10));

}  // namespace
