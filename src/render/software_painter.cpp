#include "render/software_painter.hpp"

#include <algorithm>
#include <cmath>

namespace render {

SoftwarePainter::SoftwarePainter(const PixelTarget& target) : target_(target) {
    mesh_.vertices.reserve(16384);
    mesh_.indices.reserve(32768);
}

void SoftwarePainter::flush() {
    if (mesh_.empty()) return;
    rasterize(mesh_, target_, clip_);
    mesh_.clear();
}

void SoftwarePainter::paint(const DrawList& list) {
    paint(list,
          PixelRect{0, 0, static_cast<float>(target_.width), static_cast<float>(target_.height)});
}

void SoftwarePainter::paint(const DrawList& list, const PixelRect& region) {
    if (!target_.pixels) return;
    const int tw = target_.width, th = target_.height;
    base_ = pixel_region(region, tw, th);
    clip_ = base_;
    mesh_.clear();
    overdraw_.find(list, base_);
    for (const Command& c : list.commands()) {
        switch (c.kind) {
            case CommandKind::Clear: {
                flush();
                // A backdrop over the whole region right after paints every pixel anyway.
                const Command* next = &c + 1;
                if (next != list.commands().data() + list.commands().size() &&
                    covers_opaquely(list, *next, clip_))
                    break;
                Rgba8 k = to_rgba8(c.color);
                k.a = 255;
                fill_rect(target_, clip_, 0, 0, static_cast<float>(tw), static_cast<float>(th), k);
                break;
            }
            case CommandKind::Clip: {
                flush();
                clip_ = clip_within(c.rect, base_);
                break;
            }
            case CommandKind::ClipReset:
                flush();
                clip_ = base_;
                break;
            case CommandKind::Text:
                flush();
                if (auto d = text_.layout(list, c)) blend_text(*d, target_, clip_);
                break;
            default:
                // Each shape by its outline with exact edge coverage (a triangle mesh only
                // where the shape needs one).
                flush();
                paint_shape(
                    list, c, target_, clip_, options_, mesh_,
                    overdraw_.hidden(static_cast<std::size_t>(&c - list.commands().data())));
                break;
        }
    }
    flush();
}

}  // namespace render
