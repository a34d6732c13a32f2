#pragma once
// Sets the draw list's text into 8-bit coverage images and says where each lands on the
// target. No window library: every front end (SDL renderer, software pixels, WebGL) paints the
// same images, so every picture sets text alike.
//
// Images are cached (least recently drawn go first) and each has an id no other image ever
// gets, so a GPU front end keeps one texture per id and drops it when the image is released.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "render/draw_list.hpp"
#include "render/raster.hpp"

namespace render {

// Where the faces come from. A face given as bytes wins over its path. `regular` may also name
// a directory holding DejaVuSans.ttf (and DejaVuSans-Bold.ttf). Without a bold face the regular
// one is drawn emboldened.
struct FontSource {
    std::string regular;
    std::string bold;
    std::shared_ptr<const std::vector<std::uint8_t>> regular_bytes;
    std::shared_ptr<const std::vector<std::uint8_t>> bold_bytes;

    static FontSource in_directory(const std::string& dir);
    static FontSource from_memory(std::vector<std::uint8_t> regular,
                                  std::vector<std::uint8_t> bold = {});
};

// The TRACEBLADE_FONT environment variable (a font file or a directory) if set, else DejaVu Sans
// and DejaVu Sans Bold where Debian's fonts-dejavu-core puts them.
FontSource find_fonts();

struct TextStats {
    long rendered = 0;  // texts set into images (cache misses)
    long drawn = 0;     // texts laid out for drawing
    std::size_t cached = 0;
    std::size_t bytes = 0;  // coverage held by the cache
};

// Coverage, row-major, `width` bytes a row, 0 (none) to 255 (inside a glyph).
struct TextImage {
    std::uint64_t id = 0;
    int width = 0, height = 0;
    std::vector<std::uint8_t> coverage;
};

// One text ready to paint: the rim (if any) in `rim_color` first, then the glyphs coloured
// `from` at the top (or left) to `to` at the bottom (or right) of their image. Corners are in
// target pixels: the image's top-left, top-right, bottom-right, bottom-left.
struct TextDraw {
    const TextImage* glyphs = nullptr;
    const TextImage* rim = nullptr;
    Vec2 corners[4];
    Vec2 rim_corners[4];
    Color rim_color;
    Color from, to;
    bool vertical_gradient = true;
};

class TextRaster {
public:
    explicit TextRaster(FontSource fonts = {});
    ~TextRaster();
    TextRaster(const TextRaster&) = delete;
    TextRaster& operator=(const TextRaster&) = delete;

    // Replaces the faces (an empty source: find_fonts() on first use) and empties the cache.
    void set_fonts(FontSource fonts);
    // True when a face is loaded; the first call loads it and reports a missing one, once.
    bool ready();

    // Most texts kept, and most coverage bytes; the least recently drawn go first.
    void set_capacity(std::size_t entries, std::size_t bytes = 48u << 20);
    const TextStats& stats() const { return stats_; }

    // Called with every image that leaves the cache (evicted, replaced or cleared), so a front
    // end can free what it made from it. The image is still intact during the call.
    void on_release(std::function<void(const TextImage&)> release) {
        release_ = std::move(release);
    }

    // The text command laid out, its images made or found in the cache; nothing when no face
    // loads, the text is empty or invisible. The pointers stay valid until the next layout()
    // or set_fonts(), or after begin_frame() until the next begin_frame().
    std::optional<TextDraw> layout(const DrawList& list, const Command& text);

    // Starts a frame: every image laid out from now on stays valid and unchanged until the
    // next begin_frame() or set_fonts() (the cache may hold more than its capacity meanwhile),
    // so a painter can lay out all of a frame's texts before it paints any of them.
    void begin_frame();

private:
    struct Face;
    struct Entry;
    struct Key {
        std::uint64_t hash;
        int px, wrap, halign;
        bool bold;
    };
    Entry* find_or_make(std::string_view s, const Key& key);
    const TextImage* rim_of(Entry& e, int radius);
    void release(Entry& e);
    void evict();
    void clear();
    void report(const std::string& what);

    FontSource source_;
    bool loaded_ = false, reported_ = false;
    std::unique_ptr<Face> regular_, bold_;
    std::list<Entry> lru_;  // most recently drawn first
    std::unordered_map<std::uint64_t, std::list<Entry>::iterator> index_;
    std::size_t capacity_ = 384, byte_capacity_ = 48u << 20;
    std::uint64_t next_id_ = 1;
    std::uint64_t frame_ = 0;          // 0: no frames, the last layout's images only are kept
    std::list<Entry> retired_;         // left the cache while in use this frame
    std::list<TextImage> frame_rims_;  // a second rim of a text this frame
    TextStats stats_;
    std::function<void(const TextImage&)> release_;
    // Per text (its string, alignment and weight, not its size): the size it was last asked
    // at and the entry it was drawn with, so a text that grows keeps one image while it moves.
    struct Motion {
        float last_size = 0;
        std::uint64_t shown = 0;
    };
    std::unordered_map<std::uint64_t, Motion> motion_;
};

// Blends a laid-out text into 32-bit pixels inside `clip`, source-over, the rim under the
// glyphs. Images are sampled bilinearly, so turned and scaled texts keep smooth edges; an
// upright unscaled text on whole pixels is copied as it is.
void blend_text(const TextDraw& text, const PixelTarget& target, const ClipBox& clip);

}  // namespace render
