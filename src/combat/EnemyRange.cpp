/*
 * Opens an encounter when the hero enters the trigger: the hero's run stops, the trigger's parent
 * joins the camera targets and the drawer is told whom the fight is with. start must have found
 * the camera framing first, as the flow manager and the drawer are reached through it. An ordinary
 * enemy gets its draw area and pattern at once; a boss laughs while a sequence pulls the camera
 * back, and its duel panels open when that sequence ends.
 */
#include "combat/EnemyRange.hpp"

#include <algorithm>

#include "boss/SwipeDetector.hpp"
#include "combat/Enemy.hpp"
#include "combat/PlayerMovementNew.hpp"
#include "core/camera_framing.hpp"
#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "flow/CursusManager.hpp"
#include "flow/MainManager.hpp"
#include "presentation/AudioManager.hpp"
#include "presentation/OutlineMe.hpp"
#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternsSpawner.hpp"

namespace {
constexpr engine::Vec2 kFightOffset{0, 2.3f};
constexpr engine::Vec2 kBossOffset{0, 4};
constexpr float kBossDepth = -13;
}  // namespace

void EnemyRange::start() {
    if (engine::Camera* main = engine::Camera::main(scene()))
        cam = main->get_component<core::CameraFraming>();
    enemy = object().get_component_in_parent<Enemy>();
}

void EnemyRange::on_trigger_enter(engine::Collider& other) {
    engine::SceneObject& hero = other.object();
    // Anything not tagged Player leaves before the collider is switched off, so another object
    // passing through can't use up the encounter.
    if (hero.tag() != "Player") return;
    if (auto* own = get_component<engine::Collider>()) own->set_enabled(false);  // once only
    if (auto* movement = hero.get_component<PlayerMovementNew>()) movement->run = false;
    core::CameraFraming* framing = cam.get();
    if (framing && object().parent())
        framing->AddCameraTarget(object().parent()->transform(), 0.7f, 0.7f, 0, kFightOffset);
    MainManager* flow = framing ? framing->get_component<MainManager>() : nullptr;
    // Without a framing both this and flow are null; the steps below that need them drop out one
    // by one while the rest still run.
    PatterDrawerNew* drawer = framing ? drawer_.get(framing->object()) : nullptr;
    if (Boss) {
        if (auto* anim = object().get_component_in_parent<engine::AnimationController>())
            anim->set_trigger("laugh");
        start_sequence(CameraTransition(1.5f));
        if (flow) flow->Boss_Fight();
        if (flow && flow->Player)
            if (auto* anim = flow->Player->get_component<engine::AnimationController>())
                if (anim->has_state("Idle_Change_Katana_ver_A_To_Fighter"))
                    anim->play("Idle_Change_Katana_ver_A_To_Fighter", 0);
        engine::log_line("Boss Distance is: ",
                         (hero.transform().position() - transform().position()).length());
        if (auto* body = hero.get_component<engine::RigidBody>()) body->mass = 100;
        if (AudioManager::Instance && AudioManager::Instance->BossLaughSFX)
            AudioManager::Instance->BossLaughSFX->play();
    } else {
        if (drawer && enemy) drawer->ShowHealthBars(enemy->hp);
        if (flow && flow->DrawArea_Panel) flow->DrawArea_Panel->set_active(true);
        DrawCurrentPattern();
    }
    if (drawer) {
        // From here PlayerController::current_enemy, which reads this field, can return this
        // enemy, so the hero's hits and kills reach it.
        drawer->enemy = enemy;
        drawer->TrackThisEnemy();
    }
    // The enemy being fought pulses softly in its outline.
    if (enemy) OutlineMe::Switch(enemy->object(), true);
    if (framing)
        if (auto* track = framing->get_component<CursusManager>()) track->Cursus_Next();
    if (flow && flow->CurrentEnemyName && enemy) flow->CurrentEnemyName->text = enemy->EnemyName;
}

void EnemyRange::DrawCurrentPattern() {
    if (!cam || !enemy) return;
    if (auto* prompt = cam->get_component<PatternsSpawner>())
        prompt->DrawThis(enemy->GetCurrentPattern());
}

// speed is a duration in the unit of delta_time, not a rate. At 1.5, a t of 0.75 gives f = 0.5:
// the depth is halfway to -13 and the offset's height is 2.3 + 1.7 * 0.5 = 3.15.
engine::Sequence EnemyRange::CameraTransition(float speed) {
    core::CameraFraming* framing = cam.get();
    if (!framing) co_return;
    engine::Transform& camera = framing->transform();
    const engine::Vec3 p0 = camera.position();
    const engine::Vec3 p1{p0.x, p0.y, kBossDepth};
    auto set_offsets = [&](engine::Vec2 offset) {
        auto& targets = framing->CameraTargets();
        // Just the first two targets are moved, and the size is tested on each call because the
        // list may be shorter.
        for (std::size_t i = 0; i < targets.size() && i < 2; ++i)
            targets[i].offset = offset;
    };
    // Only the depth is driven: pinning the whole position would hold the camera where the
    // hero ran in for the whole pull-back, with the laughing boss out of the picture, while
    // the framing is what brings the boss into view.
    auto set_depth = [&](float z) {
        const engine::Vec3 now = camera.position();
        camera.set_position({now.x, now.y, z});
    };
    float t = 0;
    while (t <= speed) {
        const float f = std::clamp(t / speed, 0.0f, 1.0f);
        set_depth(p0.z + (p1.z - p0.z) * f);
        set_offsets(kFightOffset + (kBossOffset - kFightOffset) * f);
        t += scene().time.delta_time;
        co_await engine::next_frame();
    }
    // The loop stops once t passes speed, so its last frame usually falls short of f = 1; these
    // two calls land exactly on the end values.
    set_depth(p1.z);
    set_offsets(kBossOffset);
    if (MainManager* flow = framing->get_component<MainManager>()) {
        if (flow->SwipeManager)
            if (auto* duel = flow->SwipeManager->get_component<SwipeDetector>()) {
                // Written before the loop below activates SwipeManager, so the duel already holds
                // the boss's own numbers when its panel comes up.
                if (duel_speed > 0) duel->speed = duel_speed;
                if (duel_reward > 0) duel->reward = duel_reward;
            }
        for (auto* panel :
             {&flow->Boss_DrawArea_Panel, &flow->GettingBigger_Bar, &flow->SwipeManager})
            if (*panel) (*panel)->set_active(true);
    }
}
