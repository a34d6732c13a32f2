/*
 * Walks an index along the enemy list, changing the camera targets and playing out a slot at each
 * step. start takes the enemy count once and hands it to the slots, then a sequence frames the
 * player and the first enemy. After that each NextTarget call drops the enemy just left and frames
 * the following one, until the step off the last enemy leads to Win.
 */
#include "combat/LevelManager.hpp"

#include "core/camera_framing.hpp"
#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "flow/MainManager.hpp"
#include "flow/SlotManager.hpp"

namespace {
constexpr engine::Vec2 kOffset{0, 2.65f};
}  // namespace

void LevelManager::start() {
    if (engine::Camera* main = engine::Camera::main(scene()))
        _camera = main->get_component<core::CameraFraming>();
    if (_camera) mainManager = _camera->get_component<MainManager>();
    current_enemy = -1;
    start_sequence(AddTarget());
    enemies_at_start = static_cast<int>(Enemies.size());
    if (mainManager)
        if (auto* slots = mainManager->get_component<SlotManager>())
            slots->Set_Slot(enemies_at_start);
}

engine::Sequence LevelManager::AddTarget() {
    co_await engine::wait(0);
    Initialisation();
}

void LevelManager::Initialisation() {
    core::CameraFraming* framing = _camera.get();
    if (!framing) return;
    if (Player) framing->AddCameraTarget(Player->transform(), 1, 1, 0, kOffset);
    if (!Enemies.empty() && Enemies.front())
        framing->AddCameraTarget(Enemies.front()->transform(), 0.9f, 0.9f, 0, kOffset);
}

void LevelManager::NextTarget() {
    // Past the last enemy there is nothing more to step to (the level is already won).
    if (current_enemy >= enemies_at_start - 1 && current_enemy >= 0) return;
    // With three enemies the first call makes this 0, plays slot 3 - 0 - 1 = 2 and swaps enemy 0
    // for enemy 1. The third makes it 2, plays slot 0 and wins; a fourth returns above.
    current_enemy += 1;
    engine::log_line("Enemies at start: ", enemies_at_start);
    engine::log_line("Current enemy: ", current_enemy);
    if (mainManager)
        if (auto* slots = mainManager->get_component<SlotManager>())
            slots->Animate_Slot(enemies_at_start - current_enemy - 1);
    core::CameraFraming* framing = _camera.get();
    auto at = [&](int i) -> engine::SceneObject* {
        // Gives null for an index outside the list as well as for an empty reference, so a missing
        // enemy skips its camera change while the step still counts.
        return i >= 0 && i < static_cast<int>(Enemies.size()) ? Enemies[i].get() : nullptr;
    };
    if (current_enemy < enemies_at_start - 1) {
        if (framing) {
            if (engine::SceneObject* left = at(current_enemy))
                framing->RemoveCameraTarget(left->transform(), 0);
            if (engine::SceneObject* next = at(current_enemy + 1))
                framing->AddCameraTarget(next->transform(), 0.9f, 0.9f, 0, kOffset);
        }
    } else {
        engine::log_line("Win! Killed all enemies");
        if (framing)
            if (engine::SceneObject* last = at(current_enemy))
                framing->RemoveCameraTarget(last->transform(), 0);
        Win();
    }
}

void LevelManager::Win() {
    if (mainManager) mainManager->Win();
    if (Player)
        if (auto* anim = Player->get_component<engine::AnimationController>())
            if (anim->has_state("Intro")) anim->play("Intro", 0);
}
