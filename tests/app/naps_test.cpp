// Components that nap (waiting animation controllers, enemies standing by) must leave no trace
// of it: the same level, played by the same bot, once in a scene that lets them nap and once in
// one that steps everything every frame, shows the same fighters in the same places and states,
// to the bit, and writes the same lines, frame by frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "combat/Enemy.hpp"
#include "engine/animation.hpp"
#include "engine/log.hpp"
#include "engine/null_audio_output.hpp"
#include "flow/MainManager.hpp"
#include "tracing/PatterDrawerNew.hpp"

namespace fs = std::filesystem;

namespace {

std::string bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return std::to_string(u);
}

struct Played {
    std::vector<std::string> frames;  // what each frame left, one line per frame
    int napping_controllers = 0, napping_enemies = 0;
};

void describe(const engine::SceneObject& o, std::string& out, Played& run) {
    if (o.is_destroyed()) return;
    if (const auto* anim = o.get_component<engine::AnimationController>()) {
        out += o.name() + ":" + anim->current_state() + "@" + bits(anim->state_time()) + " ";
        run.napping_controllers += anim->napping();
    }
    if (const auto* enemy = o.get_component<Enemy>()) {
        const engine::Vec3 p = o.transform().position();
        out += "enemy " + bits(enemy->speed) + " " + bits(p.x) + " " + bits(p.y) +
               (enemy->getback ? " back" : "") + (enemy->getclose ? " close" : "") + " ";
        run.napping_enemies += enemy->napping();
    }
    for (const engine::Transform* child : o.transform().children())
        describe(child->object(), out, run);
}

Played play(const fs::path& dir, bool naps, int frames) {
    MainManager::bossfight = MainManager::gameover = false;
    PatterDrawerNew::attack_name.clear();
    fs::remove_all(dir);
    Played run;
    engine::LogCapture log;
    engine::NullAudioOutput audio;
    {
        app::Session session;
        app::Options o;
        o.data_dir = dir.string();
        o.level = app::Options::Level{1, 5};
        std::string error;
        o.autoplay = app::parse_skill("expert", error);
        EXPECT_FALSE(session.init(o, &audio));
        session.scene().allow_naps(naps);
        for (int f = 0; f < frames; ++f) {
            session.step(1.0f / 60.0f);
            std::string line;
            for (const engine::SceneObject* root : session.scene().roots())
                describe(*root, line, run);
            for (const std::string& l : log.lines)
                line += "| " + l;
            log.lines.clear();
            run.frames.push_back(std::move(line));
        }
        session.shutdown();
    }
    fs::remove_all(dir);
    return run;
}

TEST(Naps, ABossLevelPlaysTheSameWithNapsAsWithEveryComponentSteppedEachFrame) {
    const fs::path dir =
        fs::temp_directory_path() / ("traceblade-naps-" + std::to_string(getpid()));
    // The run in, the ordinary enemies, the boss's laugh and duel, the fight to its end.
    const int frames = 60 * 75;
    const Played napping = play(dir, true, frames);
    const Played stepped = play(dir, false, frames);
    ASSERT_EQ(napping.frames.size(), stepped.frames.size());
    for (std::size_t f = 0; f < napping.frames.size(); ++f)
        ASSERT_EQ(napping.frames[f], stepped.frames[f]) << "frame " << f;
    auto seen = [&](const std::string& what) {
        for (const std::string& f : napping.frames)
            if (f.find(what) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(seen("Boss:Laugh@")) << "the run reached the boss";
    EXPECT_TRUE(seen("Enemy Finsihed Attacking")) << "an enemy struck back";
    EXPECT_TRUE(seen(" back ")) << "an enemy backed off";
    EXPECT_EQ(stepped.napping_controllers + stepped.napping_enemies, 0);
    EXPECT_GT(napping.napping_controllers, frames) << "controllers took naps";
    EXPECT_GT(napping.napping_enemies, frames / 4) << "enemies standing by took naps";
}

}  // namespace
