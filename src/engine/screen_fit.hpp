#pragma once
// The one mapping between the interface's canvas and the pixels that show it. The front ends
// (window points, drawable pixels, touch positions), the game's screen, the canvases and the
// game code all map through this, so a point means the same everywhere.
//
// The canvas adapts to the screen's shape around a 1080 x 1920 reference: a screen taller
// than 9:16 keeps the width of 1080 and gets a taller canvas, a wider one keeps the height of
// 1920 and gets a wider canvas. Beyond 9:21 and 3:4 it stops growing and bars fill the rest.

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

// How far in from each edge the screen is clear of notches, rounded corners and system bars.
struct SafeInsets {
    float top = 0, right = 0, bottom = 0, left = 0;
    constexpr bool operator==(const SafeInsets&) const = default;
};

// The canvas fitted into an area of pixels at one scale, centred: an area within the shapes
// the canvas adapts to maps exactly, any other leaves bars on two sides.
class CanvasFit {
public:
    static constexpr Vec2 kReference{1080, 1920};
    // Width over height: the tallest and the widest shapes the canvas follows.
    static constexpr float kTallest = 9.0f / 21.0f;
    static constexpr float kWidest = 3.0f / 4.0f;

    // The canvas's size, in canvas points, for an area of this size.
    static Vec2 canvas_size(Vec2 area) {
        const float W = area.x, H = area.y;
        if (!(W > 0) || !(H > 0)) return kReference;
        // Integer pixel sizes keep these products exact, so a 9:16 area gets 1080 x 1920.
        if (W * kReference.y <= H * kReference.x) {
            const float a = std::max(W / H, kTallest);
            return {kReference.x, a == W / H ? H * kReference.x / W : kReference.x / a};
        }
        const float a = std::min(W / H, kWidest);
        return {a == W / H ? W * kReference.y / H : kReference.y * a, kReference.y};
    }

    explicit CanvasFit(PixelRect area) : size_(canvas_size({area.w, area.h})) {
        const float s = std::min(area.w / size_.x, area.h / size_.y);
        scale_ = s > 0 ? s : 1;
        rect_ = {area.x + (area.w - size_.x * scale_) * 0.5f,
                 area.y + (area.h - size_.y * scale_) * 0.5f, size_.x * scale_, size_.y * scale_};
    }

    float scale() const { return scale_; }  // pixels per canvas point
    Vec2 size() const { return size_; }     // canvas points
    PixelRect canvas_rect() const { return rect_; }
    Vec2 to_pixels(Vec2 canvas_point) const {
        return {rect_.x + canvas_point.x * scale_, rect_.y + canvas_point.y * scale_};
    }
    Vec2 to_canvas(Vec2 pixel) const {
        return {(pixel.x - rect_.x) / scale_, (pixel.y - rect_.y) / scale_};
    }

    // The part of a target of `size` pixels the game fills: all of it in any shape from 9:21
    // to 3:4, else the largest centred rectangle of the nearest of those shapes, on whole
    // pixels (whole pixels keep the bars' edges crisp).
    static PixelRect game_area_in(Vec2 size) {
        const float W = std::max(size.x, 0.0f), H = std::max(size.y, 0.0f);
        if (W <= 0 || H <= 0) return {0, 0, std::max(1.0f, W), std::max(1.0f, H)};
        const float a = W / H;
        if (a >= kTallest && a <= kWidest) return {0, 0, W, H};
        const float aspect = a < kTallest ? kTallest : kWidest;
        float w = W <= H * aspect ? W : H * aspect;
        float h = W <= H * aspect ? W / aspect : H;
        w = std::max(1.0f, std::round(w));
        h = std::max(1.0f, std::round(h));
        return {std::floor((W - w) * 0.5f), std::floor((H - h) * 0.5f), w, h};
    }

private:
    Vec2 size_;
    float scale_ = 1;
    PixelRect rect_;
};

}  // namespace engine
