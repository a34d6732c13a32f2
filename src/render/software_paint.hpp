#pragma once
// Paints a whole draw list into plain 32-bit pixels with no library at all: the browser's
// fallback where WebGL is missing, and the offscreen picture.

#include <cstdint>
#include <vector>

#include "render/draw_list.hpp"
#include "render/raster.hpp"
#include "render/text_raster.hpp"

namespace render {

void paint_software(const DrawList& list, const PixelTarget& target, TextRaster& text,
                    const TessellateOptions& options = {});

// Rows y0..y1 (exclusive) of the target.
struct RowBand {
    int y0 = 0, y1 = 0;
};

// Paints one shape command into `target` inside `clip`. With `options.antialias` its edges get
// each pixel's exact coverage; polygons and polylines coloured point by point go as triangles
// (through `mesh`, emptied again), as they would without it. Rows in `hidden` are left out (a
// later command paints over them whole).
void paint_shape(const DrawList& list, const Command& command, const PixelTarget& target,
                 const ClipBox& clip, const TessellateOptions& options, Mesh& mesh,
                 RowBand hidden = {});

// For each command of a list, the rows of `region` that a later command paints over whole
// and opaquely (the ground over the bottom of the sky): painting them first is wasted.
class Overdraw {
public:
    void find(const DrawList& list, const ClipBox& region);
    RowBand hidden(std::size_t command) const {
        return command < after_.size() ? after_[command] : RowBand{};
    }

private:
    std::vector<RowBand> after_;
};

// True when `command` paints every pixel of `box` opaquely on its own (a full-screen backdrop),
// so a clear just before it can be left out.
bool covers_opaquely(const DrawList& list, const Command& command, const ClipBox& box);

// The pixels of `clip` a shape command (not text) may touch, with a margin; empty when none.
// Anything not a number reaches the whole clip.
ClipBox shape_bounds(const DrawList& list, const Command& command, const ClipBox& clip);
// The pixels of `clip` a laid-out text may touch.
ClipBox text_bounds(const TextDraw& text, const ClipBox& clip);

// A 64-bit key of everything a shape command paints with, bit for bit (its points and stops
// too), and of the clip it is painted in: equal keys paint equal pixels.
std::uint64_t shape_key(const DrawList& list, const Command& command, const ClipBox& clip);
// The same for a laid-out text: its images (by their ids, never reused), places and colours.
std::uint64_t text_key(const TextDraw& text, const ClipBox& clip);

}  // namespace render
