#pragma once
// A scanline rasterizer for coloured triangles straight into 32-bit pixels, source-over.
//
// Software targets (the offscreen picture, a window without a GPU) paint their shapes with it:
// SDL's own software geometry blends every translucent triangle through a temporary surface of
// its bounding box, which is several times too slow for a full game frame.

#include <cstdint>

#include "render/tessellate.hpp"

namespace render {

// 32-bit pixels with 8-bit channels at the given shifts (no alpha channel: a_shift < 0).
struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int pitch = 0;  // in pixels
    int r_shift = 16, g_shift = 8, b_shift = 0, a_shift = 24;
};

struct ClipBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // x1, y1 exclusive
};

// The whole pixels a region of a width x height target touches.
ClipBox pixel_region(const PixelRect& region, int width, int height);
// A draw list's clip rectangle in whole pixels, never reaching outside `base`.
ClipBox clip_within(const PixelRect& rect, const ClipBox& base);

// Fills every triangle of the mesh; pixel centres inside a triangle are covered (a shared edge
// covers each pixel once). Vertex colours are interpolated across the triangle.
void rasterize(const Mesh& mesh, const PixelTarget& target, const ClipBox& clip);

// Paints an outline with each pixel's exact share of the shape's area (the area of the pixel
// square inside the shape, worked out along every edge), solid runs between the edges: edges
// as smooth as a one-pixel fade without any extra triangles. What lands inside `clip` does
// not depend on the clip, so painting a region repaints exactly what a whole paint painted.
void fill_outline(const Outline& outline, const PixelTarget& target, const ClipBox& clip);

// Fills the axis-aligned rectangle (pixel centres inside it) with one colour.
void fill_rect(const PixelTarget& target, const ClipBox& clip, float x, float y, float w, float h,
               Rgba8 color);

}  // namespace render
