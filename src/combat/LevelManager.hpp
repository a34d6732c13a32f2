#pragma once
// Steps the camera framing along the level's enemies in the order they are met, with the enemy
// slots of the interface; stepping past the last one wins the level. Placed by scene content
// (an interface control or an animation event calls NextTarget).

#include <vector>

#include "engine/scene.hpp"
#include "engine/sequence.hpp"

class MainManager;
namespace core {
class CameraFraming;
}

class LevelManager : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> Enemies;
    engine::Ref<engine::SceneObject> Player;

    void start() override;
    engine::Sequence AddTarget();
    void Initialisation();
    void NextTarget();
    void Win();

    int current() const { return current_enemy; }

private:
    engine::Ref<core::CameraFraming> _camera;
    int current_enemy = -1;
    int enemies_at_start = 0;
    engine::Ref<MainManager> mainManager;
};
