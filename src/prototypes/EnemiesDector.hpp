#pragma once
// A trigger volume on one side of a character: an enemy reaching it turns the character to
// face that side, and mirrors its health display back so it still reads the right way round.

#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"

class EnemiesDector : public engine::Component {
public:
    bool Right = false;
    engine::Ref<engine::SceneObject> parent;
    engine::Ref<engine::UiRect> Health_Canvas;

    void on_trigger_enter(engine::Collider& other) override;

    // The character's yaw, degrees from 0 to 360.
    static float yaw_of(const engine::Transform& t);
};
