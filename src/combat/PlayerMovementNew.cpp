/*
 * Moves the hero along x and decides what follows each attack. FinishedAttacking passes the turn
 * to a living enemy through SetDistance, reports a win, or heals the hero and sets run.
 * SetDistance lets the enemy strike at once if there is room; otherwise it sets getback, and
 * update carries out the retreat over the following frames until it can call EnemyTurntoAttack.
 * The enemy and MainManager are both reached through cam, which start fills in.
 */
#include "combat/PlayerMovementNew.hpp"

#include <algorithm>
#include <cmath>

#include "combat/Enemy.hpp"
#include "combat/PlayerController.hpp"
#include "combat/PlayerHealthBar.hpp"
#include "engine/animation.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/visual.hpp"
#include "flow/MainManager.hpp"
#include "tracing/PatterDrawerNew.hpp"

PlayerMovementNew::PlayerMovementNew() {
    // These strings are the names the two methods are called by, so renaming a method must leave
    // them as they are.
    register_operation("anim_ignore_collision", [this] { anim_ignore_collision(); });
    register_operation("anim_restore_collision", [this] { anim_restore_collision(); });
}

void PlayerMovementNew::start() {
    cam = engine::Camera::main(scene());
}

PatterDrawerNew* PlayerMovementNew::drawer() const {
    return cam ? drawer_.get(cam->object()) : nullptr;
}

MainManager* PlayerMovementNew::main_manager() const {
    return cam ? cam->get_component<MainManager>() : nullptr;
}

Enemy* PlayerMovementNew::current_enemy() const {
    PatterDrawerNew* d = drawer();
    return d ? d->enemy.get() : nullptr;
}

float PlayerMovementNew::distance_to(const Enemy& e) const {
    return (e.transform().position() - transform().position()).length();
}

void PlayerMovementNew::update() {
    // run outranks the distance flags: while it is set, no distance is checked and no enemy turn
    // is given from here.
    if (run) {
        speed = run_speed;
    } else if (getback || getclose) {
        Enemy* e = current_enemy();
        // Without an enemy the distance counts as 0, which is too near in both modes, so the hero
        // keeps backing away.
        const float d = e ? distance_to(*e) : 0;
        if (!MainManager::bossfight) {
            speed = walk_backwards_speed;
            if (d >= kKeepApart) {
                engine::log("Distance kept");
                // Cleared so that the next frame does not give the enemy another turn; speed stays
                // set, so this frame still takes one last step back.
                getback = false;
                EnemyTurntoAttack();
            }
        } else if (d >= kBossNear && d <= kBossFar) {
            // After an overshoot both flags can be set, so both must go.
            getback = getclose = false;
            EnemyTurntoAttack();
        } else if (d < kBossNear) {
            getback = true;
            speed = walk_backwards_speed;
        } else {
            getclose = true;
            // The distance picks the direction, not the flag that is set: negating -1.5 walks the
            // hero forward at 1.5 until the window is reached.
            speed = -walk_backwards_speed;
        }
    } else {
        speed = 0;
    }
    // The engine bounds a long frame's delta, so even the longest step stays well inside an
    // encounter trigger and the boss's window.
    const float step = speed * scene().time.delta_time;
    if (step != 0) {
        engine::Vec3 p = transform().position();
        // A positive step goes the way the hero faces and a negative one backs off without
        // turning.
        p.x += engine::facing_of(object()) * step;
        transform().set_position(p);
    }
    if (engine::AnimationController* anim = animator())
        if (has_speed(*anim)) anim->set_float("Speed", speed, speed_key_);
}

// Components come and go only with the scene's structure: the controller is looked for once
// per change.
engine::AnimationController* PlayerMovementNew::animator() {
    const std::uint64_t version = scene().structure_version();
    if (animator_version_ != version) {
        animator_ = get_component<engine::AnimationController>();
        animator_version_ = version;
        // A newly found controller may have other parameters, so the kept answer about "Speed" is
        // dropped with the old pointer.
        speed_found_ = false;
    }
    return animator_;
}

// A controller without a "Speed" is left alone; whether it has one is asked again only when
// its definition changes.
bool PlayerMovementNew::has_speed(const engine::AnimationController& anim) {
    const std::uint64_t definition = anim.look_key().definition;
    if (!speed_found_ || speed_definition_ != definition) {
        has_speed_ = anim.has_parameter("Speed");
        speed_definition_ = definition;
        speed_found_ = true;
    }
    return has_speed_;
}

void PlayerMovementNew::FinishedAttacking() {
    engine::log("Player Finished Attacking");
    Enemy* e = current_enemy();
    if (e && !e->dead) {
        engine::log("Show next pattern");
        SetDistance();
        return;
    }
    MainManager* flow = main_manager();
    if (flow && flow->max_enemies == flow->current_killed_enemy) {
        flow->Win();
        return;
    }
    // A kill with enemies left: heal by 20 up to 100 and run on. A hero already whole gets
    // no figure: there is nothing to tell.
    if (auto* hero = get_component<PlayerController>()) {
        const int before = hero->hp;
        // From 70 this gives 90 and a figure of 20; from 90 it stops at 100 and the figure shows
        // 10.
        hero->hp = std::min(hero->hp + 20, 100);
        if (hero->playerHealthBar) hero->playerHealthBar->DisplayHP();
        if (hero->hp > before) hero->plustwenty(hero->hp - before);
    }
    run = true;
}

void PlayerMovementNew::SetDistance() {
    Enemy* e = current_enemy();
    if (!e) return;
    const float d = distance_to(*e);
    engine::log_line("O daba distance :", d);
    const float keep = MainManager::bossfight ? kBossNear : kKeepApart;
    if (d < keep)
        getback = true;
    else
        EnemyTurntoAttack();
}

void PlayerMovementNew::EnemyTurntoAttack() {
    Enemy* e = current_enemy();
    if (!e) return;
    // Attack is called while Current_Pattern still has its old value; the index moves on
    // afterwards.
    e->Attack();
    e->Current_Pattern += 1;
}

void PlayerMovementNew::anim_ignore_collision() {
    // The setting is made on the scene's physics world for a pair of layers, not for this hero
    // alone, and anim_restore_collision undoes it.
    if (auto* physics = scene().service<engine::PhysicsWorld>())
        physics->ignore_layer_collision(8, 9);
}

void PlayerMovementNew::anim_restore_collision() {
    if (auto* physics = scene().service<engine::PhysicsWorld>())
        physics->ignore_layer_collision(8, 9, false);
}
