#pragma once
// Paints into a picture in memory with SDL's software renderer: no window and no display
// needed (no SDL video driver is initialised). Writes PNG files.

#include <memory>
#include <string>

#include "render/backend.hpp"
#include "render/sdl_painter.hpp"
#include "render/tessellate.hpp"

struct SDL_Surface;
struct SDL_Renderer;

namespace render {

class OffscreenBackend : public Backend {
public:
    // A picture of width x height pixels; `safe_area` stands for a phone's notch and corners.
    explicit OffscreenBackend(int width = 540, int height = 960, engine::SafeInsets safe_area = {});
    ~OffscreenBackend() override;
    OffscreenBackend(const OffscreenBackend&) = delete;
    OffscreenBackend& operator=(const OffscreenBackend&) = delete;

    // False when the picture could not be made (out of memory); painting is then a no-op.
    bool ok() const { return renderer_ != nullptr; }
    Frame frame() const override { return frame_; }
    void paint(const DrawList& list) override;

    // Writes the last painted picture as a PNG, whole or not at all; false on failure, with
    // the reason in `error`.
    bool save_png(const std::string& path, std::string* error = nullptr) const;
    // The pixel at (x, y) of the last painted picture.
    Rgba8 pixel(int x, int y) const;
    SDL_Surface* surface() const { return surface_; }
    SdlPainter& painter() { return *painter_; }

private:
    Frame frame_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SdlPainter> painter_;
};

}  // namespace render
