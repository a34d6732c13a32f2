#include "render/sdl_window_backend.hpp"

#include <SDL.h>

namespace render {

std::unique_ptr<SdlWindowBackend> SdlWindowBackend::create(const WindowOptions& o,
                                                           std::string* error) {
    auto fail = [&](const char* what) -> std::unique_ptr<SdlWindowBackend> {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        return nullptr;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot start SDL video");
    std::unique_ptr<SdlWindowBackend> b(new SdlWindowBackend());
    b->video_ = true;
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (o.resizable ? SDL_WINDOW_RESIZABLE : 0);
    b->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width, o.height, flags);
    if (!b->window_) return fail("cannot open the window");
    SDL_SetWindowMinimumSize(b->window_, 90, 160);
    if (!o.force_software) {
        Uint32 rf = SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        b->renderer_ = SDL_CreateRenderer(b->window_, -1, rf);
        if (b->renderer_) {
            SDL_RendererInfo info;
            b->hardware_ = SDL_GetRendererInfo(b->renderer_, &info) == 0 &&
                           (info.flags & SDL_RENDERER_ACCELERATED) != 0;
            if (!b->hardware_) {
                // A software renderer in disguise: use our own software path instead.
                SDL_DestroyRenderer(b->renderer_);
                b->renderer_ = nullptr;
            }
        }
    }
    if (b->hardware_) {
        b->painter_ = std::make_unique<SdlPainter>(b->renderer_);
        return b;
    }
    // No GPU: paint the window's own surface, shapes straight into its pixels.
    if (!b->attach_surface()) return fail("cannot paint the window");
    return b;
}

bool SdlWindowBackend::attach_surface() {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return false;
    if (s == surface_ && renderer_ && s->w == surface_w_ && s->h == surface_h_) return true;
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    if (!r) return false;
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
    painter_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Letterbox SdlWindowBackend::letterbox() const {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (hardware_) {
        if (SDL_GetRendererOutputSize(renderer_, &dw, &dh) != 0) dw = dh = 0;
    } else {
        SDL_GetWindowSizeInPixels(window_, &dw, &dh);
    }
    if (dw <= 0 || dh <= 0) {
        dw = ww;
        dh = wh;
    }
    return Letterbox({static_cast<float>(ww), static_cast<float>(wh)},
                     {static_cast<float>(dw), static_cast<float>(dh)});
}

Frame SdlWindowBackend::frame() const {
    Letterbox lb = letterbox();
    Frame f;
    f.target_size = lb.drawable_size();
    f.viewport = lb.viewport();
    return f;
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

}  // namespace render
