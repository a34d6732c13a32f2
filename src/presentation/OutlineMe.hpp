#pragma once
// A pulsing outline: on the object that also carries the outline effect, it switches the
// effect on while enabled and swings its front colour between `outline_color` and
// `transparent_color` with game time. At the default speed of 2 the outline is fully visible
// at whole seconds and at the other colour at the half seconds.

#include <array>

#include "engine/math.hpp"
#include "engine/scene.hpp"

namespace core {
class Outline;
}

// A colour as four 8-bit channels (0 to 255).
struct Color32 {
    std::array<int, 4> rgba{255, 255, 255, 255};
    engine::Color to_color() const {
        return {rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f};
    }
};

class OutlineMe : public engine::Component {
public:
    float speed = 2;
    Color32 outline_color{{255, 255, 255, 255}};
    Color32 transparent_color{{255, 255, 255, 0}};

    void on_enable() override;
    void on_disable() override;
    void update() override;

    // Switches the pulse (and so its outline) on the object on or off; nothing when the
    // object carries none.
    static void Switch(engine::SceneObject& object, bool on);

    // The pulse at a game time: 0 at `outline_color`, 1 at `transparent_color`.
    static float pulse(double game_time, float speed);

private:
    engine::Ref<core::Outline> outline;
};
