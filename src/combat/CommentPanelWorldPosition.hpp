#pragma once
// Keeps an interface panel over a fighter on screen: damage figures and comments created under
// it appear next to that fighter.

#include <cstdint>

#include "engine/scene.hpp"
#include "engine/ui.hpp"

namespace engine {
class Camera;
}

class CommentPanelWorldPosition : public engine::Component {
public:
    engine::Ref<engine::SceneObject> Enemy_to_Follow;  // its transform is followed
    engine::Ref<engine::Canvas> canvas;

    void late_update() override;
    // A world position as the point of `parentCanvas` that shows it, in world space.
    engine::Vec3 worldToUISpace(const engine::Canvas& parentCanvas, engine::Vec3 worldPos) const;

private:
    // What the panel's place was worked out from: while the fighter, the camera (its
    // placement and view), the canvas and the panel itself stay as they were, so does the
    // place, and the panel is left where it is.
    struct Inputs {
        const engine::Camera* camera = nullptr;
        const engine::Canvas* canvas = nullptr;
        const engine::SceneObject* target = nullptr;
        std::uint64_t camera_chain = 0, canvas_chain = 0, target_chain = 0, own_chain = 0;
        float field_of_view = 0, aspect = 0, pixel_width = 0, pixel_height = 0;
        engine::PixelRect viewport{};
        engine::Vec2 canvas_size{};
    };
    Inputs placed_{};
    bool placed_known_ = false;
};
