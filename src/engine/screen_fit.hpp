#pragma once
// The one mapping between the interface's 1080 x 1920 reference canvas and the pixels that
// show it. The front ends (window points, drawable pixels, touch positions), the game's
// screen, the canvases and the game code all map through this, so a point means the same
// everywhere.

#include <algorithm>
#include <cmath>

#include "engine/math.hpp"

namespace engine {

// An axis-aligned rectangle in screen or canvas points: origin top-left, y down.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool contains(Vec2 p) const {
        return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
    }
    constexpr Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
    constexpr bool operator==(const PixelRect&) const = default;
};

// The canvas fitted into an area of pixels at one scale, centred: a 9:16 area maps exactly,
// any other leaves bars on two sides.
class CanvasFit {
public:
    static constexpr Vec2 kCanvas{1080, 1920};

    explicit CanvasFit(PixelRect area) {
        const float s = std::min(area.w / kCanvas.x, area.h / kCanvas.y);
        scale_ = s > 0 ? s : 1;
        rect_ = {area.x + (area.w - kCanvas.x * scale_) * 0.5f,
                 area.y + (area.h - kCanvas.y * scale_) * 0.5f, kCanvas.x * scale_,
                 kCanvas.y * scale_};
    }

    float scale() const { return scale_; }  // pixels per canvas point
    PixelRect canvas_rect() const { return rect_; }
    Vec2 to_pixels(Vec2 canvas_point) const {
        return {rect_.x + canvas_point.x * scale_, rect_.y + canvas_point.y * scale_};
    }
    Vec2 to_canvas(Vec2 pixel) const {
        return {(pixel.x - rect_.x) / scale_, (pixel.y - rect_.y) / scale_};
    }

    // The largest centred 9:16 rectangle inside `size`, on whole pixels: the game's picture in
    // a window of any shape (whole pixels keep the bars' edges crisp).
    static PixelRect portrait_in(Vec2 size) {
        const float W = std::max(size.x, 0.0f), H = std::max(size.y, 0.0f);
        const float aspect = kCanvas.x / kCanvas.y;
        float w = W <= H * aspect ? W : H * aspect;
        float h = W <= H * aspect ? W / aspect : H;
        w = std::max(1.0f, std::round(w));
        h = std::max(1.0f, std::round(h));
        return {std::floor((W - w) * 0.5f), std::floor((H - h) * 0.5f), w, h};
    }

private:
    float scale_ = 1;
    PixelRect rect_;
};

}  // namespace engine
