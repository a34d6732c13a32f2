#pragma once
// Paints a whole draw list into plain 32-bit pixels with no library at all: the browser's
// fallback where WebGL is missing.

#include "render/draw_list.hpp"
#include "render/raster.hpp"
#include "render/text_raster.hpp"

namespace render {

void paint_software(const DrawList& list, const PixelTarget& target, TextRaster& text,
                    const TessellateOptions& options = {});

}  // namespace render
