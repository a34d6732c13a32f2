#pragma once
// The win screen's confetti: every child rect of this object rains down from above the canvas
// when it is shown, each at its own speed, sway and spin, for `seconds` of game time; after
// that the pieces fall out of view and the picture comes to rest.

#include <vector>

#include "engine/scene.hpp"
#include "engine/ui.hpp"

class ConfettiFall : public engine::Component {
public:
    float seconds = 3.5f;

    void on_enable() override;
    void update() override;

    // Game seconds since the confetti was shown.
    float shown_for() const { return time_; }

private:
    struct Piece {
        engine::Ref<engine::SceneObject> object;
        engine::Ref<engine::UiRect> rect;
        float x = 0, y = 0;  // canvas pixels, y down
        float speed = 0, sway = 0, phase = 0, spin = 0;
        float tilt = 0;  // the turn at time zero, in degrees: phase * 57.3
    };
    void place(Piece& p, std::size_t index, bool first_time);
    std::vector<Piece> pieces_;
    float time_ = 0;
    engine::Vec2 area_{1080, 1920};  // this object's rect, which the pieces rain over
};
