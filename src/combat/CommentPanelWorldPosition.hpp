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
    // worldToUISpace() through a main camera already found (or none).
    static engine::Vec3 to_canvas_plane(const engine::Canvas& parentCanvas,
                                        const engine::Camera* cam, engine::Vec3 worldPos);
    // What the panel's place was worked out from: while the fighter, the camera (its placement
    // and view), the canvas and the panel itself stay as they were, so does the place, and the
    // panel is left where it is. A standing enemy's panel mostly is; the hero, who is never
    // quite still, is told apart by its placement alone.
    struct Inputs {
        const engine::SceneObject* target = nullptr;
        std::uint64_t target_chain = 0, own_chain = 0;
        // The rest, read only while the fighter and the panel stay.
        const engine::Camera* camera = nullptr;
        const engine::Canvas* canvas = nullptr;
        std::uint64_t camera_chain = 0, canvas_chain = 0;
        float field_of_view = 0, aspect = 0, pixel_width = 0, pixel_height = 0;
        engine::PixelRect viewport{};
        engine::Vec2 canvas_size{};
    };
    static void read_view(Inputs& in, const engine::Canvas& on, const engine::Camera* camera);
    Inputs placed_{};
    bool placed_known_ = false;  // the fighter and the panel as of the last placing
    bool view_known_ = false;    // and the rest
};
