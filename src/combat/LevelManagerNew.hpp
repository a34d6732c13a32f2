#pragma once
// The level's roster, on the root of every level template (tagged "Level"): its ordinary
// enemies and its boss, and how many kills win the level.

#include <vector>

#include "engine/camera.hpp"
#include "engine/scene.hpp"

class LevelManagerNew : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> Enemies;
    engine::Ref<engine::SceneObject> Boss;

    // Writes the kills that win the level into the flow manager on the main camera, and shows
    // a slot per ordinary enemy.
    void start() override;
    // An enemy of the roster fell: its slot plays out, the last enemy's first.
    void EnemyDown(const engine::SceneObject& enemy);
    // The listed enemies, and the boss when there is one.
    int enemy_count() const { return static_cast<int>(Enemies.size()) + (Boss ? 1 : 0); }

private:
    engine::Ref<engine::Camera> cam;
};
