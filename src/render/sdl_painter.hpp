#pragma once
// Paints a draw list with an SDL renderer: shapes as triangles (SDL_RenderGeometry), text as
// cached SDL2_ttf textures. Shared by the window and offscreen backends.

#include <cstdint>
#include <memory>
#include <string>

#include "render/draw_list.hpp"
#include "render/raster.hpp"
#include "render/tessellate.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace render {

// Font files: the TRACEBLADE_FONT environment variable (a path) if set, else DejaVu Sans
// (regular and bold) found through fontconfig. Empty when nothing is found.
struct FontPaths {
    std::string regular;
    std::string bold;  // empty: the regular face drawn in a bold style
};
FontPaths find_fonts();

struct TextStats {
    long rendered = 0;  // texts rasterized (cache misses)
    long drawn = 0;     // texts drawn
    std::size_t cached = 0;
};

class SdlPainter {
public:
    // With `software_target` (the surface a software renderer draws into), shapes are
    // rasterized straight into its pixels; text still goes through the renderer.
    explicit SdlPainter(SDL_Renderer* renderer, SDL_Surface* software_target = nullptr);
    ~SdlPainter();
    SdlPainter(const SdlPainter&) = delete;
    SdlPainter& operator=(const SdlPainter&) = delete;

    // Moves to another renderer (a software window after a resize): the text kept as textures
    // of the old renderer is dropped.
    void retarget(SDL_Renderer* renderer, SDL_Surface* software_target);

    // Replaces the fonts (empty regular: look them up again). Clears the text cache.
    void set_font_paths(const FontPaths& paths);
    bool has_font();
    // Most text textures kept; the least recently drawn go first.
    void set_text_cache_capacity(std::size_t entries);
    const TextStats& text_stats() const;

    TessellateOptions& options() { return options_; }

    void paint(const DrawList& list);
    // Paints only inside `region` (target pixels); what lies outside is left as it was. The
    // list is the whole frame: what it draws inside the region is exactly what a whole paint
    // would draw there.
    void paint(const DrawList& list, const PixelRect& region);
    bool direct() const { return direct_.pixels != nullptr; }

private:
    struct Text;
    void set_direct(SDL_Surface* surface);
    void flush();
    void draw_text(const DrawList& list, const Command& c);
    // Copies white text coverage onto the software target, coloured `from` to `to`.
    void blit_text(SDL_Surface* text, Color from, Color to, bool vertical, float x, float y);
    // Draws text coverage as a textured quad, turned with the command's text box.
    void text_quad(SDL_Texture* texture, const Command& c, float x, float y, float w, float h,
                   Color from, Color to);
    SDL_Renderer* renderer_;
    SDL_Surface* surface_;
    PixelTarget direct_;
    ClipBox clip_;
    ClipBox base_;  // the region being painted; clips narrow it, never widen it
    Mesh mesh_;
    TessellateOptions options_;
    std::unique_ptr<Text> text_;
};

}  // namespace render
