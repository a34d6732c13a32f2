#pragma once
// Paints a whole draw list into plain 32-bit pixels with no library at all: the browser's
// fallback where WebGL is missing, and the offscreen picture.

#include "render/draw_list.hpp"
#include "render/raster.hpp"
#include "render/text_raster.hpp"

namespace render {

void paint_software(const DrawList& list, const PixelTarget& target, TextRaster& text,
                    const TessellateOptions& options = {});

// Paints one shape command into `target` inside `clip`. With `options.antialias` its edges get
// each pixel's exact coverage; polygons and polylines coloured point by point go as triangles
// (through `mesh`, emptied again), as they would without it.
void paint_shape(const DrawList& list, const Command& command, const PixelTarget& target,
                 const ClipBox& clip, const TessellateOptions& options, Mesh& mesh);

// True when `command` paints every pixel of `box` opaquely on its own (a full-screen backdrop),
// so a clear just before it can be left out.
bool covers_opaquely(const DrawList& list, const Command& command, const ClipBox& box);

}  // namespace render
