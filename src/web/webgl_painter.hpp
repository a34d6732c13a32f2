#pragma once
// Paints a draw list with WebGL at the canvas's full resolution: the shapes as the same
// triangles the other painters use (Vertex keeps SDL's layout, so one upload draws a batch),
// clips as scissor boxes, text as textured quads.

#include <cstdint>
#include <memory>
#include <vector>

#include "render/draw_list.hpp"
#include "render/kept_mesh.hpp"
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
    // The frame is gathered first (one mesh, and the steps that draw ranges of it), then
    // uploaded once and drawn: one upload a frame instead of one per batch.
    struct Step {
        enum Kind { Draw, Clear, Scissor, NoScissor } kind = Draw;
        std::uint32_t first = 0, count = 0;  // indices, for Draw
        unsigned texture = 0;                // 0: shapes in their vertex colours
        float r = 0, g = 0, b = 0;           // Clear
        int x = 0, y = 0, w = 0, h = 0;      // Scissor
    };
    // Marks the indices added since the last step as a draw with `texture`.
    void close_draw(unsigned texture = 0);
    void submit();
    void draw_text(const render::DrawList& list, const render::Command& c);
    // A coloured quad over a coverage image (its texture made on first use).
    void text_quad(const render::TextImage& image, const render::Vec2 (&corners)[4],
                   render::Color from, render::Color to, bool vertical);
    bool ok_ = false;
    render::Mesh mesh_;
    // Shapes the same as last frame's copy their triangles instead of being worked out again.
    render::KeptMesh kept_;
    std::vector<Step> steps_;
    std::uint32_t drawn_to_ = 0;  // indices already in a step
    render::TessellateOptions options_;
    render::TextRaster& text_;
    std::unique_ptr<Gpu> gpu_;
};

}  // namespace web
