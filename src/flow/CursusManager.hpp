#pragma once
// The encounter track on the hub: one marker per enemy of the level and a last one for the boss,
// each played out ("go") as the hero meets that enemy.

#include <vector>

#include "engine/scene.hpp"

class LevelManagerNew;

class CursusManager : public engine::Component {
public:
    // Enemy markers in order, inactive until used; the boss marker.
    std::vector<engine::Ref<engine::SceneObject>> CursusElements;
    engine::Ref<engine::SceneObject> CursusBoss;
    // The markers of this level, built at start.
    std::vector<engine::Ref<engine::SceneObject>> TheCursusElements;

    void start() override;
    void Initialisation();
    void Cursus_Next();

    // The marker played out last; -1 before the first encounter.
    int played() const { return i; }

private:
    engine::Ref<LevelManagerNew> levelManager;
    int i = -1;
};
