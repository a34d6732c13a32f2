#pragma once
// Keeps an interface panel over a fighter on screen: damage figures and comments created under
// it appear next to that fighter.

#include "engine/scene.hpp"
#include "engine/ui.hpp"

class CommentPanelWorldPosition : public engine::Component {
public:
    engine::Ref<engine::SceneObject> Enemy_to_Follow;  // its transform is followed
    engine::Ref<engine::Canvas> canvas;

    void late_update() override;
    // A world position as the point of `parentCanvas` that shows it, in world space.
    engine::Vec3 worldToUISpace(const engine::Canvas& parentCanvas, engine::Vec3 worldPos) const;
};
