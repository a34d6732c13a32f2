// The hero's two stances as the player sees them drawn: the katana through the run and the
// ordinary fights, bare fists once it has switched to fighting unarmed for the boss.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "boss/SwipeDetector.hpp"
#include "combat/PlayerController.hpp"
#include "engine/animation.hpp"
#include "flow/MainManager.hpp"
#include "render/draw_list.hpp"
#include "render/figure.hpp"
#include "support/game_fixture.hpp"

using engine::InputEvent;
using engine::SceneObject;

namespace {

class Stance : public support::GameFixture {
protected:
    // Whether the frame as drawn shows the hero's blade anywhere.
    bool blade_drawn() const {
        render::DrawList list;
        render::build_draw_list(scene(), list, render::Frame::fit({540, 960}));
        auto steel = [](engine::Color c) {
            const engine::Color s = render::kHeroSteel;
            return std::abs(c.r - s.r) < 0.01f && std::abs(c.g - s.g) < 0.01f &&
                   std::abs(c.b - s.b) < 0.01f;
        };
        for (const render::Command& c : list.commands()) {
            if (steel(c.color)) return true;
            for (const render::PathPoint& p : list.points(c))
                if (steel(p.color)) return true;
        }
        return false;
    }
    void touch(InputEvent::Kind kind, engine::Vec2 p) {
        scene().input.push({kind, 1, p, {}});
        frames(1);
    }
};

TEST_F(Stance, TheHeroFightsTheBossWithBareFists) {
    store_before_build("Level", 5);
    build_world();
    SceneObject* hub = scene().find("Main Camera");
    hub->get_component<MainManager>()->TaptoPlay();
    seconds(1.2f);
    EXPECT_TRUE(blade_drawn()) << "the hero runs in with its katana";
    ASSERT_TRUE(walk_into_boss_fight());
    ASSERT_TRUE(MainManager::bossfight);
    // The switch puts the katana away; the duel and the fight after it are fought unarmed.
    seconds(1.5f);
    auto* duel = hub->find("SwipeManager")->get_component<SwipeDetector>();
    EXPECT_FALSE(blade_drawn()) << "still holding the katana after the switch";
    touch(InputEvent::Kind::TouchDown, {300, 1400});
    float at = 300;
    bool blade_while_growing = false;
    for (int i = 0; i < 600 && !duel->over(); ++i) {
        at = at == 300 ? 400 : 300;
        touch(InputEvent::Kind::TouchMove, {at, 1400});
        blade_while_growing = blade_while_growing || blade_drawn();
    }
    EXPECT_FALSE(blade_while_growing) << "the katana shows while growing";
    touch(InputEvent::Kind::TouchUp, {at, 1400});
    ASSERT_TRUE(duel->over());
    // Through the transformation, a blow of the boss and the hero's recoil, then a combo of its
    // own.
    SceneObject* hero = scene().find("Player");
    auto& anim = *hero->get_component<engine::AnimationController>();
    auto* fighter = hero->get_component<PlayerController>();
    std::string shown;
    std::set<std::string> seen;
    for (int i = 0; i < 60 * 12 && shown.empty(); ++i) {
        if (i == 60 * 2) fighter->Getting_Hit();  // what the boss's strike calls at impact
        if (i == 60 * 10) anim.play("Attack_Gauntlet_3Combo_A_ALL_Root", 0, 0);
        frames(1);
        seen.insert(anim.current_state());
        if (blade_drawn()) shown = anim.current_state();
    }
    EXPECT_EQ(shown, "") << "the katana shows in the boss fight";
    EXPECT_TRUE(seen.count("Damage_Front_Small_ver_A") + seen.count("Damage_Front_Small_ver_B") +
                seen.count("Damage_Front_Small_ver_C"))
        << "the hero recoiled";
}

}  // namespace
