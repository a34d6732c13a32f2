#include "render/software_paint.hpp"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

void paint_one(const DrawList& list, const Command& c, const PixelTarget& target,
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

// The rows whose every pixel of x0..x1 the command paints opaquely, by the pixel-centre rule
// of upright rectangles and triangles (a little inside it, to be safe); empty when none.
RowBand opaque_rows(const DrawList& list, const Command& c, int x0, int x1) {
    auto opaque = [](Color k) { return to_rgba8(k).a == 255; };
    auto rows = [](float top, float bottom) {
        // Pixel centres y + 0.5 strictly inside top..bottom.
        const float a = std::max(top, -1e6f) + 0.01f, b = std::min(bottom, 1e6f) - 0.01f;
        RowBand r{static_cast<int>(std::ceil(a - 0.5f)),
                  static_cast<int>(std::floor(b - 0.5f)) + 1};
        return r.y0 < r.y1 ? r : RowBand{};
    };
    const float l = static_cast<float>(x0) + 0.5f, r = static_cast<float>(x1) - 0.5f;
    switch (c.kind) {
        case CommandKind::RoundedRect:
        case CommandKind::Gradient: {
            if (std::fabs(c.rotation) > 1e-4f || c.corner_radius >= 0.5f || !opaque(c.color))
                return {};
            if (c.kind == CommandKind::Gradient) {
                if (list.stops(c).empty()) return {};
                for (const GradientStop& s : list.stops(c))
                    if (!opaque({s.color.r, s.color.g, s.color.b, s.color.a * c.color.a}))
                        return {};
            }
            const Vec2 lo = c.center - c.size * 0.5f, hi = c.center + c.size * 0.5f;
            if (!(lo.x < l - 0.01f && hi.x > r + 0.01f)) return {};
            return rows(lo.y, hi.y);
        }
        case CommandKind::Polygon: {
            // A convex polygon of one opaque colour: the rows where the vertical lines through
            // the first and last pixel centres both run inside it.
            auto pts = list.points(c);
            const std::size_t n = pts.size();
            if (n < 3 || n > 64) return {};
            const Rgba8 k = to_rgba8(pts[0].color);
            float turn = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (!(to_rgba8(pts[i].color) == k)) return {};
                const Vec2 a = pts[i].position, b = pts[(i + 1) % n].position,
                           d = pts[(i + 2) % n].position;
                if (!std::isfinite(a.x) || !std::isfinite(a.y)) return {};
                const float cross = (b.x - a.x) * (d.y - b.y) - (b.y - a.y) * (d.x - b.x);
                if (std::fabs(cross) < 1e-6f) continue;
                if (turn == 0) turn = cross;
                if ((cross > 0) != (turn > 0)) return {};
            }
            if (k.a != 255 || turn == 0) return {};
            auto span_at = [&](float x, float& top, float& bottom) {
                top = 1e30f;
                bottom = -1e30f;
                for (std::size_t i = 0; i < n; ++i) {
                    const Vec2 a = pts[i].position, b = pts[(i + 1) % n].position;
                    if ((a.x - x) * (b.x - x) > 0 || a.x == b.x) continue;
                    const float y = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            };
            float t0, b0, t1, b1;
            span_at(l, t0, b0);
            span_at(r, t1, b1);
            if (!(t0 < b0 && t1 < b1)) return {};
            return rows(std::max(t0, t1), std::min(b0, b1));
        }
        default:
            return {};
    }
}

}  // namespace

void paint_shape(const DrawList& list, const Command& c, const PixelTarget& target,
                 const ClipBox& clip, const TessellateOptions& options, Mesh& mesh,
                 RowBand hidden) {
    if (hidden.y0 >= hidden.y1 || hidden.y1 <= clip.y0 || hidden.y0 >= clip.y1) {
        paint_one(list, c, target, clip, options, mesh);
        return;
    }
    // Above the hidden rows, then below them.
    ClipBox above = clip, below = clip;
    above.y1 = std::max(clip.y0, hidden.y0);
    below.y0 = std::min(clip.y1, hidden.y1);
    if (above.y0 < above.y1) paint_one(list, c, target, above, options, mesh);
    if (below.y0 < below.y1) paint_one(list, c, target, below, options, mesh);
}

void Overdraw::find(const DrawList& list, const ClipBox& region) {
    const auto& commands = list.commands();
    if (after_.capacity() < commands.size())
        after_.reserve(std::max<std::size_t>(commands.size() * 2, 1024));
    // First whether each command paints under a clip (only unclipped ones hide what is below),
    // marked as a band running backwards.
    after_.assign(commands.size(), RowBand{});
    bool in_clip = false;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].kind == CommandKind::Clip) in_clip = true;
        if (commands[i].kind == CommandKind::ClipReset) in_clip = false;
        if (in_clip) after_[i] = {1, 0};
    }
    // Walking back, one band of rows hidden so far: a new band joins it when they touch, or
    // replaces it when it is taller.
    RowBand band;
    for (std::size_t i = commands.size(); i-- > 0;) {
        const bool clipped = after_[i].y0 > after_[i].y1;
        after_[i] = band;
        if (clipped) continue;
        RowBand r = opaque_rows(list, commands[i], region.x0, region.x1);
        r.y0 = std::max(r.y0, region.y0);
        r.y1 = std::min(r.y1, region.y1);
        if (r.y0 >= r.y1) continue;
        if (band.y0 >= band.y1)
            band = r;
        else if (r.y0 <= band.y1 && r.y1 >= band.y0)
            band = {std::min(band.y0, r.y0), std::max(band.y1, r.y1)};
        else if (r.y1 - r.y0 > band.y1 - band.y0)
            band = r;
    }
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
    thread_local Overdraw overdraw;
    overdraw.find(list, whole);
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
                paint_shape(list, c, target, clip, options, mesh, overdraw.hidden(i));
                break;
        }
    }
}

}  // namespace render
