#pragma once
// Paints into a picture in memory with the software painter: no window, no display and no
// window library needed. Writes PNG files.

#include <cstdint>
#include <string>
#include <vector>

#include "render/backend.hpp"
#include "render/software_painter.hpp"

namespace render {

class OffscreenBackend : public Backend {
public:
    // A picture of width x height pixels; `safe_area` stands for a phone's notch and corners.
    explicit OffscreenBackend(int width = 540, int height = 960, engine::SafeInsets safe_area = {});
    OffscreenBackend(const OffscreenBackend&) = delete;
    OffscreenBackend& operator=(const OffscreenBackend&) = delete;

    // False when the picture could not be made (a size of no pixels or too many); painting is
    // then a no-op.
    bool ok() const { return !pixels_.empty(); }
    Frame frame() const override { return frame_; }
    void paint(const DrawList& list) override;

    // Writes the last painted picture as a PNG, whole or not at all; false on failure, with
    // the reason in `error`.
    bool save_png(const std::string& path, std::string* error = nullptr) const;
    // The pixel at (x, y) of the last painted picture.
    Rgba8 pixel(int x, int y) const;
    int width() const { return width_; }
    int height() const { return height_; }
    SoftwarePainter& painter() { return painter_; }

private:
    Frame frame_;
    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> pixels_;  // ARGB, a row after another
    SoftwarePainter painter_;
};

}  // namespace render
