// The fight's feedback: both health bars, the rage meter and rage mode with its signs, and the
// praise comment feeding the meter by how much of the countdown was left.
#include <gtest/gtest.h>

#include <array>

#include "combat/Comment.hpp"
#include "combat/PlayerController.hpp"
#include "combat/PlayerHealthBar.hpp"
#include "combat/RageManager.hpp"
#include "content/panels.hpp"
#include "engine/effects.hpp"
#include "engine/frame_loop.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/ui.hpp"
#include "flow/MainManager.hpp"
#include "presentation/AudioManager.hpp"
#include "support/game_fixture.hpp"

using engine::SceneObject;

namespace {

// The tint of a filled bar. filled() compares red, green and alpha with it exactly and leaves blue
// out.
constexpr engine::Color kFilled{1, 0, 0, 1};

// Wires the hero, both health bars, the rage meter and the praise comment by hand, so a test can
// call their methods directly and see what reaches the others. The raw pointers are borrowed: the
// scene owns the objects and components behind them.
struct RageScene : ::testing::Test {
    engine::NullAudioOutput audio;  // outlives the scene, whose sources stop on it
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    PlayerController* hero = nullptr;
    PlayerHealthBar* bar = nullptr;
    EnemyHealthBar* enemy_bar = nullptr;
    RageManager* meter = nullptr;
    Comment* comment = nullptr;
    // Same order as meter->rages_bars: index 0 fills first and index 4 last.
    std::array<engine::UiImage*, 5> bars{};
    engine::UiImage* progress = nullptr;
    engine::UiText* plus = nullptr;
    SceneObject* fire = nullptr;
    SceneObject* timer = nullptr;
    engine::UiRect* timer_bar = nullptr;

    // Gives every object a UiRect, which callers fetch with get_component. Names need not be
    // unique: the five rage bars are all called "Bar" and are told apart by their place in the
    // array.
    SceneObject& ui(SceneObject* parent, const char* name) {
        SceneObject& o = scene.create_object(name, parent);
        o.add_component<engine::UiRect>();
        return o;
    }

    // Everything is created and linked before the single frame at the end, so the components take
    // their first step with their references set, and tests begin after that step.
    RageScene() {
        scene.set_service<engine::AudioOutput>(&audio);
        content::build_sound_cues(scene);
        hero = &scene.create_object("Player").add_component<PlayerController>();
        SceneObject& canvas = scene.create_object("Canvas");
        SceneObject& hp = ui(&canvas, "PlayerHealthbar");
        bar = &hp.add_component<PlayerHealthBar>();
        bar->Player = hero;
        bar->_Healthbar = ui(&hp, "Fill").get_component<engine::UiRect>();
        bar->txt_hp = &ui(&hp, "Text").add_component<engine::UiText>();
        bar->name_txt = &ui(&hp, "Name").add_component<engine::UiText>();
        bar->UIFireLoop = &ui(&hp, "UIFireLoop");
        bar->RagePanel = &ui(&hp, "RagePanel");
        bar->FireTrail = &scene.create_object("FireTrail");
        // The signs start switched off, so finding one active later proves that rage turned it on.
        for (SceneObject* o : {bar->UIFireLoop.get(), bar->RagePanel.get(), bar->FireTrail.get()})
            o->set_active(false);

        SceneObject& eh = ui(&canvas, "EnemyHealthbar");
        enemy_bar = &eh.add_component<EnemyHealthBar>();
        enemy_bar->_EnemyHealthBar = ui(&eh, "Fill").get_component<engine::UiRect>();
        enemy_bar->EnemyHealth = &ui(&eh, "Text").add_component<engine::UiText>();

        SceneObject& rage = ui(&canvas, "Rage");
        meter = &rage.add_component<RageManager>();
        for (int i = 0; i < 5; ++i) {
            bars[static_cast<std::size_t>(i)] = &ui(&rage, "Bar").add_component<engine::UiImage>();
            meter->rages_bars[static_cast<std::size_t>(i)] =
                &bars[static_cast<std::size_t>(i)]->object();
        }
        progress = &ui(&rage, "Progress").add_component<engine::UiImage>();
        meter->ProgressBar = &progress->object();
        // The meter is handed the outer object, while the amount is written to the label on its
        // child. That child is what the tests read.
        SceneObject& plus_obj = ui(&rage, "Plus");
        plus = &ui(&plus_obj, "Label").add_component<engine::UiText>();
        meter->PlusAmount = &plus_obj;
        fire = &ui(&rage, "FireRage");
        fire->set_active(false);
        meter->FireRage = fire;
        // The link runs both ways and both halves are needed: a full meter lights the bar's signs,
        // and StopRage() on the bar empties the meter.
        meter->playerHealthBar = bar;
        bar->rageManager = meter;

        timer = &ui(&canvas, "Timer");
        timer_bar = ui(timer, "Bar").get_component<engine::UiRect>();
        SceneObject& said = ui(&canvas, "Comment");
        comment = &said.add_component<Comment>();
        comment->comment_txt = &said.add_component<engine::UiText>();
        comment->good_comments = {"Good!"};
        comment->perfect_comments = {"Perfect!"};
        // The comment finds out about the countdown from these two objects: whether the timer is
        // shown, and the x scale of its bar. No real countdown runs here; the tests set both by
        // hand.
        comment->TimerParent = timer;
        comment->TimerProgressBar = timer_bar;
        comment->playerHealthbar = bar;
        comment->rageManager = meter;
        frames(1);
    }
    // Steps of a fixed sixtieth of a second make delays countable: 3 frames are 0.05 s and 7 are
    // about 0.117 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            loop.step(1.0f / 60.0f);
    }
    int filled() const {
        int n = 0;
        for (auto* b : bars)
            if (b->color.r == kFilled.r && b->color.g == kFilled.g && b->color.a == kFilled.a) ++n;
        return n;
    }
    bool fire_loop_playing() const { return AudioManager::Instance->FireLoopSFX->is_playing(); }
};

// The count starts at -1 and acts as the index of the last filled bar. Adding two gives 1, then 3,
// then 5: bars 0 and 1, bars 2 and 3, then bar 4 alone, as there is no bar 5.
TEST_F(RageScene, ThreeFastTracesFillTheMeterAndRageFollowsATenthLater) {
    const int expected_rages[] = {1, 3, 5};
    for (int i = 0; i < 3; ++i) {
        meter->AddTwo();
        EXPECT_EQ(meter->number_of_rages, expected_rages[i]);
    }
    EXPECT_EQ(filled(), 5) << "the third fills only bar 4";
    EXPECT_FLOAT_EQ(progress->fill_amount, 1.0f);
    EXPECT_EQ(plus->text, "+2");
    EXPECT_FALSE(hero->rage);
    // Both sides of the tenth of a second are checked: 3 frames make 0.05 s, too early, and 4 more
    // make 7/60 s, just past it.
    frames(3);
    EXPECT_FALSE(meter->isRaging) << "a tenth of a second first";
    frames(4);
    EXPECT_TRUE(meter->isRaging);
    EXPECT_TRUE(hero->rage);
    EXPECT_TRUE(fire->active_self());
    EXPECT_TRUE(bar->UIFireLoop->active_self());
    EXPECT_TRUE(bar->RagePanel->active_self());
    EXPECT_TRUE(bar->FireTrail->active_self());
    EXPECT_TRUE(fire_loop_playing());
    // Raging: the meter takes nothing more.
    meter->AddOne();
    EXPECT_EQ(meter->number_of_rages, 5);

    // Stopping goes through the bar, yet the meter must be emptied too. The count returns to -1
    // rather than 0, so that the next AddOne() fills bar 0 again.
    bar->StopRage();
    EXPECT_FALSE(hero->rage);
    EXPECT_FALSE(meter->isRaging);
    EXPECT_EQ(meter->number_of_rages, -1);
    EXPECT_EQ(filled(), 0);
    EXPECT_FLOAT_EQ(progress->fill_amount, 0.0f);
    EXPECT_FALSE(bar->FireTrail->active_self());
    EXPECT_FALSE(fire_loop_playing());
}

// One bar at a time takes the count from -1 to 4, a fifth of the progress bar each, so the fifth
// call fills the meter without ever reaching the 5 that three double steps give.
TEST_F(RageScene, FairTracesFillOneBarEachAndThePraiseJudgesTheTimeLeft) {
    for (int i = 0; i < 5; ++i) {
        meter->AddOne();
        EXPECT_FLOAT_EQ(progress->fill_amount, 0.2f * static_cast<float>(i + 1));
        EXPECT_EQ(filled(), i + 1);
    }
    frames(7);
    EXPECT_TRUE(hero->rage);
    // Empties the meter, so the cases below count up from -1.
    bar->StopRage();

    struct Case {
        float left;
        int rages_after;
        const char* text;
    };
    // The cases share one meter, so the counts add up: 0.66 left earns two (-1 to 1), 0.33 earns
    // one (1 to 2), and 0.32 earns nothing (still 2). The values sit at the edges of the steps,
    // and reordering the rows would change the expected counts.
    const Case cases[] = {{0.66f, 1, "Perfect!"}, {0.33f, 2, "Perfect!"}, {0.32f, 2, "Perfect!"}};
    timer->set_active(true);
    comment->comment_txt->text = "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        timer_bar->transform().set_local_scale({c.left, 1, 1});
        comment->_Comment();
        EXPECT_EQ(meter->number_of_rages, c.rages_after);
        EXPECT_EQ(comment->comment_txt->text, c.text) << "a late trace keeps the text it had";
    }
    // No countdown shown: a good comment, and rage mode ends.
    timer->set_active(false);
    // The cases left the count at 2, so these two calls are enough to pass the last bar, index 4,
    // and 7 frames then cover the delay.
    meter->AddTwo();
    meter->AddTwo();
    frames(7);
    // Rage has to be on here, or the check below that the comment ended it would pass without
    // proving anything.
    ASSERT_TRUE(hero->rage);
    comment->_Comment();
    EXPECT_EQ(comment->comment_txt->text, "Good!");
    EXPECT_FALSE(hero->rage);
    EXPECT_EQ(meter->number_of_rages, -1);
}

// Neither bar waits for a frame: text and scale are read straight after each call.
TEST_F(RageScene, BarsShowHealthAsAShareOfFull) {
    enemy_bar->ResetHealth(90);
    EXPECT_EQ(enemy_bar->EnemyHealth->text, "90");
    EXPECT_FLOAT_EQ(enemy_bar->_EnemyHealthBar->transform().local_scale().x, 1.0f);
    enemy_bar->ReduceHP(80);
    EXPECT_EQ(enemy_bar->EnemyHealth->text, "80");
    // The share is of the health given to ResetHealth(), not of 100: 80 of 90 leaves the bar at
    // about 0.889.
    EXPECT_FLOAT_EQ(enemy_bar->_EnemyHealthBar->transform().local_scale().x, 80.0f / 90.0f);
    // Setting hp alone is followed by DisplayHP() to bring the bar up to date. The hero's full
    // health is 100, so 45 shows as 0.45.
    hero->hp = 45;
    bar->DisplayHP();
    EXPECT_EQ(bar->txt_hp->text, "45");
    EXPECT_FLOAT_EQ(bar->_Healthbar->transform().local_scale().x, 0.45f);
    bar->ResetHealth();
    EXPECT_EQ(bar->txt_hp->text, "100");
}

// The game's own scene wires every sign of rage: the bar's fire, the blade's fire (the fists'
// in the duel) and the rage panel come on together and go out together.
class RageSigns : public support::GameFixture {};

TEST_F(RageSigns, TheGameSceneShowsEverySignOfRage) {
    build_world();
    auto* bar = scene().find("Main Camera")->get_component_in_children<PlayerHealthBar>(true);
    ASSERT_NE(bar, nullptr);
    const std::array<SceneObject*, 3> ordinary = {bar->UIFireLoop.get(), bar->RagePanel.get(),
                                                  bar->FireTrail.get()};
    for (SceneObject* o : ordinary)
        ASSERT_NE(o, nullptr);
    // The fists' trails must be wired even though this test expects them to stay dark. Without
    // these checks a missing reference would crash the later look at punch1.
    ASSERT_NE(bar->FireTrail_punch1.get(), nullptr);
    ASSERT_NE(bar->FireTrail_punch2.get(), nullptr);
    bar->Rage();
    frames(1);
    for (SceneObject* o : ordinary)
        EXPECT_TRUE(o->active_self()) << o->name();
    // An active object is not enough for the blade's fire: its particle effect has to be running
    // as well.
    EXPECT_TRUE(bar->FireTrail->get_component<engine::ParticleEffect>()->is_playing());
    EXPECT_FALSE(bar->FireTrail_punch1->active_self());
    bar->StopRage();
    for (SceneObject* o : ordinary)
        EXPECT_FALSE(o->active_self()) << o->name();
}

TEST_F(RageSigns, InABossFightRageLightsTheFistsNotTheBlade) {
    // Level 5 ends in a boss, which the walk below needs. The level is stored first because the
    // world is built from what is stored.
    store_before_build("Level", 5);
    build_world();
    SceneObject* hub = scene().find("Main Camera");
    auto* bar = hub->get_component_in_children<PlayerHealthBar>(true);
    hub->get_component<MainManager>()->TaptoPlay();
    seconds(1.2f);
    SceneObject* blade = bar->FireTrail.get();
    SceneObject* fists[] = {bar->FireTrail_punch1.get(), bar->FireTrail_punch2.get()};
    // These two are not opposites: with one fist lit and the other dark both are false, so a
    // half-done switch fails whichever is expected.
    auto fists_lit = [&] { return fists[0]->active_self() && fists[1]->active_self(); };
    auto fists_out = [&] { return !fists[0]->active_self() && !fists[1]->active_self(); };
    // Raging on the way, the hero meets the boss: the blade's fire moves to the fists.
    bar->Rage();
    // The blade must be burning before the fight, or finding it dark afterwards would not show
    // that the fire moved.
    ASSERT_TRUE(blade->active_self());
    ASSERT_TRUE(walk_into_boss_fight());
    ASSERT_TRUE(MainManager::bossfight);
    EXPECT_FALSE(blade->active_self());
    EXPECT_TRUE(fists_lit());
    // Rage ending in the boss fight puts the fists out; rage coming back lights them, not the
    // blade the hero no longer holds.
    bar->StopRage();
    EXPECT_TRUE(fists_out());
    // Rage starts afresh inside the fight here, a different path from the one above, where it was
    // already on when the fight began.
    bar->Rage();
    frames(1);
    EXPECT_TRUE(fists_lit());
    EXPECT_FALSE(blade->active_self());
    bar->StopRage();
    EXPECT_TRUE(fists_out());
    EXPECT_FALSE(blade->active_self());
}

}  // namespace
