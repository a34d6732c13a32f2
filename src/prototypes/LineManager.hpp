#pragma once
// The teleport swap, one per scene, beside TimeManager and the pointer-trail effect: press on
// a character, drag onto a second one and let go, and the two flicker, react, puff smoke and
// trade places. Characters rest on layer 6; a selected one moves to layer 2, which pointer
// rays pass through, so it is never hit again while it is held.

#include <cstdint>
#include <vector>

#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "engine/sequence.hpp"

namespace engine {
class Camera;
}

class LineManager : public engine::Component {
public:
    static constexpr int kRestLayer = 6;
    static constexpr int kSelectedLayer = engine::kIgnoreRaycastLayer;
    static constexpr float kBlinkWait = 0.03f;  // each of the swap's six waits, game seconds
    static constexpr float kRayLength = 100;

    std::uint32_t mask = engine::layer_bit(kRestLayer);
    std::vector<engine::Ref<engine::SceneObject>> Switchable_Objects;
    // The interface button that restarts the mode (its image's click calls Restart).
    engine::Ref<engine::SceneObject> restart_button;

    LineManager();
    void start() override;
    void update() override;

    // Exchanges the positions of `a` and `b`, each shifted by its own Offset.
    void Teleportation(engine::SceneObject& a, engine::SceneObject& b);
    // Shows (x true) or hides both characters' renderers.
    void Blink(engine::SceneObject& a, engine::SceneObject& b, bool x);
    // Reloads scene 0.
    void Restart();

private:
    engine::Ref<engine::Camera> m_camera;
    mutable bool reported_no_switchable_ = false;
    engine::SceneObject* hit_under_pointer() const;
    void select(engine::SceneObject& character);
    void release_selection(bool swap);
    engine::Sequence Swap(engine::Ref<engine::SceneObject> a, engine::Ref<engine::SceneObject> b);
};
