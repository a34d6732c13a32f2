// Encounters in the game world: the hero running into an enemy's trigger stops, the camera
// frames the enemy, the health bars and the enemy's pattern group come up, once; a boss's
// introduction runs its camera transition; the roster writes the kills that win the level.
#include <gtest/gtest.h>

#include <filesystem>

#include "combat/Enemy.hpp"
#include "combat/EnemyController.hpp"
#include "combat/EnemyRange.hpp"
#include "combat/LevelManager.hpp"
#include "combat/LevelManagerNew.hpp"
#include "combat/PlayerController.hpp"
#include "content/controllers.hpp"
#include "core/camera_framing.hpp"
#include "engine/templates.hpp"
#include "flow/MainManager.hpp"
#include "flow/SlotManager.hpp"
#include "support/game_fixture.hpp"
#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternsSpawner.hpp"

using engine::SceneObject;

namespace {

class Encounter : public support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        MainManager::bossfight = MainManager::gameover = false;
        build_world();
        hub = scene().find("Main Camera");
        flow = hub->get_component<MainManager>();
        ASSERT_NE(flow, nullptr);
        engine::Assets assets(std::filesystem::path(TRACEBLADE_TEST_DATA) / "levels");
        engine::TemplateLibrary lib(assets, world_->level_components(), world_->templates());
        std::string error;
        engine::Template t = lib.load("Chapters/Chapter 1/Level_1", error);
        ASSERT_TRUE(t) << error;
        level = engine::instantiate(scene(), t, nullptr, false);
        hero = scene().find("Player");
        frames(2);
    }
    // Places the hero just short of an enemy's trigger and lets the physics see it enter.
    void walk_into(SceneObject& range) {
        engine::Vec3 p = range.transform().position();
        hero->transform().set_position({p.x - 1.0f, 0, 0});
        frames(2);
        hero->transform().set_position({p.x, 0, 0});
        frames(3);
    }
    SceneObject* hub = nullptr;
    SceneObject* level = nullptr;
    SceneObject* hero = nullptr;
    MainManager* flow = nullptr;
};

TEST_F(Encounter, TheHeroMeetsAnEnemyOnceAndTheTurnComesUp) {
    EXPECT_EQ(flow->max_enemies, 2) << "the roster's two enemies, no boss";
    SceneObject* first = level->find("Enemy_1");
    auto* drawer = hub->get_component_in_children<PatterDrawerNew>(true);
    auto* prompt = hub->get_component<PatternsSpawner>();
    auto* framing = hub->get_component<core::CameraFraming>();
    const std::size_t targets_before = framing->CameraTargets().size();
    walk_into(*first->find("Range"));
    EXPECT_EQ(drawer->enemy.get(), first->get_component<Enemy>());
    EXPECT_EQ(prompt->_pattern, std::vector<std::string>{"0148"});
    EXPECT_TRUE(drawer->PlayerHealthbar->active_self());
    EXPECT_TRUE(drawer->EnemyHealthbar->active_self());
    ASSERT_EQ(framing->CameraTargets().size(), targets_before + 1);
    EXPECT_EQ(framing->CameraTargets().back().offset.y, 2.3f);
    // The trigger fires once: stepping out and back in opens nothing again.
    prompt->_pattern.clear();
    hero->transform().set_position({0, 0, 0});
    frames(3);
    walk_into(*first->find("Range"));
    EXPECT_TRUE(prompt->_pattern.empty());
    EXPECT_EQ(framing->CameraTargets().size(), targets_before + 1);
}

TEST_F(Encounter, ABossIntroductionMovesTheCameraBackAndOpensTheDuel) {
    SceneObject* second = level->find("Enemy_2");
    second->find("Range")->get_component<EnemyRange>()->Boss = true;
    flow->SwipeManager = &scene().create_object("SwipeManager");
    flow->SwipeManager->set_active(false);
    walk_into(*second->find("Range"));
    auto* framing = hub->get_component<core::CameraFraming>();
    EXPECT_FALSE(flow->SwipeManager->active_self()) << "the transition takes 1.5 s";
    // Only the depth is pulled back: the framing goes on bringing the boss into the picture.
    const float x0 = hub->transform().position().x;
    seconds(0.5f);
    EXPECT_GT(hub->transform().position().x, x0 + 0.2f);
    seconds(1.1f);
    EXPECT_FLOAT_EQ(hub->transform().position().z, -13.0f);
    for (std::size_t i = 0; i < framing->CameraTargets().size() && i < 2; ++i)
        EXPECT_FLOAT_EQ(framing->CameraTargets()[i].offset.y, 4.0f);
    EXPECT_TRUE(flow->SwipeManager->active_self());
    EXPECT_TRUE(hub->get_component<PatternsSpawner>()->_pattern.empty())
        << "the duel comes first: no patterns";
}

TEST_F(Encounter, ATimeOutLetsTheEnemyStrikeAndTheGroupStays) {
    SceneObject* first = level->find("Enemy_1");
    auto* foe = first->get_component<Enemy>();
    foe->Pattern1 = {"01", "12"};  // the second code of a turn is timed
    // The game's own enemy, so its strike lands on the hero.
    first->get_component<engine::AnimationController>()->set_definition(
        content::controller_def(scene(), "enemy"));
    if (!first->get_component<EnemyController>()) first->add_component<EnemyController>();
    auto* drawer = hub->get_component_in_children<PatterDrawerNew>(true);
    auto* prompt = hub->get_component<PatternsSpawner>();
    flow->InGame_Panel->set_active(true);  // play has started
    walk_into(*first->find("Range"));
    seconds(0.6f);
    auto at = [&](int i) {
        return drawer->Dots[i]->get_component<engine::UiRect>()->rect_in_canvas().center();
    };
    scene().input.pointer_down_at(at(0));
    frames(1);
    scene().input.pointer_move_to(at(1));
    frames(1);
    scene().input.pointer_up_at(at(1));
    frames(1);
    ASSERT_EQ(drawer->patterns_done, 1);
    auto* fighter = hero->get_component<PlayerController>();
    const int hp = fighter->hp;
    seconds(2.3f);  // two seconds for a code of two dots, then the enemy's strike
    EXPECT_EQ(drawer->patterns_done, 0);
    seconds(3.0f);
    EXPECT_LT(fighter->hp, hp) << "the enemy struck";
    EXPECT_EQ(foe->Current_Pattern, 0) << "the group stays";
    EXPECT_EQ(prompt->_pattern, (std::vector<std::string>{"01", "12"}));
    EXPECT_EQ(drawer->currentpattern, "01");
}

// The framing steps from enemy to enemy with the slots played out from the last one backward;
// stepping past the last enemy wins once, however often the step is called again.
TEST_F(Encounter, TheLevelManagerStepsTheFramingAndWinsOnce) {
    auto* framing = hub->get_component<core::CameraFraming>();
    auto* slots = hub->get_component<SlotManager>();
    ASSERT_NE(slots, nullptr);
    SceneObject* one = level->find("Enemy_1");
    SceneObject* two = level->find("Enemy_2");
    auto& steps = scene().create_object("Steps").add_component<LevelManager>();
    steps.Enemies = {engine::Ref<SceneObject>(*one), engine::Ref<SceneObject>(*two)};
    steps.Player = engine::Ref<SceneObject>(*hero);
    frames(2);
    auto framed = [&](SceneObject* o) {
        for (const core::FramingTarget& t : framing->CameraTargets())
            if (t.target.get() == o && !t.removing) return true;
        return false;
    };
    EXPECT_TRUE(framed(hero));
    EXPECT_TRUE(framed(one));
    EXPECT_FALSE(framed(two));
    EXPECT_EQ(slots->slot_count(), 2);

    steps.NextTarget();
    frames(1);
    EXPECT_FALSE(framed(one));
    EXPECT_TRUE(framed(two));
    EXPECT_EQ(slots->last_animated(), 1) << "the last slot plays out first";
    EXPECT_EQ(prefs().get_int("Level", 1), 1);

    steps.NextTarget();
    EXPECT_EQ(slots->last_animated(), 0);
    EXPECT_FALSE(framed(two));
    EXPECT_EQ(prefs().get_int("Level", 1), 2) << "the level is won";
    steps.NextTarget();
    EXPECT_EQ(prefs().get_int("Level", 1), 2) << "and won only once";
    EXPECT_EQ(steps.current(), 1);
}

}  // namespace
