#include "render/software_paint.hpp"

#include <algorithm>
#include <cmath>

namespace render {

void paint_software(const DrawList& list, const PixelTarget& target, TextRaster& text,
                    const TessellateOptions& options) {
    const ClipBox whole{0, 0, target.width, target.height};
    ClipBox clip = whole;
    Mesh mesh;
    auto flush = [&] {
        if (mesh.empty()) return;
        rasterize(mesh, target, clip);
        mesh.clear();
    };
    for (const Command& c : list.commands()) {
        switch (c.kind) {
            case CommandKind::Clear: {
                flush();
                Rgba8 k = to_rgba8(c.color);
                k.a = 255;
                fill_rect(target, whole, 0, 0, static_cast<float>(target.width),
                          static_cast<float>(target.height), k);
                break;
            }
            case CommandKind::Clip:
                flush();
                clip.x0 = std::clamp(static_cast<int>(std::floor(c.rect.x)), 0, target.width);
                clip.y0 = std::clamp(static_cast<int>(std::floor(c.rect.y)), 0, target.height);
                clip.x1 = std::clamp(
                    static_cast<int>(std::floor(c.rect.x)) + static_cast<int>(std::ceil(c.rect.w)),
                    clip.x0, target.width);
                clip.y1 = std::clamp(
                    static_cast<int>(std::floor(c.rect.y)) + static_cast<int>(std::ceil(c.rect.h)),
                    clip.y0, target.height);
                break;
            case CommandKind::ClipReset:
                flush();
                clip = whole;
                break;
            case CommandKind::Text:
                flush();
                if (auto d = text.layout(list, c)) blend_text(*d, target, clip);
                break;
            default:
                tessellate(list, c, mesh, options);
                break;
        }
    }
    flush();
}

}  // namespace render
