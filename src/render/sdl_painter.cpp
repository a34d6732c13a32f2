#include "render/sdl_painter.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <list>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/log.hpp"

namespace render {

static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

namespace {

bool readable(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// A private configuration, destroyed after use: the library's global one is never freed.
std::string fontconfig_match(FcConfig* config, const char* pattern) {
    std::string path;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return {};
    FcConfigSubstitute(config, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pat, &result);
    if (match) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file)
            path = reinterpret_cast<const char*>(file);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
    return readable(path) ? path : std::string{};
}

// Text is rasterized at whole pixel sizes (so software targets can copy it unscaled), and
// large sizes in steps of 5% with the quad scaled to the exact size, so big texts that grow and
// shrink in an animation do not fill the cache.
int quantized_size(float px) {
    if (px < 96) return std::max(4, static_cast<int>(std::lround(px)));
    constexpr double kStep = 1.05;
    double q = std::round(std::log(std::max(px, 4.0f)) / std::log(kStep));
    return std::max(4, static_cast<int>(std::lround(std::pow(kStep, q))));
}

int horizontal_align(TextAlign a) {
    switch (a) {
        case TextAlign::TopLeft:
        case TextAlign::Left:
        case TextAlign::BottomLeft:
            return 0;
        case TextAlign::TopRight:
        case TextAlign::Right:
        case TextAlign::BottomRight:
            return 2;
        default:
            return 1;
    }
}

int vertical_align(TextAlign a) {
    switch (a) {
        case TextAlign::TopLeft:
        case TextAlign::Top:
        case TextAlign::TopRight:
            return 0;
        case TextAlign::BottomLeft:
        case TextAlign::Bottom:
        case TextAlign::BottomRight:
            return 2;
        default:
            return 1;
    }
}

SDL_Color sdl_color(Color c) {
    Rgba8 v = to_rgba8(c);
    return {v.r, v.g, v.b, v.a};
}

}  // namespace

FontPaths find_fonts() {
    FontPaths p;
    if (const char* env = std::getenv("TRACEBLADE_FONT"); env && *env) {
        if (readable(env)) {
            p.regular = env;
            return p;
        }
        engine::log_error(std::string("TRACEBLADE_FONT names no readable file: ") + env);
    }
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return p;
    p.regular = fontconfig_match(config, "DejaVu Sans");
    p.bold = fontconfig_match(config, "DejaVu Sans:bold");
    FcConfigDestroy(config);
    if (p.bold == p.regular) p.bold.clear();
    return p;
}

struct SdlPainter::Text {
    struct Font {
        int px;
        bool bold;
        TTF_Font* font;
    };
    struct Entry {
        std::uint64_t key;
        std::string text;
        int px, wrap, halign;
        bool bold;
        SDL_Surface* surface;  // white text with coverage in alpha
        SDL_Texture* texture;  // made on first use by a renderer
        int w, h;
        // The rim around the glyphs, made on first use: `rim_px` wider on every side.
        SDL_Surface* rim = nullptr;
        SDL_Texture* rim_texture = nullptr;
        int rim_px = 0;
    };

    static void release_rim(Entry& e) {
        if (e.rim_texture) SDL_DestroyTexture(e.rim_texture);
        if (e.rim) SDL_FreeSurface(e.rim);
        e.rim_texture = nullptr;
        e.rim = nullptr;
        e.rim_px = 0;
    }

    static void release(Entry& e) {
        release_rim(e);
        if (e.texture) SDL_DestroyTexture(e.texture);
        if (e.surface) SDL_FreeSurface(e.surface);
    }

    SDL_Texture* make_texture(SDL_Surface* from) {
        SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, from);
        if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        return t;
    }

    SDL_Texture* texture_of(Entry& e) {
        if (!e.texture) e.texture = make_texture(e.surface);
        return e.texture;
    }

    SDL_Texture* rim_texture_of(Entry& e) {
        if (!e.rim_texture && e.rim) e.rim_texture = make_texture(e.rim);
        return e.rim_texture;
    }

    // The glyphs' coverage grown by `px` on every side: white with the grown coverage in alpha.
    // Grey-level growth keeps the glyphs' soft edge; alternating square and cross steps grow
    // an octagon, close enough to a round pen.
    SDL_Surface* rim_of(Entry& e, int px) {
        if (e.rim && e.rim_px == px) return e.rim;
        release_rim(e);
        SDL_Surface* src = e.surface;
        const int w = src->w + 2 * px, h = src->h + 2 * px;
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!out) return nullptr;
        std::vector<std::uint8_t> a(static_cast<std::size_t>(w) * h, 0), b(a.size(), 0);
        const SDL_PixelFormat* f = src->format;
        SDL_LockSurface(src);
        for (int y = 0; y < src->h; ++y) {
            const auto* row = static_cast<const std::uint8_t*>(src->pixels) + y * src->pitch;
            for (int x = 0; x < src->w; ++x) {
                Uint32 v = 0;
                std::memcpy(&v, row + x * f->BytesPerPixel, f->BytesPerPixel);
                a[static_cast<std::size_t>(y + px) * w + (x + px)] =
                    static_cast<std::uint8_t>((v & f->Amask) >> f->Ashift);
            }
        }
        SDL_UnlockSurface(src);
        auto at = [&](const std::vector<std::uint8_t>& m, int x, int y) -> std::uint8_t {
            return x < 0 || y < 0 || x >= w || y >= h ? 0 : m[static_cast<std::size_t>(y) * w + x];
        };
        for (int step = 0; step < px; ++step) {
            const bool square = step % 2 == 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    std::uint8_t m = std::max({at(a, x, y), at(a, x - 1, y), at(a, x + 1, y),
                                               at(a, x, y - 1), at(a, x, y + 1)});
                    if (square)
                        m = std::max({m, at(a, x - 1, y - 1), at(a, x + 1, y - 1),
                                      at(a, x - 1, y + 1), at(a, x + 1, y + 1)});
                    b[static_cast<std::size_t>(y) * w + x] = m;
                }
            a.swap(b);
        }
        SDL_LockSurface(out);
        for (int y = 0; y < h; ++y) {
            auto* row =
                reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(out->pixels) + y * out->pitch);
            for (int x = 0; x < w; ++x)
                row[x] =
                    SDL_MapRGBA(out->format, 255, 255, 255, a[static_cast<std::size_t>(y) * w + x]);
        }
        SDL_UnlockSurface(out);
        SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_BLEND);
        e.rim = out;
        e.rim_px = px;
        return out;
    }

    SDL_Renderer* renderer;
    FontPaths paths;
    bool looked_up = false, reported = false, ttf_ready = false;
    std::vector<Font> fonts;
    std::list<Entry> lru;  // most recently drawn first
    std::unordered_map<std::uint64_t, std::list<Entry>::iterator> index;
    std::size_t capacity = 384;
    TextStats stats;

    explicit Text(SDL_Renderer* r) : renderer(r) { ttf_ready = TTF_Init() == 0; }
    ~Text() {
        clear();
        if (ttf_ready) TTF_Quit();
    }

    void drop_textures() {
        for (Entry& e : lru) {
            if (e.texture) SDL_DestroyTexture(e.texture);
            if (e.rim_texture) SDL_DestroyTexture(e.rim_texture);
            e.texture = nullptr;
            e.rim_texture = nullptr;
        }
    }

    void clear() {
        for (Entry& e : lru)
            release(e);
        lru.clear();
        index.clear();
        for (Font& f : fonts)
            TTF_CloseFont(f.font);
        fonts.clear();
        stats.cached = 0;
    }

    bool ready() {
        if (!looked_up) {
            looked_up = true;
            if (paths.regular.empty()) paths = find_fonts();
            if (!ttf_ready || paths.regular.empty()) {
                report(
                    "no font found (install fonts-dejavu-core or set TRACEBLADE_FONT to a "
                    ".ttf file); text is not drawn");
                paths.regular.clear();
            }
        }
        return !paths.regular.empty();
    }

    void report(const std::string& what) {
        if (reported) return;
        reported = true;
        engine::log_error(what);
    }

    TTF_Font* font(int px, bool bold) {
        for (const Font& f : fonts)
            if (f.px == px && f.bold == bold) return f.font;
        const std::string& file = bold && !paths.bold.empty() ? paths.bold : paths.regular;
        TTF_Font* f = TTF_OpenFont(file.c_str(), px);
        if (!f) {
            report("cannot open font " + file + ": " + TTF_GetError() + "; text is not drawn");
            paths.regular.clear();
            return nullptr;
        }
        if (bold && paths.bold.empty()) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
        fonts.push_back({px, bold, f});
        return f;
    }

    Entry* get(std::string_view s, int px, bool bold, int wrap, int halign) {
        std::uint64_t key = std::hash<std::string_view>{}(s);
        key ^= (static_cast<std::uint64_t>(px) << 1) * 0x9E3779B97F4A7C15ull;
        key ^= (static_cast<std::uint64_t>(wrap) * 2654435761ull) << 17;
        key ^= static_cast<std::uint64_t>(halign * 2 + (bold ? 1 : 0)) << 58;
        if (auto it = index.find(key); it != index.end()) {
            Entry& e = *it->second;
            if (e.px == px && e.bold == bold && e.wrap == wrap && e.halign == halign &&
                e.text == s) {
                lru.splice(lru.begin(), lru, it->second);
                return &lru.front();
            }
            release(e);
            lru.erase(it->second);
            index.erase(it);
        }
        TTF_Font* f = font(px, bold);
        if (!f) return nullptr;
        Entry e{key, std::string(s), px, wrap, halign, bold, nullptr, nullptr, 0, 0};
        TTF_SetFontWrappedAlign(f, halign == 0   ? TTF_WRAPPED_ALIGN_LEFT
                                   : halign == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                 : TTF_WRAPPED_ALIGN_CENTER);
        SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(f, e.text.c_str(), {255, 255, 255, 255},
                                                           static_cast<Uint32>(wrap));
        if (!surf) return nullptr;
        e.surface = surf;
        e.w = surf->w;
        e.h = surf->h;
        SDL_SetSurfaceBlendMode(surf, SDL_BLENDMODE_BLEND);
        ++stats.rendered;
        lru.push_front(std::move(e));
        index[key] = lru.begin();
        while (lru.size() > capacity) {
            index.erase(lru.back().key);
            release(lru.back());
            lru.pop_back();
        }
        stats.cached = lru.size();
        return &lru.front();
    }
};

SdlPainter::SdlPainter(SDL_Renderer* renderer, SDL_Surface* software_target)
    : renderer_(renderer), surface_(nullptr), text_(std::make_unique<Text>(renderer)) {
    mesh_.vertices.reserve(16384);
    mesh_.indices.reserve(32768);
    set_direct(software_target);
}

void SdlPainter::set_direct(SDL_Surface* surface) {
    surface_ = surface;
    direct_ = {};
    if (!surface_) return;
    const SDL_PixelFormat* f = surface_->format;
    bool eight_bit = f->BytesPerPixel == 4 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0 &&
                     (f->Amask == 0 || f->Aloss == 0) && !SDL_MUSTLOCK(surface_);
    if (!eight_bit) {
        surface_ = nullptr;  // an unusual format: the renderer paints it all
        return;
    }
    direct_.pixels = static_cast<std::uint32_t*>(surface_->pixels);
    direct_.width = surface_->w;
    direct_.height = surface_->h;
    direct_.pitch = surface_->pitch / 4;
    direct_.r_shift = f->Rshift;
    direct_.g_shift = f->Gshift;
    direct_.b_shift = f->Bshift;
    direct_.a_shift = f->Amask ? f->Ashift : -1;
}

void SdlPainter::retarget(SDL_Renderer* renderer, SDL_Surface* software_target) {
    if (renderer != renderer_) {
        text_->drop_textures();
        renderer_ = renderer;
        text_->renderer = renderer;
    }
    set_direct(software_target);
}

SdlPainter::~SdlPainter() = default;

void SdlPainter::set_font_paths(const FontPaths& paths) {
    text_->clear();
    text_->paths = paths;
    text_->looked_up = false;
    text_->reported = false;
}

bool SdlPainter::has_font() {
    return text_->ready();
}

void SdlPainter::set_text_cache_capacity(std::size_t entries) {
    text_->capacity = std::max<std::size_t>(entries, 1);
}

const TextStats& SdlPainter::text_stats() const {
    return text_->stats;
}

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
    base_ = {std::clamp(static_cast<int>(std::floor(region.x)), 0, tw),
             std::clamp(static_cast<int>(std::floor(region.y)), 0, th),
             std::clamp(static_cast<int>(std::ceil(region.x + region.w)), 0, tw),
             std::clamp(static_cast<int>(std::ceil(region.y + region.h)), 0, th)};
    const bool whole = base_.x0 == 0 && base_.y0 == 0 && base_.x1 == tw && base_.y1 == th;
    const SDL_Rect base_rect{base_.x0, base_.y0, base_.x1 - base_.x0, base_.y1 - base_.y0};
    auto reset_clip = [&] {
        clip_ = base_;
        SDL_RenderSetClipRect(renderer_, whole ? nullptr : &base_rect);
    };
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    reset_clip();
    mesh_.clear();
    for (const Command& c : list.commands()) {
        switch (c.kind) {
            case CommandKind::Clear: {
                flush();
                SDL_Color k = sdl_color(c.color);
                if (direct()) {
                    SDL_RenderFlush(renderer_);
                    fill_rect(direct_, clip_, 0, 0, static_cast<float>(direct_.width),
                              static_cast<float>(direct_.height), {k.r, k.g, k.b, 255});
                    break;
                }
                SDL_SetRenderDrawColor(renderer_, k.r, k.g, k.b, k.a);
                if (whole) {
                    SDL_RenderClear(renderer_);  // clears the whole target, clip or not
                } else {
                    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
                    SDL_RenderFillRect(renderer_, &base_rect);
                    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
                }
                break;
            }
            case CommandKind::Clip: {
                flush();
                const int x0 = std::max(static_cast<int>(std::floor(c.rect.x)), base_.x0);
                const int y0 = std::max(static_cast<int>(std::floor(c.rect.y)), base_.y0);
                const int x1 = std::min(
                    static_cast<int>(std::floor(c.rect.x)) + static_cast<int>(std::ceil(c.rect.w)),
                    base_.x1);
                const int y1 = std::min(
                    static_cast<int>(std::floor(c.rect.y)) + static_cast<int>(std::ceil(c.rect.h)),
                    base_.y1);
                SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
                SDL_RenderSetClipRect(renderer_, &r);
                clip_ = {r.x, r.y, r.x + r.w, r.y + r.h};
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
                tessellate(list, c, mesh_, options_);
                break;
        }
    }
    flush();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderFlush(renderer_);
}

void SdlPainter::draw_text(const DrawList& list, const Command& c) {
    if (!text_->ready()) return;
    int px = quantized_size(c.text_size);
    float scale = c.text_size / static_cast<float>(px);
    int halign = horizontal_align(c.align), valign = vertical_align(c.align);
    // Wrap inside the box, on a coarse grid so small layout jitter does not re-render.
    int wrap = 0;
    if (c.rect.w > c.text_size * 2) wrap = std::max(8, static_cast<int>(c.rect.w / scale) / 8 * 8);
    Text::Entry* e = text_->get(list.text(c), px, c.bold, wrap, halign);
    if (!e) return;
    ++text_->stats.drawn;
    float tw = static_cast<float>(e->w) * scale, th = static_cast<float>(e->h) * scale;
    const PixelRect& box = c.rect;
    float x = halign == 0 ? box.x : halign == 2 ? box.x + box.w - tw : box.x + (box.w - tw) * 0.5f;
    float y = valign == 0 ? box.y : valign == 2 ? box.y + box.h - th : box.y + (box.h - th) * 0.5f;
    const bool copy = direct() && std::fabs(c.rotation) < 1e-3f && std::fabs(scale - 1) < 0.03f;
    const bool vertical = c.gradient_direction == GradientDirection::Vertical;

    // The rim first, under the glyphs.
    if (c.outline_width > 0 && c.outline_color.a > 0.002f) {
        constexpr int kMostRim = 32;
        const int r =
            std::clamp(static_cast<int>(std::lround(c.outline_width / scale)), 1, kMostRim);
        if (SDL_Surface* rim = text_->rim_of(*e, r)) {
            const float grow = static_cast<float>(r) * scale;
            if (copy)
                blit_text(rim, c.outline_color, c.outline_color, vertical, x - grow, y - grow);
            else
                text_quad(text_->rim_texture_of(*e), c, x - grow, y - grow, tw + 2 * grow,
                          th + 2 * grow, c.outline_color, c.outline_color);
        }
    }
    const Color to = c.text_gradient ? c.color2 : c.color;
    if (copy) {
        blit_text(e->surface, c.color, to, vertical, x, y);
        return;
    }
    text_quad(text_->texture_of(*e), c, x, y, tw, th, c.color, to);
}

void SdlPainter::text_quad(SDL_Texture* texture, const Command& c, float x, float y, float w,
                           float h, Color from, Color to) {
    if (!texture) return;
    // Turned about the text box's centre.
    Vec2 center = c.rect.center();
    float cs = std::cos(c.rotation), sn = std::sin(c.rotation);
    auto place = [&](float px_, float py_) {
        float dx = px_ - center.x, dy = py_ - center.y;
        return SDL_FPoint{center.x + dx * cs - dy * sn, center.y + dx * sn + dy * cs};
    };
    SDL_Color a = sdl_color(from), b = sdl_color(to);
    bool vertical = c.gradient_direction == GradientDirection::Vertical;
    SDL_Color tl = a, tr = vertical ? a : b, br = b, bl = vertical ? b : a;
    SDL_Vertex v[4] = {
        {place(x, y), tl, {0, 0}},
        {place(x + w, y), tr, {1, 0}},
        {place(x + w, y + h), br, {1, 1}},
        {place(x, y + h), bl, {0, 1}},
    };
    const int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, texture, v, 4, idx, 6);
}

}  // namespace render

namespace render {

void SdlPainter::blit_text(SDL_Surface* text, Color from, Color to, bool vertical, float x,
                           float y) {
    SDL_RenderFlush(renderer_);
    SDL_Rect clip{clip_.x0, clip_.y0, clip_.x1 - clip_.x0, clip_.y1 - clip_.y0};
    SDL_SetClipRect(surface_, &clip);
    const int tx = static_cast<int>(std::lround(x)), ty = static_cast<int>(std::lround(y));
    auto blit_part = [&](SDL_Rect src, Color col) {
        Rgba8 k = to_rgba8(col);
        SDL_SetSurfaceColorMod(text, k.r, k.g, k.b);
        SDL_SetSurfaceAlphaMod(text, k.a);
        SDL_Rect dst{tx + src.x, ty + src.y, src.w, src.h};
        SDL_BlitSurface(text, &src, surface_, &dst);
    };
    if (from == to) {
        blit_part({0, 0, text->w, text->h}, from);
    } else {
        // A gradient in bands, each copied in its own colour.
        const int length = vertical ? text->h : text->w;
        const int bands = std::clamp(length / 3, 1, 24);
        for (int b = 0; b < bands; ++b) {
            int start = length * b / bands, end = length * (b + 1) / bands;
            float t = bands > 1 ? static_cast<float>(b) / static_cast<float>(bands - 1) : 0;
            SDL_Rect part = vertical ? SDL_Rect{0, start, text->w, end - start}
                                     : SDL_Rect{start, 0, end - start, text->h};
            blit_part(part, lerp(from, to, t));
        }
    }
    SDL_SetClipRect(surface_, nullptr);
}

}  // namespace render
