/*
 * Builds the level's row of encounter markers and plays them out one per call. The start step
 * finds the level and fills TheCursusElements, enemies first and the boss last; Cursus_Next then
 * moves the index i along that list. The tagged level must be in the scene before start runs,
 * since the lookup is not repeated.
 */
#include "flow/CursusManager.hpp"

#include "combat/LevelManagerNew.hpp"
#include "engine/animation.hpp"
#include "engine/log.hpp"

void CursusManager::start() {
    i = -1;
    if (engine::SceneObject* level = scene().find_with_tag("Level"))
        levelManager = level->get_component<LevelManagerNew>();
    Initialisation();
}

// Without a level (it failed to load) the track stays empty; with more enemies than markers,
// the ones beyond get none.
void CursusManager::Initialisation() {
    TheCursusElements.clear();
    if (!levelManager) return;
    const std::size_t enemies = levelManager->Enemies.size();
    if (enemies > CursusElements.size())
        engine::log_error("encounter track: " + std::to_string(enemies) + " enemies, " +
                          std::to_string(CursusElements.size()) + " markers");
    for (std::size_t k = 0; k < enemies && k < CursusElements.size(); ++k) {
        // Empty references are added too, so index k still stands for enemy k; with three enemies
        // the boss comes at index 3.
        TheCursusElements.push_back(CursusElements[k]);
        if (CursusElements[k]) CursusElements[k]->set_active(true);
    }
    if (levelManager->Boss && CursusBoss) {
        TheCursusElements.push_back(CursusBoss);
        CursusBoss->set_active(true);
    }
}

void CursusManager::Cursus_Next() {
    i += 1;
    if (i < 0 || i >= static_cast<int>(TheCursusElements.size())) return;
    if (engine::SceneObject* marker = TheCursusElements[static_cast<std::size_t>(i)].get())
        if (auto* anim = marker->get_component<engine::AnimationController>())
            anim->set_trigger("go");
}
