/*
 * Runs the swipe duel from touch to outcome. update() turns touches into canvas points,
 * checkSwipe() pays a horizontal movement only when its direction differs from the last one paid,
 * and RewardSwipe() lengthens the bar and restarts the feedback delay. late_update() drains the
 * bar, sizes the hero from it and calls Win() at 1 or Gameover() at 0. The bar's own x scale is
 * the only store of progress. The first reward sets start, which switches the drain on, and stop
 * ends both loops.
 */
#include "boss/SwipeDetector.hpp"

#include <cmath>

#include "boss/SwipeTrail.hpp"
#include "combat/Enemy.hpp"
#include "combat/PlayerController.hpp"
#include "combat/PlayerHealthBar.hpp"
#include "core/haptics.hpp"
#include "engine/audio_source.hpp"
#include "engine/log.hpp"
#include "engine/screen_fit.hpp"
#include "engine/ui.hpp"
#include "flow/MainManager.hpp"
#include "presentation/AudioManager.hpp"
#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternsSpawner.hpp"

namespace {
// The drain is given per frame of a 60 Hz display; it runs on game time so a faster display
// does not drain faster and the pause freezes it.
constexpr float kDrainFrame = 1.0f / 60.0f;
}  // namespace

// ---------------------------------------------------------------- touches

void SwipeDetector::update() {
    if (stop) {
        if (auto* trail = get_component<SwipeTrail>()) {
            trail->DestroyCurrentTrail();
            trail->set_enabled(false);
        }
        return;
    }
    const engine::Input& input = scene().input;
    // Touches come in screen pixels; swipes are judged on the reference canvas.
    const engine::Vec2 screen = input.screen_size();
    const engine::CanvasFit fit({0, 0, screen.x, screen.y});
    for (const engine::Touch& touch : input.touches()) {
        const engine::Vec2 at = fit.to_canvas(touch.position);
        switch (touch.phase) {
            case engine::TouchPhase::Began:
                // A touch may begin and move on within one frame: the press is where it began.
                fingerUp = fingerDown = fit.to_canvas(touch.start_position);
                // A touch that began at x = 100 and is already at 130 is judged at once, as a
                // movement of 30; one that has not moved is left for later phases.
                if (!detectSwipeOnlyAfterRelease &&
                    (at.x != fingerDown.x || at.y != fingerDown.y)) {
                    fingerDown = at;
                    checkSwipe();
                }
                break;
            case engine::TouchPhase::Moved:
                // In release-only mode the anchor stays at the press, so the whole stroke is
                // judged once, from where it began to where it ended.
                if (!detectSwipeOnlyAfterRelease) {
                    fingerDown = at;
                    checkSwipe();
                }
                break;
            case engine::TouchPhase::Ended:
                fingerDown = at;
                checkSwipe();
                break;
            case engine::TouchPhase::Stationary:
            case engine::TouchPhase::Cancelled:
                break;
        }
    }
}

float SwipeDetector::horizontalValMove() const {
    return std::fabs(fingerDown.x - fingerUp.x);
}

void SwipeDetector::checkSwipe() {
    // The anchor is left alone on a short movement, so slow motion adds up over several frames
    // until it passes the threshold.
    if (!(horizontalValMove() > SWIPE_THRESHOLD)) return;
    const float d = fingerDown.x - fingerUp.x;
    const engine::Vec3 p = panel_point(fingerDown);
    // left and right outlive the touch: after a paid swipe to the right, lifting the finger and
    // swiping right again earns nothing.
    if (d > 0 && !right) OnSwipeRight(p);
    if (d < 0 && !left) OnSwipeLeft(p);
    // The anchor follows the finger even when nothing was paid, so a turn is measured from near
    // the furthest point. With a threshold of 20, a press at 100 moved to 125 pays right, going on
    // to 150 only moves the anchor, and coming back to 128 pays left.
    fingerUp = fingerDown;
}

void SwipeDetector::OnSwipeRight(engine::Vec3 p) {
    right = true;
    left = false;
    RewardSwipe(p);
}

void SwipeDetector::OnSwipeLeft(engine::Vec3 p) {
    left = true;
    right = false;
    RewardSwipe(p);
}

engine::Vec3 SwipeDetector::panel_point(engine::Vec2 canvas_point) const {
    const engine::Canvas* canvas =
        Panel ? Panel->get_component_in_parent<engine::Canvas>() : nullptr;
    // Without a canvas above the panel the canvas coordinates themselves serve as the world point.
    if (!canvas) return {canvas_point.x, canvas_point.y, 0};
    const engine::Vec2 local = canvas->canvas_to_local(canvas_point);
    return canvas->transform().world_matrix().transform_point({local.x, local.y, 0});
}

// ---------------------------------------------------------------- reward

void SwipeDetector::RewardSwipe(engine::Vec3 p) {
    if (PlusOnePrefab && Panel) {
        if (engine::SceneObject* figure =
                engine::instantiate(scene(), PlusOnePrefab, &Panel->transform(), false)) {
            figure->transform().set_position(p);
            figure->transform().set_rotation(engine::Quat::identity());
            scene().destroy(*figure, 1.0f);
        }
    }
    core::haptic(scene(), core::HapticKind::MediumImpact);
    if (AudioManager* audio = AudioManager::Instance.get()) {
        audio->PLay_BuffSFX();
        // The pitch climbs with each reward: three quick swipes take it from 1 to 1.3, and Reset()
        // brings it back to 1.
        if (audio->BuffSFX) audio->BuffSFX->set_pitch(audio->BuffSFX->pitch() + kPitchStep);
    }
    if (GettingBigger_Progressbar) set_progress(progress() + reward);
    if (Player) Player->set_bool("GettingBigger", true);
    if (VFX) {
        if (VFX->is_playing()) VFX->stop();
        VFX->play();
    }
    // Cancels the Reset() still waiting from the previous swipe, so the delay counts from the
    // latest one. It has to come before start_sequence(), or the new wait would be cancelled too.
    stop_all_sequences();
    start_sequence(Reset());
    if (SwipeTuto && SwipeTuto->active_self()) SwipeTuto->set_active(false);
    if (!start) start = true;
}

engine::Sequence SwipeDetector::Reset() {
    co_await engine::wait(kResetDelay);
    engine::log_line("Reset");
    if (Player) Player->set_bool("GettingBigger", false);
    if (SwipeTuto) SwipeTuto->set_active(true);
    if (AudioManager* audio = AudioManager::Instance.get())
        if (audio->BuffSFX) audio->BuffSFX->set_pitch(1);
}

// ---------------------------------------------------------------- bar and outcome

float SwipeDetector::progress() const {
    return GettingBigger_Progressbar ? GettingBigger_Progressbar->transform().local_scale().x : 0;
}

void SwipeDetector::set_progress(float x) {
    // The caller must have checked that the bar exists; progress() copes without one, this does
    // not.
    engine::Transform& bar = GettingBigger_Progressbar->transform();
    const engine::Vec3 s = bar.local_scale();
    bar.set_local_scale({x, s.y, s.z});
}

void SwipeDetector::set_hero_scale(float s) {
    if (Player) Player->transform().set_local_scale({s, s, s});
}

void SwipeDetector::late_update() {
    if (stop || !GettingBigger_Progressbar) return;
    // The division turns the frame's time into 60 Hz frames: with speed 0.002, a frame of 1/30 s
    // takes off 0.004.
    if (start) set_progress(progress() - speed * (scene().time.delta_time / kDrainFrame));
    // Judged after the drain, so a swipe has to carry the bar to 1 with this frame's loss already
    // taken. Win() and Gameover() do not set stop themselves; setting it here makes the outcome
    // run once.
    if (progress() >= 1) {
        set_hero_scale(2);
        engine::log_line("Completed Transformation");
        Win();
        stop = true;
    }
    // This holds before the first swipe too, so the bar has to be set up with an x scale above 0.
    if (progress() <= 0) {
        engine::log_line("Game Over");
        Gameover();
        stop = true;
    }
    const float x = progress();
    // Both branches meet at 0.2, where 1.25 * 0.2 + 0.75 = 1, so the hero starts to grow without a
    // jump; half a bar gives 1.375 and a full one 2.
    set_hero_scale(x <= 0.2f ? 1.0f : 1.25f * x + 0.75f);
}

void SwipeDetector::Win() {
    if (Player) {
        Player->set_bool("GettingBigger", false);
        if (Player->has_state("qvd_Rage_Mode_End")) Player->play("qvd_Rage_Mode_End", -1);
    }
    Enemy* boss = patterDrawer ? patterDrawer->enemy.get() : nullptr;
    if (patterDrawer && boss) patterDrawer->ShowHealthBars(boss->hp);
    if (mainManager && mainManager->DrawArea_Panel) mainManager->DrawArea_Panel->set_active(true);
    if (mainManager && boss)
        if (auto* prompt = mainManager->get_component<PatternsSpawner>())
            prompt->DrawThis(boss->GetCurrentPattern());
    if (mainManager) {
        if (mainManager->Boss_DrawArea_Panel) mainManager->Boss_DrawArea_Panel->set_active(false);
        if (mainManager->GettingBigger_Bar) mainManager->GettingBigger_Bar->set_active(false);
    }
    if (VFX_completed) VFX_completed->play();
    // The refill comes before DisplayHP(), so the display is refreshed after the health has
    // changed.
    if (Player)
        if (auto* hero = Player->get_component<PlayerController>()) hero->hp = 100;
    if (playerHealthBar) playerHealthBar->DisplayHP();
    if (AudioManager* audio = AudioManager::Instance.get()) audio->Play_CompleteMorph_SFX();
    core::haptic(scene(), core::HapticKind::Success);
}

void SwipeDetector::Gameover() {
    if (BossDrawArea) BossDrawArea->set_active(false);
    // The hero's bar comes up with the health it has, so the kick is seen to empty it.
    if (playerHealthBar) playerHealthBar->Show();
    if (LostReason) LostReason->set_active(true);
    // Playing this state also moves the boss: Enemy::move() looks for it and rushes at the hero
    // until within kKickReach. The hero's fall comes from the Anim_Boss_Kick_Death operation.
    if (Enemy* boss = patterDrawer ? patterDrawer->enemy.get() : nullptr)
        if (auto* anim = boss->get_component<engine::AnimationController>())
            if (anim->has_state(Enemy::kKickState)) anim->play(Enemy::kKickState, -1);
    // Hides the object two levels above the bar, and does nothing if either level is missing.
    if (GettingBigger_Progressbar)
        if (engine::Transform* bar = GettingBigger_Progressbar->transform().parent())
            if (engine::Transform* group = bar->parent()) group->object().set_active(false);
    // The hero is doomed from here: nothing may open a turn behind the game-over screen.
    MainManager::gameover = true;
    if (mainManager) mainManager->_GameOver();
}
