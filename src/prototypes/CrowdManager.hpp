#pragma once
// A crowd's trigger volume, parent of its enemies: when the hero walks in, the enemies walk
// toward where it stood and the hero stops to fight; the last one gone lets it run on.

#include <vector>

#include "core/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"

class CrowdManager : public engine::Component {
public:
    std::vector<engine::Ref<core::NavAgent>> Enemies;

    void on_trigger_enter(engine::Collider& other) override;
    void RemoveEnemy(core::NavAgent* a);

private:
    engine::Ref<engine::SceneObject> player;
};
