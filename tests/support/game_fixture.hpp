#pragma once
// The game world of the real game, for scene tests: a throw-away data directory, the game's own
// content, frames at 60 per second through the real loop, and pointer input in screen pixels.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "content/game_world.hpp"
#include "engine/log.hpp"
#include "engine/preferences.hpp"

namespace support {

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("traceblade-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        world_.reset();
        std::filesystem::remove_all(dir_);
    }

    // A value stored by an earlier run, read when the world is built.
    void store_before_build(const std::string& key, int value) {
        engine::Preferences p(dir_);
        p.load();
        p.set_int(key, value);
        p.save();
    }

    // A fresh world (any earlier one goes first, as a restart would).
    void build_world(content::SceneSettings settings = {}, engine::AudioOutput* audio = nullptr) {
        content::WorldSettings w;
        w.scene = std::move(settings);
        build_from(std::move(w), audio);
    }

    // A world that opens one of the earlier play modes (content/prototypes/NAME.json).
    void build_prototype(const std::string& name, engine::AudioOutput* audio = nullptr) {
        content::WorldSettings w;
        w.prototype = name;
        build_from(std::move(w), audio);
    }
    // The world of these settings, on this test's data directory and content.
    void build_from(content::WorldSettings w, engine::AudioOutput* audio) {
        world_.reset();
        world_ = std::make_unique<content::GameWorld>();
        w.content_dir = content_dir_;
        w.data_dir = dir_;
        w.audio = audio;
        auto error = world_->init(w);
        ASSERT_FALSE(error) << *error;
        world_->scene().input.set_screen_size({1080, 1920});
        world_->ui_events().mouse_hover = false;
    }

    engine::Scene& scene() const { return world_->scene(); }
    engine::Preferences& prefs() const { return world_->preferences(); }
    core::Haptics& haptics() const { return world_->haptics(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            world_->step(1.0f / 60.0f);
    }
    void seconds(float s) { frames(static_cast<int>(std::ceil(s * 60.0f))); }

    // In a boss level: sets the hero down just short of the boss's trigger and lets it walk in,
    // so the boss fight opens through the real encounter. False when the level has no boss.
    bool walk_into_boss_fight(const std::string& boss_path = "Level_5/Boss") {
        engine::SceneObject* boss = scene().find(boss_path);
        engine::SceneObject* hero = scene().find("Player");
        engine::SceneObject* range = boss ? boss->find("Range") : nullptr;
        if (!hero || !range) return false;
        hero->transform().set_position({range->transform().position().x - 1.2f, 0, 0});
        seconds(0.3f);
        return true;
    }

    std::filesystem::path dir_;
    // The game's own content; a test may point it at a copy it has changed.
    std::filesystem::path content_dir_ = TRACEBLADE_TEST_CONTENT;
    std::unique_ptr<content::GameWorld> world_;
    engine::LogCapture log_;
};

}  // namespace support
