#pragma once
// Paints draw lists into plain 32-bit pixels with no library at all: the offscreen picture and
// anything else that keeps its own pixels. Shapes go through the scanline rasterizer, text
// through the text rasteriser's coverage images.

#include "render/draw_list.hpp"
#include "render/raster.hpp"
#include "render/software_paint.hpp"
#include "render/tessellate.hpp"
#include "render/text_raster.hpp"

namespace render {

class SoftwarePainter {
public:
    explicit SoftwarePainter(const PixelTarget& target = {});
    SoftwarePainter(const SoftwarePainter&) = delete;
    SoftwarePainter& operator=(const SoftwarePainter&) = delete;

    void retarget(const PixelTarget& target) { target_ = target; }
    const PixelTarget& target() const { return target_; }

    // Replaces the fonts (an empty source: look them up again). Clears the text cache.
    void set_fonts(FontSource fonts) { text_.set_fonts(std::move(fonts)); }
    bool has_font() { return text_.ready(); }
    // Most texts kept; the least recently drawn go first.
    void set_text_cache_capacity(std::size_t entries) { text_.set_capacity(entries); }
    const TextStats& text_stats() const { return text_.stats(); }
    TextRaster& text() { return text_; }

    TessellateOptions& options() { return options_; }

    void paint(const DrawList& list);
    // Paints only inside `region` (target pixels); what lies outside is left as it was. The
    // list is the whole frame: what it draws inside the region is exactly what a whole paint
    // would draw there.
    void paint(const DrawList& list, const PixelRect& region);

private:
    void flush();
    PixelTarget target_;
    ClipBox clip_;
    ClipBox base_;  // the region being painted; clips narrow it, never widen it
    Mesh mesh_;
    Overdraw overdraw_;  // rows each shape leaves to a later opaque one
    TessellateOptions options_;
    TextRaster text_;
};

}  // namespace render
