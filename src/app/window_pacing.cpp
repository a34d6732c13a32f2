/*
 * Decides how much of a frame needs painting and how long the loop waits before the next one.
 * same_picture and changed_area walk two draw lists in step, command by command, and share
 * same_command and same_points; the first allows a tolerance and stops at the first difference,
 * the second compares with none and gathers the area of the differences. FramePacer is independent
 * of them and carries one deadline from frame to frame.
 */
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

// A NaN on either side makes this false, so it counts as a difference.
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

// Only center, size and rect get the tolerance, on each axis by itself; the rest, kind included,
// must match byte for byte. With tolerance 0.25 a center.x of 10.0 matches 10.2, but the smallest
// change of rotation does not.
bool same_command(const render::Command& a, const render::Command& b, float tolerance) {
    render::Command x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    if (!close(x.center, y.center, tolerance) || !close(x.size, y.size, tolerance) ||
        !close(Vec2{x.rect.x, x.rect.y}, Vec2{y.rect.x, y.rect.y}, tolerance) ||
        !close(Vec2{x.rect.w, x.rect.h}, Vec2{y.rect.w, y.rect.h}, tolerance))
        return false;
    // The accepted drift is wiped out in the copy, or memcmp would find it again.
    x.center = y.center;
    x.size = y.size;
    x.rect = y.rect;
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// Works as same_command does: position and width may drift, and what else a point holds must be
// identical.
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
        // Past this check both commands have the same kind, so the switch on c.kind is right for
        // b[i] too.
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
                // Stops get no tolerance. The empty case is kept from memcmp because an empty span
                // may hold a null pointer.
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

namespace {

using engine::PixelRect;

// The pixels a command may touch, with a margin for anti-aliased edges.
PixelRect touched(const render::DrawList& list, const render::Command& c) {
    using render::CommandKind;
    constexpr float kEdge = 2;
    float x0, y0, x1, y1;
    auto around = [&](Vec2 center, Vec2 half, float rotation) {
        // A turned shape gets the square around its circumscribed circle, which covers it at every
        // angle: half extents of 3 and 4 become 5 and 5.
        if (std::fabs(rotation) > 1e-4f) half = Vec2{1, 1} * std::hypot(half.x, half.y);
        x0 = center.x - half.x, y0 = center.y - half.y;
        x1 = center.x + half.x, y1 = center.y + half.y;
    };
    switch (c.kind) {
        case CommandKind::Polyline:
        case CommandKind::Polygon: {
            // The bounds start inside out, so the first point sets all four. Without points they
            // stay that way and the empty rectangle returned below is ignored by united.
            x0 = y0 = 1e30f;
            x1 = y1 = -1e30f;
            for (const render::PathPoint& p : list.points(c)) {
                const float r = std::max(p.width, 0.0f) * 0.5f;
                x0 = std::min(x0, p.position.x - r), y0 = std::min(y0, p.position.y - r);
                x1 = std::max(x1, p.position.x + r), y1 = std::max(y1, p.position.y + r);
            }
            if (x1 < x0) return {};
            break;
        }
        case CommandKind::Text: {
            // Glyphs may stand out of their box (wide words, descenders) and carry a rim.
            const float grow = c.outline_width + c.text_size;
            around(c.rect.center(), Vec2{c.rect.w * 0.5f + grow, c.rect.h * 0.5f + grow},
                   c.rotation);
            break;
        }
        default:
            // The whole thickness is added on each side, so an outline fits whether it lies
            // inside, outside or across the edge.
            around(c.center, c.size * 0.5f + Vec2{c.thickness, c.thickness}, c.rotation);
            break;
    }
    return {x0 - kEdge, y0 - kEdge, x1 - x0 + 2 * kEdge, y1 - y0 + 2 * kEdge};
}

// An empty rectangle must not take part, or its zero corner would stretch the union to the origin.
// {10, 10, 5, 5} and {20, 12, 5, 5} give {10, 10, 15, 7}.
PixelRect united(const PixelRect& a, const PixelRect& b) {
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    const float x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const float x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

std::optional<PixelRect> changed_area(const render::DrawList& a, const render::DrawList& b,
                                      const PixelRect& whole) {
    using render::CommandKind;
    if (a.size() != b.size()) return whole;
    PixelRect area{};
    bool any = false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const render::Command& x = a[i];
        const render::Command& y = b[i];
        if (x.kind != y.kind) return whole;
        // Tolerance 0 here, so the slightest move counts. The kinds are already known to be equal,
        // which lets x.kind speak for both lists.
        const bool same = same_command(x, y, 0) &&
                          (x.kind != CommandKind::Polyline && x.kind != CommandKind::Polygon
                               ? true
                               : same_points(a.points(x), b.points(y), 0)) &&
                          (x.kind != CommandKind::Text || a.text(x) == b.text(y)) &&
                          (x.kind != CommandKind::Gradient ||
                           (a.stops(x).size() == b.stops(y).size() &&
                            (a.stops(x).empty() || std::memcmp(a.stops(x).data(), b.stops(y).data(),
                                                               a.stops(x).size_bytes()) == 0)));
        if (same) continue;
        // These act on pixels beyond any bounds of their own, and a clip also alters what later
        // commands show.
        if (x.kind == CommandKind::Clear || x.kind == CommandKind::Clip ||
            x.kind == CommandKind::ClipReset)
            return whole;
        // Both places count: the old one has to be cleared of the shape and the new one painted.
        area = united(area, united(touched(a, x), touched(b, y)));
        any = true;
    }
    if (!any) return std::nullopt;
    // Within the target; a region nearly as large as it is painted whole.
    const float x0 = std::max(area.x, whole.x), y0 = std::max(area.y, whole.y);
    const float x1 = std::min(area.x + area.w, whole.x + whole.w);
    const float y1 = std::min(area.y + area.h, whole.y + whole.h);
    // Something changed, but wholly outside the target. The zero-sized area keeps this apart from
    // nullopt, which means no difference at all.
    if (x1 <= x0 || y1 <= y0) return PixelRect{whole.x, whole.y, 0, 0};
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

// The clamp keeps the period between 2 ms and about 41.7 ms, so a rate of 0 cannot divide by zero.
// The first deadline is one period after construction.
FramePacer::FramePacer(double fps)
    : period_(std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(1.0 / std::clamp(fps, 24.0, 500.0)))),
      next_(Clock::now() + period_) {}

void FramePacer::end_frame() {
    const Clock::time_point now = Clock::now();
    // Within half a millisecond of its time the frame was held by the display already.
    if (next_ - now > std::chrono::microseconds(500)) {
        std::this_thread::sleep_until(next_);
        // Counted from the deadline and not from the moment of waking, so oversleeping does not
        // add up over the frames.
        next_ += period_;
    } else {
        // At 60 frames a second with the deadline at 100 ms, a frame ending at 120 ms sets the
        // next one to about 136.7 ms.
        next_ = std::max(next_, now) + period_;  // late: no catching up with a burst
    }
}

}  // namespace app
