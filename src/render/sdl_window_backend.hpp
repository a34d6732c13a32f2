#pragma once
// The desktop window: portrait, resizable, high-DPI aware, letterboxed to 9:16. The app reads
// SDL events itself and asks this backend to map pointer positions into the canvas.

#include <memory>
#include <string>

#include "render/backend.hpp"
#include "render/letterbox.hpp"
#include "render/sdl_painter.hpp"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace render {

// Below this the game's targets get too small to hit (window points, portrait).
inline constexpr int kMinimumWindowWidth = 270;
inline constexpr int kMinimumWindowHeight = 480;

struct WindowOptions {
    std::string title = "traceblade";
    int width = 540;  // window points
    int height = 960;
    bool resizable = true;
    bool vsync = true;
    bool force_software = false;  // skip the hardware renderer
};

class SdlWindowBackend : public Backend {
public:
    // Opens the window (initialising SDL video). Null, with `error` set, when no window can be
    // made (no display, for instance).
    static std::unique_ptr<SdlWindowBackend> create(const WindowOptions& options = {},
                                                    std::string* error = nullptr);
    ~SdlWindowBackend() override;
    SdlWindowBackend(const SdlWindowBackend&) = delete;
    SdlWindowBackend& operator=(const SdlWindowBackend&) = delete;

    // Sizes as they are now (the window may have been resized since the last call).
    Frame frame() const override;
    // Paints and shows.
    void paint(const DrawList& list) override;
    // Paints only `region` (drawable pixels) and shows only that. A software window keeps its
    // picture between frames, so an idle screen that changed in one corner costs that corner;
    // a hardware window paints everything, as its buffers do not keep a picture.
    void paint(const DrawList& list, const engine::PixelRect& region);

    Letterbox letterbox() const;
    engine::PixelRect viewport() const { return letterbox().viewport(); }  // drawable pixels
    // Mouse positions (window points) and touch positions (normalized to the window) to
    // canvas points (1080 x 1920, top-left origin), and back.
    Vec2 window_to_canvas(Vec2 window_point) const {
        return letterbox().window_to_canvas(window_point);
    }
    Vec2 touch_to_canvas(Vec2 normalized) const { return letterbox().touch_to_canvas(normalized); }
    Vec2 canvas_to_window(Vec2 canvas_point) const {
        return letterbox().canvas_to_window(canvas_point);
    }

    // Fullscreen on the desktop's own resolution, or back to the window.
    void toggle_fullscreen();
    bool fullscreen() const;
    // The refresh rate of the display the window is on; 60 when it cannot tell.
    double refresh_rate() const;

    // The window's icon, drawn in code: the 3x3 dot grid with a traced stroke on a dark
    // rounded tile, `size` pixels square, RGBA. The caller frees it.
    static SDL_Surface* make_icon(int size);

    bool hardware() const { return hardware_; }
    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    SdlPainter& painter() { return *painter_; }

private:
    SdlWindowBackend() = default;
    bool attach_surface();
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // software windows: the window's own surface
    int surface_w_ = 0, surface_h_ = 0;
    int windowed_w_ = 0, windowed_h_ = 0;  // the size to come back to from fullscreen
    std::unique_ptr<SdlPainter> painter_;
    bool hardware_ = false;
    bool video_ = false;
};

}  // namespace render
