#include "app/window_pacing.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <thread>
#include <type_traits>

#include "render/draw_list.hpp"

namespace app {

using engine::Vec2;

namespace {

bool close(float a, float b, float tolerance) {
    return std::fabs(a - b) <= tolerance;
}
bool close(Vec2 a, Vec2 b, float tolerance) {
    return close(a.x, b.x, tolerance) && close(a.y, b.y, tolerance);
}

// Compared through byte copies: commands are value-initialised, padding included, so once
// the geometry that may drift is matched up, what is left compares by its bytes. A float that
// differs only in its bits (-0, NaN) just costs a repaint.
static_assert(std::is_trivially_copyable_v<render::Command>);
static_assert(std::is_trivially_copyable_v<render::PathPoint>);

bool same_command(const render::Command& a, const render::Command& b, float tolerance) {
    render::Command x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    if (!close(x.center, y.center, tolerance) || !close(x.size, y.size, tolerance) ||
        !close(Vec2{x.rect.x, x.rect.y}, Vec2{y.rect.x, y.rect.y}, tolerance) ||
        !close(Vec2{x.rect.w, x.rect.h}, Vec2{y.rect.w, y.rect.h}, tolerance))
        return false;
    x.center = y.center;
    x.size = y.size;
    x.rect = y.rect;
    return std::memcmp(&x, &y, sizeof x) == 0;
}

bool same_points(std::span<const render::PathPoint> a, std::span<const render::PathPoint> b,
                 float tolerance) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        render::PathPoint x, y;
        std::memcpy(&x, &a[i], sizeof x);
        std::memcpy(&y, &b[i], sizeof y);
        if (!close(x.position, y.position, tolerance) || !close(x.width, y.width, tolerance))
            return false;
        x.position = y.position;
        x.width = y.width;
        if (std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
    return true;
}

}  // namespace

bool same_picture(const render::DrawList& a, const render::DrawList& b, float tolerance) {
    using render::CommandKind;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const render::Command& c = a[i];
        if (!same_command(c, b[i], tolerance)) return false;
        switch (c.kind) {
            case CommandKind::Clear:
            case CommandKind::Clip:
            case CommandKind::ClipReset:
            case CommandKind::Ellipse:
            case CommandKind::EllipseOutline:
            case CommandKind::Arc:
            case CommandKind::RoundedRect:
            case CommandKind::RoundedRectOutline:
                break;  // all in the command
            case CommandKind::Polyline:
            case CommandKind::Polygon:
                if (!same_points(a.points(c), b.points(b[i]), tolerance)) return false;
                break;
            case CommandKind::Gradient: {
                auto x = a.stops(c), y = b.stops(b[i]);
                if (x.size() != y.size() ||
                    (!x.empty() && std::memcmp(x.data(), y.data(), x.size_bytes()) != 0))
                    return false;
                break;
            }
            case CommandKind::Text:
                if (a.text(c) != b.text(b[i])) return false;
                break;
            default:
                return false;  // a kind this does not know: paint it
        }
    }
    return true;
}

FramePacer::FramePacer(double fps)
    : period_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / std::clamp(fps, 24.0, 500.0)))),
      next_(Clock::now() + period_) {}

void FramePacer::end_frame() {
    const Clock::time_point now = Clock::now();
    // Within half a millisecond of its time the frame was held by the display already.
    if (next_ - now > std::chrono::microseconds(500)) {
        std::this_thread::sleep_until(next_);
        next_ += period_;
    } else {
        next_ = std::max(next_, now) + period_;  // late: no catching up with a burst
    }
}

}  // namespace app
