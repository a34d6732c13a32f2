#include "render/offscreen_backend.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/log.hpp"

namespace render {

OffscreenBackend::OffscreenBackend(int width, int height)
    : frame_(Frame::letterboxed({static_cast<float>(width), static_cast<float>(height)})) {
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (surface_) renderer_ = SDL_CreateSoftwareRenderer(surface_);
    if (!renderer_) {
        engine::log_error(std::string("cannot make an offscreen picture: ") + SDL_GetError());
        return;
    }
    painter_ = std::make_unique<SdlPainter>(renderer_, surface_);
}

OffscreenBackend::~OffscreenBackend() {
    painter_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenBackend::paint(const DrawList& list) {
    if (!renderer_) return;
    painter_->paint(list);
    SDL_RenderFlush(renderer_);
}

bool OffscreenBackend::save_png(const std::string& path) const {
    if (!surface_) return false;
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        engine::log_error("cannot write " + path + ": " + IMG_GetError());
        return false;
    }
    return true;
}

Rgba8 OffscreenBackend::pixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {0, 0, 0, 0};
    const auto* row = static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch;
    Uint32 v = reinterpret_cast<const Uint32*>(row)[x];
    Rgba8 c;
    SDL_GetRGBA(v, surface_->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

}  // namespace render
