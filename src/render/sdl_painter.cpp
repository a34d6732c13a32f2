/*
 * Plays a draw list onto an SDL target in one of two modes, told apart by whether direct_ holds a
 * pixel pointer. Without one, shapes gather as triangles in mesh_ and go to the renderer in
 * batches, and text is drawn as textured quads. With one, shapes and text are written into the
 * software surface's memory. paint takes the commands in order and flushes the mesh before the
 * clip changes or something else is drawn, so later commands land on top. The textures depend on
 * both the renderer and the text cache, and go when either lets go of them.
 */
#include "render/sdl_painter.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace render {

// flush hands the mesh vertices to SDL_RenderGeometry by a cast, without converting them, so both
// structs need the same size and field offsets. A change to Vertex that breaks this stops the
// build here.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {

SDL_Color sdl_color(Color c) {
    Rgba8 v = to_rgba8(c);
    return {v.r, v.g, v.b, v.a};
}

}  // namespace

SdlPainter::SdlPainter(SDL_Renderer* renderer, SDL_Surface* software_target)
    : renderer_(renderer), surface_(nullptr) {
    // A texture goes with the image it was made from.
    text_.on_release([this](const TextImage& image) {
        // An image may have no texture, since texture_of makes one only when the renderer draws
        // it; direct painting never does.
        if (auto it = textures_.find(image.id); it != textures_.end()) {
            SDL_DestroyTexture(it->second);
            textures_.erase(it);
        }
    });
    mesh_.vertices.reserve(16384);
    mesh_.indices.reserve(32768);
    set_direct(software_target);
}

// Chooses the mode. direct_ is emptied first, so a null surface or an unsuitable format leaves the
// painter working through the renderer.
void SdlPainter::set_direct(SDL_Surface* surface) {
    surface_ = surface;
    direct_ = {};
    if (!surface_) return;
    const SDL_PixelFormat* f = surface_->format;
    // A loss of 0 means that the channel keeps all 8 bits. Alpha may be missing, but if present it
    // must be full too. Surfaces that need locking are refused because the pixel pointer is kept
    // from one paint to the next.
    bool eight_bit = f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0 &&
                     (f->Amask == 0 || f->Aloss == 0) && !SDL_MUSTLOCK(surface_);
    if (!eight_bit) {
        surface_ = nullptr;  // an unusual format: the renderer paints it all
        return;
    }
    direct_.pixels = static_cast<std::uint32_t*>(surface_->pixels);
    direct_.width = surface_->w;
    direct_.height = surface_->h;
    // SDL gives the pitch in bytes, while pixels are addressed here as 32-bit words: 2560 bytes
    // make a step of 640.
    direct_.pitch = surface_->pitch / 4;
    direct_.r_shift = f->Rshift;
    direct_.g_shift = f->Gshift;
    direct_.b_shift = f->Bshift;
    // -1 marks a surface without an alpha channel.
    direct_.a_shift = f->Amask ? f->Ashift : -1;
}

// Must be called while the old renderer is still alive, because its textures are destroyed here.
// With the same renderer the textures stay and only the surface is read again.
void SdlPainter::retarget(SDL_Renderer* renderer, SDL_Surface* software_target) {
    if (renderer != renderer_) {
        drop_textures();
        renderer_ = renderer;
    }
    set_direct(software_target);
}

SdlPainter::~SdlPainter() {
    // Unhooked first: members are destroyed in reverse order of declaration, so textures_ is gone
    // before text_, and a release from text_ at that point would reach a dead map.
    text_.on_release(nullptr);
    drop_textures();
}

void SdlPainter::drop_textures() {
    for (auto& [id, texture] : textures_)
        SDL_DestroyTexture(texture);
    textures_.clear();
}

// Makes the texture on first use and keeps it under the image's id. A failure is not remembered,
// so the next draw of the image tries again.
SDL_Texture* SdlPainter::texture_of(const TextImage& image) {
    if (auto it = textures_.find(image.id); it != textures_.end()) return it->second;
    if (image.width <= 0 || image.height <= 0) return nullptr;
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STATIC, image.width, image.height);
    if (!t) return nullptr;
    // Coverage goes into alpha over white, so 128 becomes 0x80FFFFFF. White lets the vertex
    // colours of text_quad tint the glyphs by plain multiplication.
    std::vector<std::uint32_t> pixels(image.coverage.size());
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (static_cast<std::uint32_t>(image.coverage[i]) << 24) | 0x00FFFFFFu;
    SDL_UpdateTexture(t, nullptr, pixels.data(), image.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    // Turned and scaled texts keep smooth edges; upright ones on whole pixels sample texel
    // centres, where linear and nearest agree.
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    textures_.emplace(image.id, t);
    return t;
}

// Draws the waiting triangles under the current clip. The mesh carries no clip of its own, so this
// has to run before clip_ or the renderer's clip changes.
void SdlPainter::flush() {
    if (mesh_.empty()) return;
    if (direct()) {
        SDL_RenderFlush(renderer_);  // whatever the renderer still holds goes first
        rasterize(mesh_, direct_, clip_);
        mesh_.clear();
        return;
    }
    SDL_RenderGeometry(renderer_, nullptr,
                       reinterpret_cast<const SDL_Vertex*>(mesh_.vertices.data()),
                       static_cast<int>(mesh_.vertices.size()), mesh_.indices.data(),
                       static_cast<int>(mesh_.indices.size()));
    mesh_.clear();
}

void SdlPainter::paint(const DrawList& list) {
    int w = direct_.width, h = direct_.height;
    if (!direct()) SDL_GetRendererOutputSize(renderer_, &w, &h);
    paint(list, PixelRect{0, 0, static_cast<float>(w), static_cast<float>(h)});
}

void SdlPainter::paint(const DrawList& list, const PixelRect& region) {
    int tw = direct_.width, th = direct_.height;
    if (!direct()) SDL_GetRendererOutputSize(renderer_, &tw, &th);
    base_ = pixel_region(region, tw, th);
    // Only a box that spans the full target counts as whole; then no clip is set, and Clear may
    // use SDL_RenderClear.
    const bool whole = base_.x0 == 0 && base_.y0 == 0 && base_.x1 == tw && base_.y1 == th;
    const SDL_Rect base_rect{base_.x0, base_.y0, base_.x1 - base_.x0, base_.y1 - base_.y0};
    // Resetting the clip returns to the painted region, not to the full target, so a partial paint
    // stays inside its region.
    auto reset_clip = [&] {
        clip_ = base_;
        SDL_RenderSetClipRect(renderer_, whole ? nullptr : &base_rect);
    };
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    reset_clip();
    mesh_.clear();
    if (direct()) overdraw_.find(list, base_);
    // Straight into the pixels: each shape by its outline, with exact edge coverage.
    auto paint_direct = [&](const Command& c) {
        flush();
        paint_shape(list, c, direct_, clip_, options_, mesh_,
                    overdraw_.hidden(static_cast<std::size_t>(&c - list.commands().data())));
    };
    for (const Command& c : list.commands()) {
        switch (c.kind) {
            case CommandKind::Clear: {
                flush();
                SDL_Color k = sdl_color(c.color);
                if (direct()) {
                    // A backdrop over the whole region right after paints every pixel anyway.
                    const Command* next = &c + 1;
                    // The bounds check comes first, as Clear may be the last command. Only the
                    // very next command is considered.
                    if (next != list.commands().data() + list.commands().size() &&
                        covers_opaquely(list, *next, clip_))
                        break;
                    SDL_RenderFlush(renderer_);
                    // The rectangle spans the target, and clip_ cuts it down to the part being
                    // painted. Alpha is forced to 255, so the old pixels are replaced.
                    fill_rect(direct_, clip_, 0, 0, static_cast<float>(direct_.width),
                              static_cast<float>(direct_.height), {k.r, k.g, k.b, 255});
                    break;
                }
                SDL_SetRenderDrawColor(renderer_, k.r, k.g, k.b, k.a);
                if (whole) {
                    SDL_RenderClear(renderer_);  // clears the whole target, clip or not
                } else {
                    // Blending is off for this fill so that it replaces what was there, as a clear
                    // does; a translucent colour would otherwise mix with the previous frame. The
                    // shapes that follow need blending back on.
                    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
                    SDL_RenderFillRect(renderer_, &base_rect);
                    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
                }
                break;
            }
            case CommandKind::Clip: {
                flush();
                clip_ = clip_within(c.rect, base_);
                const SDL_Rect r{clip_.x0, clip_.y0, clip_.x1 - clip_.x0, clip_.y1 - clip_.y0};
                SDL_RenderSetClipRect(renderer_, &r);
                break;
            }
            case CommandKind::ClipReset:
                flush();
                reset_clip();
                break;
            case CommandKind::Text:
                flush();
                draw_text(list, c);
                break;
            case CommandKind::RoundedRect:
                if (direct()) {
                    paint_direct(c);
                    break;
                }
                // Large plain rectangles (backgrounds, panels, bars) take the renderer's own
                // fill, much faster than triangles in software.
                if (c.corner_radius < 0.5f && std::fabs(c.rotation) < 1e-4f &&
                    c.size.x * c.size.y > 4096 && !direct()) {
                    flush();
                    SDL_Color k = sdl_color(c.color);
                    SDL_SetRenderDrawColor(renderer_, k.r, k.g, k.b, k.a);
                    SDL_FRect r{c.center.x - c.size.x * 0.5f, c.center.y - c.size.y * 0.5f,
                                c.size.x, c.size.y};
                    SDL_RenderFillRectF(renderer_, &r);
                    break;
                }
                tessellate(list, c, mesh_, options_);
                break;
            default:
                if (direct()) {
                    paint_direct(c);
                    break;
                }
                // Only adds triangles to mesh_; they appear at the next flush, together with their
                // neighbours in the list.
                tessellate(list, c, mesh_, options_);
                break;
        }
    }
    flush();
    // The clip is lifted so that it does not limit later use of the renderer. The flush then
    // carries out queued drawing, which matters for a software surface that is shown without
    // SDL_RenderPresent.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderFlush(renderer_);
}

void SdlPainter::draw_text(const DrawList& list, const Command& c) {
    const std::optional<TextDraw> d = text_.layout(list, c);
    if (!d) return;
    if (direct()) {
        SDL_RenderFlush(renderer_);  // whatever the renderer still holds goes first
        blend_text(*d, direct_, clip_);
        return;
    }
    // The rim first, under the glyphs.
    if (d->rim) text_quad(*d->rim, d->rim_corners, d->rim_color, d->rim_color, true);
    text_quad(*d->glyphs, d->corners, d->from, d->to, d->vertical_gradient);
}

// The corners run top left, top right, bottom right, bottom left in the image's own frame, so a
// turned text keeps its gradient direction. A vertical gradient has from on both top corners and
// to on both bottom ones; otherwise from is on the left and to on the right. The two triangles
// share the diagonal from corner 0 to corner 2.
void SdlPainter::text_quad(const TextImage& image, const Vec2 (&q)[4], Color from, Color to,
                           bool vertical) {
    SDL_Texture* texture = texture_of(image);
    if (!texture) return;
    const SDL_Color a = sdl_color(from), b = sdl_color(to);
    const SDL_Color tl = a, tr = vertical ? a : b, br = b, bl = vertical ? b : a;
    const SDL_Vertex v[4] = {
        {{q[0].x, q[0].y}, tl, {0, 0}},
        {{q[1].x, q[1].y}, tr, {1, 0}},
        {{q[2].x, q[2].y}, br, {1, 1}},
        {{q[3].x, q[3].y}, bl, {0, 1}},
    };
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, v, 4, idx, 6);
}

}  // namespace render
