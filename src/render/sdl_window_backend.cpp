/*
 * Opens an SDL window and shows draw lists in it, through a GPU renderer where there is one and
 * otherwise by painting the window's own surface. create settles the mode once in hardware_, and
 * painting and measuring follow it. In software mode each paint first calls attach_surface, which
 * moves the painter over when the surface has been replaced. The painter's textures belong to the
 * renderer, so the painter has to let go of them before a renderer is destroyed. The window icon
 * is computed pixel by pixel.
 */
#include "render/sdl_window_backend.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace render {

namespace {

// A GL renderer that SDL calls accelerated although the CPU does the drawing (Mesa's llvmpipe
// on a machine without a GPU, a virtual display): with the renderer's context current, its
// GL_RENDERER string tells.
bool software_gl(const char* renderer_name) {
    const std::string_view name = renderer_name ? renderer_name : "";
    // rfind from position 0 tests the prefix only, so opengles2 passes too. For a name such as
    // direct3d the answer is false, as it is below whenever the GL string cannot be read, and the
    // renderer then stays in use.
    if (name.rfind("opengl", 0) != 0) return false;  // opengl, opengles2
    using GetString = const unsigned char* (*)(unsigned int);
    // Looked up at run time through SDL, so this code needs no link to a GL library.
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get || !SDL_GL_GetCurrentContext()) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const unsigned char* text = get(kGlRenderer);
    if (!text) return false;
    const std::string_view gl(reinterpret_cast<const char*>(text));
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (gl.find(soft) != std::string_view::npos) return true;
    return false;
}

}  // namespace

// Returns null on failure, with the reason in error if the caller gave one. The half-built backend
// is then cleaned up by its destructor, which skips what was not created.
std::unique_ptr<SdlWindowBackend> SdlWindowBackend::create(const WindowOptions& o,
                                                           std::string* error) {
    auto fail = [&](const char* what) -> std::unique_ptr<SdlWindowBackend> {
        // The SDL message is read before the backend is destroyed, so cleanup calls cannot
        // overwrite it.
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot start SDL video");
    std::unique_ptr<SdlWindowBackend> b(new SdlWindowBackend());
    // Set right after the successful start, so the destructor balances it even if a later step
    // fails.
    b->video_ = true;
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (o.resizable ? SDL_WINDOW_RESIZABLE : 0);
    b->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width, o.height, flags);
    if (!b->window_) return fail("cannot open the window");
    SDL_SetWindowMinimumSize(b->window_, kMinimumWindowWidth, kMinimumWindowHeight);
    if (SDL_Surface* icon = make_icon(64)) {
        SDL_SetWindowIcon(b->window_, icon);
        // SDL keeps its own copy of the icon. Without an icon the window simply opens with the
        // default one.
        SDL_FreeSurface(icon);
    }
    if (!o.force_software) {
        Uint32 rf = SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        b->renderer_ = SDL_CreateRenderer(b->window_, -1, rf);
        if (b->renderer_) {
            SDL_RendererInfo info;
            // The check has to follow the creation of the renderer, which is what makes a GL
            // context current for software_gl to ask.
            b->hardware_ = SDL_GetRendererInfo(b->renderer_, &info) == 0 &&
                           (info.flags & SDL_RENDERER_ACCELERATED) != 0 && !software_gl(info.name);
            if (!b->hardware_) {
                // A software renderer in disguise: our own software path costs less.
                SDL_DestroyRenderer(b->renderer_);
                b->renderer_ = nullptr;
            }
        }
    }
    // Trying renderers may hide and show the window again (SDL recreates it for GL): those
    // events are not the player's doing.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_WINDOWEVENT);
    if (b->hardware_) {
        b->painter_ = std::make_unique<SdlPainter>(b->renderer_);
        return b;
    }
    // No GPU: paint the window's own surface, shapes straight into its pixels. SDL would
    // otherwise show that surface through a GL texture, which costs a software GL its whole
    // pipeline every frame (a user's own setting of the hint wins).
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    if (!b->attach_surface()) return fail("cannot paint the window");
    return b;
}

// Makes the renderer and the painter match the window's present surface. It is cheap to call
// before each paint, since an unchanged surface returns early.
bool SdlWindowBackend::attach_surface() {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return false;
    // The size is compared as well as the pointer, because a new surface may be allocated at the
    // address of the old one.
    if (s == surface_ && renderer_ && s->w == surface_w_ && s->h == surface_h_) return true;
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) return false;
    // The painter moves first, while the old renderer still exists, because retarget destroys the
    // textures that belong to it. Only then is the old renderer destroyed.
    if (painter_)
        painter_->retarget(r, s);
    else
        painter_ = std::make_unique<SdlPainter>(r, s);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = r;
    surface_ = s;
    surface_w_ = s->w;
    surface_h_ = s->h;
    return true;
}

SdlWindowBackend::~SdlWindowBackend() {
    // The painter goes first, as its textures need a living renderer; the renderer goes before its
    // window, and the video subsystem last.
    painter_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// Pairs the window's size in window units with its size in pixels. On a high-density display an
// 800 by 600 window may have 1600 by 1200 pixels.
Letterbox SdlWindowBackend::letterbox() const {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (hardware_) {
        if (SDL_GetRendererOutputSize(renderer_, &dw, &dh) != 0) dw = dh = 0;
    } else {
        SDL_GetWindowSizeInPixels(window_, &dw, &dh);
    }
    // If the pixel size is unknown, one pixel per window unit is assumed.
    if (dw <= 0 || dh <= 0) {
        dw = ww;
        dh = wh;
    }
    return Letterbox({static_cast<float>(ww), static_cast<float>(wh)},
                     {static_cast<float>(dw), static_cast<float>(dh)});
}

Frame SdlWindowBackend::frame() const {
    // A desktop window has no notch: all of it is safe.
    return Frame::fit(letterbox().drawable_size());
}

void SdlWindowBackend::paint(const DrawList& list) {
    if (hardware_) {
        painter_->paint(list);
        SDL_RenderPresent(renderer_);
        return;
    }
    if (!attach_surface()) return;  // the window surface follows resizes
    painter_->paint(list);
    SDL_UpdateWindowSurface(window_);
}

void SdlWindowBackend::paint(const DrawList& list, const engine::PixelRect& region) {
    // After SDL_RenderPresent the back buffer's content is not guaranteed, so a partial paint
    // could leave stale parts around the region. The full list is painted instead.
    if (hardware_) {
        paint(list);
        return;
    }
    // Noted before attach_surface, which overwrites these members when the surface changes.
    SDL_Surface* before = surface_;
    const int bw = surface_w_, bh = surface_h_;
    if (!attach_surface()) return;
    if (surface_ != before || surface_w_ != bw || surface_h_ != bh) {
        painter_->paint(list);  // a new surface holds no picture yet
        SDL_UpdateWindowSurface(window_);
        return;
    }
    painter_->paint(list, region);
    // Rounds outwards so that partly covered pixels are shown too: x 10.4 with width 5.2 gives
    // columns 10 up to, not including, 16. The result is kept inside the surface, and an empty one
    // is not sent.
    const int x0 = std::max(0, static_cast<int>(std::floor(region.x)));
    const int y0 = std::max(0, static_cast<int>(std::floor(region.y)));
    const int x1 = std::min(surface_->w, static_cast<int>(std::ceil(region.x + region.w)));
    const int y1 = std::min(surface_->h, static_cast<int>(std::ceil(region.y + region.h)));
    if (x1 <= x0 || y1 <= y0) return;
    const SDL_Rect shown{x0, y0, x1 - x0, y1 - y0};
    SDL_UpdateWindowSurfaceRects(window_, &shown, 1);
}

void SdlWindowBackend::toggle_fullscreen() {
    if (!fullscreen()) {
        // The size must be read before the switch; afterwards it would be that of the desktop.
        SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return;
    }
    SDL_SetWindowFullscreen(window_, 0);
    // Without a window manager to restore it, the window would keep the desktop's size.
    if (windowed_w_ > 0 && windowed_h_ > 0) SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
}

bool SdlWindowBackend::fullscreen() const {
    // The desktop fullscreen flag contains this bit, so the test holds for the mode that
    // toggle_fullscreen sets.
    return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
}

// Falls back to 60 when the display cannot be found or asked, or when SDL reports a rate of 0, its
// value for an unspecified rate.
double SdlWindowBackend::refresh_rate() const {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

namespace {

// Projects the point onto the line and clamps t to the segment, so past an end the distance is to
// that end point, which gives strokes round caps. For a segment from (0, 0) to (10, 0) and the
// point (13, 4), t is 1.3, clamped to 1, and the distance is 5. A segment of no length counts as
// the point a.
float segment_distance(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

}  // namespace

// The caller owns the surface and must free it. Sizes below 8 and a failed allocation give null.
// All measures are fractions of the size, so the picture scales.
SDL_Surface* SdlWindowBackend::make_icon(int size) {
    if (size < 8) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    const float n = static_cast<float>(size);
    const float radius = n * 0.2f;  // of the tile's corners
    const float spacing = n * 0.28f, dot = n * 0.085f, stroke = n * 0.045f;
    // Dots are numbered 0 to 8 row by row. For i = 5 the column offset is 1 and the row offset 0,
    // which at size 64 puts the centre at (49.92, 32).
    auto centre = [&](int i, float& x, float& y) {
        x = n * 0.5f + static_cast<float>(i % 3 - 1) * spacing;
        y = n * 0.5f + static_cast<float>(i / 3 - 1) * spacing;
    };
    // The stroke of the code 0148 (the one the README explains), starting dot in blue.
    const int code[] = {0, 1, 4, 8};
    const Uint32 tile = SDL_MapRGBA(s->format, 28, 31, 43, 255);
    const Uint32 idle = SDL_MapRGBA(s->format, 200, 204, 214, 255);
    const Uint32 first = SDL_MapRGBA(s->format, 40, 110, 255, 255);
    const Uint32 line = SDL_MapRGBA(s->format, 255, 120, 40, 255);
    const Uint32 clear = SDL_MapRGBA(s->format, 0, 0, 0, 0);
    SDL_LockSurface(s);
    for (int y = 0; y < size; ++y) {
        // The pitch counts bytes and may include padding, so the row is found with a byte pointer
        // before the cast.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < size; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // Outside the rounded tile: transparent.
            const float cx = std::clamp(px, radius, n - radius);
            const float cy = std::clamp(py, radius, n - radius);
            Uint32 c = std::hypot(px - cx, py - cy) > radius ? clear : tile;
            if (c == tile) {
                for (int i = 0; i + 1 < 4; ++i) {
                    float ax, ay, bx, by;
                    centre(code[i], ax, ay);
                    centre(code[i + 1], bx, by);
                    // stroke is half the line's width, as the distance is measured to either side.
                    if (segment_distance(px, py, ax, ay, bx, by) <= stroke) c = line;
                }
                // Drawn after the lines, so the dots cover the strokes that run through them.
                for (int i = 0; i < 9; ++i) {
                    float dx, dy;
                    centre(i, dx, dy);
                    if (std::hypot(px - dx, py - dy) <= dot) c = i == code[0] ? first : idle;
                }
            }
            row[x] = c;
        }
    }
    SDL_UnlockSurface(s);
    return s;
}

}  // namespace render
