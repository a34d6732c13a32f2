#pragma once
// Paints a draw list with WebGL at the canvas's full resolution: the shapes as the same
// triangles the other painters use (Vertex keeps SDL's layout, so one upload draws a batch),
// clips as scissor boxes, text as textured quads.

#include <cstdint>
#include <memory>

#include "render/draw_list.hpp"
#include "render/tessellate.hpp"
#include "render/text_raster.hpp"

namespace web {

class WebGlPainter {
public:
    // Takes the WebGL context of the page's canvas (WebGL 2, else WebGL 1 with 32-bit indices).
    // ok() is false when the browser has neither: the caller paints in software instead.
    WebGlPainter(const char* canvas_selector, render::TextRaster& text);
    ~WebGlPainter();
    WebGlPainter(const WebGlPainter&) = delete;
    WebGlPainter& operator=(const WebGlPainter&) = delete;

    bool ok() const { return ok_; }
    // The context was lost and given back: everything on the GPU is made again.
    bool restore();

    // Paints the whole list into the drawing buffer of `width` x `height` pixels.
    void paint(const render::DrawList& list, int width, int height);

private:
    struct Gpu;
    void flush();
    void draw_text(const render::DrawList& list, const render::Command& c);
    // A coloured quad over a coverage image (its texture made on first use).
    void text_quad(const render::TextImage& image, const render::Vec2 (&corners)[4],
                   render::Color from, render::Color to, bool vertical);
    bool ok_ = false;
    int width_ = 0, height_ = 0;
    render::Mesh mesh_;
    render::TessellateOptions options_;
    render::TextRaster& text_;
    std::unique_ptr<Gpu> gpu_;
};

}  // namespace web
