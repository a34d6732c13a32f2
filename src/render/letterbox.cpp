/*
 * Converts positions between window points, drawable pixels and canvas points. The constructor
 * fixes the scale and the picture's rectangle once; window positions are scaled to drawable pixels
 * before CanvasFit maps them to the canvas, and the way back runs in reverse.
 */
#include "render/letterbox.hpp"

#include <algorithm>
#include <cmath>

namespace render {

using engine::PixelRect;
using engine::Vec2;

Letterbox::Letterbox(Vec2 window_points, Vec2 drawable_pixels)
    : window_(window_points), drawable_(drawable_pixels) {
    // An axis with no window size gets scale 1 instead of a division by zero. A 400-point width
    // over 800 pixels gives 2.
    scale_ = {window_.x > 0 ? drawable_.x / window_.x : 1,
              window_.y > 0 ? drawable_.y / window_.y : 1};
    viewport_ = fit(drawable_);
}

PixelRect Letterbox::fit(Vec2 size) {
    return engine::CanvasFit::game_area_in(size);
}

PixelRect Letterbox::viewport_points() const {
    return {viewport_.x / scale_.x, viewport_.y / scale_.y, viewport_.w / scale_.x,
            viewport_.h / scale_.y};
}

Vec2 Letterbox::drawable_to_canvas(Vec2 p) const {
    return engine::CanvasFit(viewport_).to_canvas(p);
}

Vec2 Letterbox::canvas_to_drawable(Vec2 c) const {
    return engine::CanvasFit(viewport_).to_pixels(c);
}

Vec2 Letterbox::window_to_canvas(Vec2 p) const {
    return drawable_to_canvas({p.x * scale_.x, p.y * scale_.y});
}

Vec2 Letterbox::canvas_to_window(Vec2 c) const {
    Vec2 d = canvas_to_drawable(c);
    return {d.x / scale_.x, d.y / scale_.y};
}

Vec2 Letterbox::touch_to_canvas(Vec2 n) const {
    return window_to_canvas({n.x * window_.x, n.y * window_.y});
}

// Tested in canvas points, with all four borders counted as inside.
bool Letterbox::in_picture(Vec2 window_point) const {
    const Vec2 c = window_to_canvas(window_point);
    const Vec2 size = canvas_size();
    return c.x >= 0 && c.y >= 0 && c.x <= size.x && c.y <= size.y;
}

}  // namespace render
