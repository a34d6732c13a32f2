#include "render/software_paint.hpp"

#include <algorithm>
#include <cmath>

namespace render {

void paint_shape(const DrawList& list, const Command& c, const PixelTarget& target,
                 const ClipBox& clip, const TessellateOptions& options, Mesh& mesh) {
    if (options.antialias) {
        thread_local Outline outline_ = [] {
            Outline o;
            o.points.reserve(2048);
            o.contours.reserve(256);
            o.ramp.reserve(1024);
            o.boxes.reserve(8);
            return o;
        }();
        if (render::outline(list, c, outline_)) {
            fill_outline(outline_, target, clip);
            return;
        }
    }
    mesh.clear();
    tessellate(list, c, mesh, options);
    rasterize(mesh, target, clip);
    mesh.clear();
}

bool covers_opaquely(const DrawList& list, const Command& c, const ClipBox& box) {
    if (std::fabs(c.rotation) > 1e-4f || c.corner_radius >= 0.5f) return false;
    auto opaque = [](Color k) { return to_rgba8(k).a == 255; };
    if (c.kind == CommandKind::Gradient) {
        if (!opaque(c.color) || list.stops(c).empty()) return false;
        for (const GradientStop& s : list.stops(c))
            if (!opaque({s.color.r, s.color.g, s.color.b, s.color.a * c.color.a})) return false;
    } else if (c.kind != CommandKind::RoundedRect || !opaque(c.color)) {
        return false;
    }
    // Every pixel centre of the box inside, by the rule upright rectangles are painted with.
    const Vec2 lo = c.center - c.size * 0.5f, hi = c.center + c.size * 0.5f;
    return lo.x <= static_cast<float>(box.x0) + 0.5f && lo.y <= static_cast<float>(box.y0) + 0.5f &&
           hi.x > static_cast<float>(box.x1) - 0.5f && hi.y > static_cast<float>(box.y1) - 0.5f;
}

void paint_software(const DrawList& list, const PixelTarget& target, TextRaster& text,
                    const TessellateOptions& options) {
    const ClipBox whole{0, 0, target.width, target.height};
    ClipBox clip = whole;
    thread_local Mesh mesh;
    const auto& commands = list.commands();
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const Command& c = commands[i];
        switch (c.kind) {
            case CommandKind::Clear: {
                // Most frames start with a backdrop over the whole picture: no need to clear
                // first.
                if (i + 1 < commands.size() && covers_opaquely(list, commands[i + 1], whole)) break;
                Rgba8 k = to_rgba8(c.color);
                k.a = 255;
                fill_rect(target, whole, 0, 0, static_cast<float>(target.width),
                          static_cast<float>(target.height), k);
                break;
            }
            case CommandKind::Clip:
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
                clip = whole;
                break;
            case CommandKind::Text:
                if (auto d = text.layout(list, c)) blend_text(*d, target, clip);
                break;
            default:
                paint_shape(list, c, target, clip, options, mesh);
                break;
        }
    }
}

}  // namespace render
