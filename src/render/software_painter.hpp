#pragma once
// Paints draw lists into plain 32-bit pixels with no library at all: the offscreen picture and
// anything else that keeps its own pixels. Shapes go through the scanline rasterizer, text
// through the text rasteriser's coverage images.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "render/draw_list.hpp"
#include "render/raster.hpp"
#include "render/software_paint.hpp"
#include "render/tessellate.hpp"
#include "render/text_raster.hpp"

namespace render {

class PaintCrew;

class SoftwarePainter {
public:
    explicit SoftwarePainter(const PixelTarget& target = {});
    ~SoftwarePainter();
    SoftwarePainter(const SoftwarePainter&) = delete;
    SoftwarePainter& operator=(const SoftwarePainter&) = delete;

    void retarget(const PixelTarget& target) {
        target_ = target;
        forget();
    }
    const PixelTarget& target() const { return target_; }

    // Replaces the fonts (an empty source: look them up again). Clears the text cache.
    void set_fonts(FontSource fonts) {
        text_.set_fonts(std::move(fonts));
        forget();
    }
    bool has_font() { return text_.ready(); }
    // Most texts kept; the least recently drawn go first.
    void set_text_cache_capacity(std::size_t entries) { text_.set_capacity(entries); }
    const TextStats& text_stats() const { return text_.stats(); }
    TextRaster& text() { return text_; }

    TessellateOptions& options() { return options_; }

    // Paints the frame. When the target still holds the frame this painter painted last and the
    // list paints every pixel itself (it starts with a clear or a whole opaque backdrop), only
    // the parts where something changed are painted again: the pixels come out exactly as a
    // whole paint would make them.
    void paint(const DrawList& list);
    // Paints only inside `region` (target pixels); what lies outside is left as it was. The
    // list is the whole frame: what it draws inside the region is exactly what a whole paint
    // would draw there.
    void paint(const DrawList& list, const PixelRect& region);

    // The next paint paints every pixel: for when something else wrote into the target.
    void forget() { kept_ = false; }
    // Where the last paint painted (target pixels, not overlapping).
    std::span<const ClipBox> repainted() const { return dirty_; }

    // Threads that paint a big picture together, in bands of rows (1: the caller alone; the
    // default is up to 4 where the processor has them). The pixels are the same either way.
    void set_threads(int threads);
    int threads() const { return threads_; }

private:
    // What one command paints with and where, in the frame just planned.
    struct Mark {
        std::uint64_t key = 0;
        ClipBox box;
        bool paints = false;  // not a clip
    };
    // What one thread paints with.
    struct Hand {
        Mesh mesh;
        Overdraw overdraw;  // rows each shape leaves to a later opaque one
    };
    void plan(const DrawList& list);
    void find_changes();
    void add_dirty(ClipBox box);
    void paint_regions(const DrawList& list);
    void paint_region(const DrawList& list, const ClipBox& region, Hand& hand);

    PixelTarget target_;
    ClipBox whole_;
    TessellateOptions options_;
    int threads_ = 1;
    std::vector<Hand> hands_;  // one a thread
    std::unique_ptr<PaintCrew> crew_;
    std::vector<ClipBox> bands_;
    const DrawList* painting_ = nullptr;
    TextRaster text_;
    std::vector<Mark> marks_, last_marks_;  // this frame's, and those the target holds
    std::vector<TextDraw> texts_;           // by command; no glyphs: nothing to draw
    std::vector<ClipBox> dirty_;
    bool kept_ = false;            // the target holds what last_marks_ describe
    bool self_contained_ = false;  // this frame's list paints every pixel
    bool kept_antialias_ = true;
};

}  // namespace render
