#pragma once
// Paints a draw list with an SDL renderer: shapes as triangles (SDL_RenderGeometry), text as
// textures made from the text rasteriser's coverage images. Shared by the window and offscreen
// backends.

#include <cstdint>
#include <unordered_map>

#include "render/draw_list.hpp"
#include "render/raster.hpp"
#include "render/software_paint.hpp"
#include "render/tessellate.hpp"
#include "render/text_raster.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace render {

class SdlPainter {
public:
    // With `software_target` (the surface a software renderer draws into), shapes and text are
    // rasterized straight into its pixels.
    explicit SdlPainter(SDL_Renderer* renderer, SDL_Surface* software_target = nullptr);
    ~SdlPainter();
    SdlPainter(const SdlPainter&) = delete;
    SdlPainter& operator=(const SdlPainter&) = delete;

    // Moves to another renderer (a software window after a resize): the text kept as textures
    // of the old renderer is dropped.
    void retarget(SDL_Renderer* renderer, SDL_Surface* software_target);

    // Replaces the fonts (an empty source: look them up again). Clears the text cache.
    void set_fonts(FontSource fonts) { text_.set_fonts(std::move(fonts)); }
    bool has_font() { return text_.ready(); }
    // Most texts kept; the least recently drawn go first, and their textures with them.
    void set_text_cache_capacity(std::size_t entries) { text_.set_capacity(entries); }
    const TextStats& text_stats() const { return text_.stats(); }
    TextRaster& text() { return text_; }

    TessellateOptions& options() { return options_; }

    void paint(const DrawList& list);
    // Paints only inside `region` (target pixels); what lies outside is left as it was. The
    // list is the whole frame: what it draws inside the region is exactly what a whole paint
    // would draw there.
    void paint(const DrawList& list, const PixelRect& region);
    bool direct() const { return direct_.pixels != nullptr; }

private:
    void set_direct(SDL_Surface* surface);
    void flush();
    void draw_text(const DrawList& list, const Command& c);
    // The renderer's texture of a coverage image: white, the coverage in alpha.
    SDL_Texture* texture_of(const TextImage& image);
    void drop_textures();
    void text_quad(const TextImage& image, const Vec2 (&corners)[4], Color from, Color to,
                   bool vertical);
    SDL_Renderer* renderer_;
    SDL_Surface* surface_;
    PixelTarget direct_;
    ClipBox clip_;
    ClipBox base_;  // the region being painted; clips narrow it, never widen it
    Mesh mesh_;
    Overdraw overdraw_;
    TessellateOptions options_;
    TextRaster text_;
    std::unordered_map<std::uint64_t, SDL_Texture*> textures_;  // by image id
};

}  // namespace render
