#pragma once
// Fitting the game's picture into a window of any shape (all of it in a portrait shape from
// 9:21 to 3:4, else with bars; see engine::CanvasFit), and mapping pointer positions between
// the window and the canvas, which takes the picture's shape. Pure arithmetic, no SDL.
//
// Window points are what the windowing system reports for mouse positions; drawable pixels are
// what the renderer paints (twice as many per side on a 2x high-DPI screen).

#include "engine/math.hpp"
#include "engine/ui.hpp"

namespace render {

class Letterbox {
public:
    Letterbox() : Letterbox(engine::Vec2{540, 960}) {}
    explicit Letterbox(engine::Vec2 size) : Letterbox(size, size) {}
    Letterbox(engine::Vec2 window_points, engine::Vec2 drawable_pixels);

    // The part of a drawable of `size` pixels the game fills (CanvasFit::game_area_in).
    static engine::PixelRect fit(engine::Vec2 size);

    engine::Vec2 window_size() const { return window_; }
    engine::Vec2 drawable_size() const { return drawable_; }
    // Drawable pixels per window point.
    engine::Vec2 pixel_scale() const { return scale_; }

    // The game's picture in drawable pixels, and the same in window points.
    engine::PixelRect viewport() const { return viewport_; }
    engine::PixelRect viewport_points() const;

    // The canvas's size in canvas points for this picture.
    engine::Vec2 canvas_size() const { return engine::CanvasFit(viewport_).size(); }

    // A window point (mouse) to a canvas point (top-left origin, y down). Points in the bars
    // map outside the canvas.
    engine::Vec2 window_to_canvas(engine::Vec2 window_point) const;
    engine::Vec2 canvas_to_window(engine::Vec2 canvas_point) const;
    // Touch positions normalized to the window (0..1 on both axes) to a canvas point.
    engine::Vec2 touch_to_canvas(engine::Vec2 normalized) const;
    engine::Vec2 drawable_to_canvas(engine::Vec2 pixel) const;
    engine::Vec2 canvas_to_drawable(engine::Vec2 canvas_point) const;
    bool in_picture(engine::Vec2 window_point) const;

private:
    engine::Vec2 window_;
    engine::Vec2 drawable_;
    engine::Vec2 scale_{1, 1};
    engine::PixelRect viewport_;
};

}  // namespace render
