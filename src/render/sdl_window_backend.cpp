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
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (o.resizable ? SDL_WINDOW_RESIZABLE : 0);
    b->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width, o.height, flags);
    if (!b->window_) return fail("cannot open the window");
    if (!o.force_software) {
        Uint32 rf = SDL_RENDERER_ACCELERATED | (o.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
        b->renderer_ = SDL_CreateRenderer(b->window_, -1, rf);
        b->hardware_ = b->renderer_ != nullptr;
    }
    if (!b->renderer_) b->renderer_ = SDL_CreateRenderer(b->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!b->renderer_) return fail("cannot make a renderer");
    if (b->hardware_) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(b->renderer_, &info) == 0)
            b->hardware_ = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    }
    b->painter_ = std::make_unique<SdlPainter>(b->renderer_);
    return b;
}

SdlWindowBackend::~SdlWindowBackend() {
    painter_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Letterbox SdlWindowBackend::letterbox() const {
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (SDL_GetRendererOutputSize(renderer_, &dw, &dh) != 0 || dw <= 0 || dh <= 0) {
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
    painter_->paint(list);
    SDL_RenderPresent(renderer_);
}

}  // namespace render
