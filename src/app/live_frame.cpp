#include "app/live_frame.hpp"

#include <utility>

#include "app/session.hpp"
#include "app/window_pacing.hpp"

namespace app {

using Kind = engine::InputEvent::Kind;

std::optional<engine::PixelRect> LiveFrame::step(Session& session, const render::Frame& frame,
                                                 float dt, bool shown, bool repaint) {
    session.step(dt);
    if (!shown) return std::nullopt;
    // A frame that looks like the one on screen is not painted again, which is most of an idle
    // screen's cost. Slow drifts (an idle sway, a breath) repaint once they have moved a
    // pixel: less is not seen, and anything that moves with purpose moves more than that.
    constexpr float kStillPixels = 1.0f;
    render::build_draw_list(session.scene(), building_, frame);
    const engine::PixelRect whole{0, 0, frame.target_size.x, frame.target_size.y};
    if (repaint) {
        std::swap(building_, on_screen_);
        return whole;
    }
    if (same_picture(building_, on_screen_, kStillPixels)) return std::nullopt;
    // Only where anything changed, drifts included, so the picture stays whole.
    const engine::PixelRect area = changed_area(building_, on_screen_, whole).value_or(whole);
    std::swap(building_, on_screen_);
    return area;
}

std::optional<engine::InputEvent> PointerRouter::mouse(Phase phase, engine::Vec2 canvas_point) {
    engine::InputEvent in;
    in.position = canvas_point;
    switch (phase) {
        case Phase::Down:
            in.kind = Kind::PointerDown;
            mouse_down_ = true;
            break;
        case Phase::Move:
            in.kind = Kind::PointerMove;
            break;
        case Phase::Up:
        case Phase::Cancel:
            in.kind = Kind::PointerUp;
            mouse_down_ = false;
            break;
    }
    return in;
}

std::optional<engine::InputEvent> PointerRouter::finger(Phase phase, std::int64_t id,
                                                        engine::Vec2 canvas_point) {
    engine::InputEvent in;
    in.position = canvas_point;
    const bool ends = phase == Phase::Up || phase == Phase::Cancel;
    const bool is_primary =
        primary_finger_ == id || (primary_finger_ == -1 && phase == Phase::Down && !mouse_down_);
    if (is_primary) {
        if (phase == Phase::Down) primary_finger_ = id;
        if (ends) primary_finger_ = -1;
        in.kind = phase == Phase::Down ? Kind::PointerDown
                  : ends               ? Kind::PointerUp
                                       : Kind::PointerMove;
        return in;
    }
    in.kind = phase == Phase::Down     ? Kind::TouchDown
              : phase == Phase::Up     ? Kind::TouchUp
              : phase == Phase::Cancel ? Kind::TouchCancel
                                       : Kind::TouchMove;
    in.finger = 1 + static_cast<int>(id & 0x3ff) % 1000;
    return in;
}

}  // namespace app
