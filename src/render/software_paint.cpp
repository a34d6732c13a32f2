/*
 * Turns a list of draw commands into pixels in list order, and answers questions about single
 * commands without painting them. paint_software first has Overdraw::find walk the list backwards
 * to learn which rows later commands cover, then walks it forwards, tracking the clip and handing
 * shapes to paint_shape, which leaves those rows out. The bounds and key functions tell where a
 * command may paint and fold its inputs into one number, which lets SoftwarePainter compare two
 * frames and repaint only the differences. Both sides index commands by position, so find has to
 * run on the same list before hidden is asked.
 */
#include "render/software_paint.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace render {

namespace {

// Tries the exact outline first and falls back to a triangle mesh when antialiasing is off or
// outline() declines the shape. The mesh is scratch space lent by the caller: it is emptied before
// use, so no earlier shape is drawn again, and emptied after.
void paint_one(const DrawList& list, const Command& c, const PixelTarget& target,
               const ClipBox& clip, const TessellateOptions& options, Mesh& mesh) {
    if (options.antialias) {
        // One per thread, because PaintCrew helpers paint bands at the same time and would
        // otherwise write into each other's outline. The reserves run once, on a thread's first
        // antialiased shape.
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
    // Judged after conversion to 8 bits, since a pixel is only hidden whole if the alpha comes out
    // as full 255.
    auto opaque = [](Color k) { return to_rgba8(k).a == 255; };
    auto rows = [](float top, float bottom) {
        // Pixel centres y + 0.5 strictly inside top..bottom.
        const float a = std::max(top, -1e6f) + 0.01f, b = std::min(bottom, 1e6f) - 0.01f;
        // For top 10 and bottom 20, a is 10.01 and b is 19.99, giving ceil(9.51) = 10 and
        // floor(19.49) + 1 = 20, so rows 10 to 19. With top 10.5 the centre of row 10 lies on the
        // edge, and the band starts at 11.
        RowBand r{static_cast<int>(std::ceil(a - 0.5f)),
                  static_cast<int>(std::floor(b - 0.5f)) + 1};
        return r.y0 < r.y1 ? r : RowBand{};
    };
    // Centres of the first and last columns: 0.5 and 99.5 for x0 = 0 and x1 = 100.
    const float l = static_cast<float>(x0) + 0.5f, r = static_cast<float>(x1) - 0.5f;
    switch (c.kind) {
        case CommandKind::RoundedRect:
        case CommandKind::Gradient: {
            // A turned or rounded shape might still fill some rows, but they are not worked out.
            // An empty answer only costs painting that is later covered, while a band too large
            // would leave stale pixels.
            if (std::fabs(c.rotation) > 1e-4f || c.corner_radius >= 0.5f || !opaque(c.color))
                return {};
            if (c.kind == CommandKind::Gradient) {
                if (list.stops(c).empty()) return {};
                // A stop's alpha is multiplied by the command's, and one translucent stop is
                // enough to rule out the whole gradient.
                for (const GradientStop& s : list.stops(c))
                    if (!opaque({s.color.r, s.color.g, s.color.b, s.color.a * c.color.a}))
                        return {};
            }
            const Vec2 lo = c.center - c.size * 0.5f, hi = c.center + c.size * 0.5f;
            // Written as a negated test so that a NaN edge, which fails both comparisons, also
            // ends up with no rows.
            if (!(lo.x < l - 0.01f && hi.x > r + 0.01f)) return {};
            return rows(lo.y, hi.y);
        }
        case CommandKind::Polygon: {
            // A convex polygon of one opaque colour: the rows where the vertical lines through
            // the first and last pixel centres both run inside it.
            auto pts = list.points(c);
            const std::size_t n = pts.size();
            // Fewer than three points enclose nothing; the upper limit bounds the work spent on
            // one polygon.
            if (n < 3 || n > 64) return {};
            const Rgba8 k = to_rgba8(pts[0].color);
            float turn = 0;
            for (std::size_t i = 0; i < n; ++i) {
                if (!(to_rgba8(pts[i].color) == k)) return {};
                const Vec2 a = pts[i].position, b = pts[(i + 1) % n].position,
                           d = pts[(i + 2) % n].position;
                // Each point takes its turn as a, so checking a alone covers the whole polygon by
                // the end of the loop.
                if (!std::isfinite(a.x) || !std::isfinite(a.y)) return {};
                // The sign tells which way the path turns at b. For the square (0,0), (10,0),
                // (10,10), (0,10) it is 100 at each corner; a dent gives the opposite sign and the
                // polygon is refused. Points on a straight run give about zero and have no say.
                const float cross = (b.x - a.x) * (d.y - b.y) - (b.y - a.y) * (d.x - b.x);
                if (std::fabs(cross) < 1e-6f) continue;
                if (turn == 0) turn = cross;
                if ((cross > 0) != (turn > 0)) return {};
            }
            // If turn is still zero no corner turned, so the points lie along a line and there is
            // no area to hide anything.
            if (k.a != 255 || turn == 0) return {};
            // Finds where the vertical line at x enters and leaves the polygon. If no edge meets
            // it, top stays above bottom and the caller's t0 < b0 test fails.
            auto span_at = [&](float x, float& top, float& bottom) {
                top = 1e30f;
                bottom = -1e30f;
                for (std::size_t i = 0; i < n; ++i) {
                    const Vec2 a = pts[i].position, b = pts[(i + 1) % n].position;
                    // Skips edges with both ends on one side of x. Vertical edges are skipped too,
                    // as they would divide by zero below; the edges next to them supply their end
                    // points.
                    if ((a.x - x) * (b.x - x) > 0 || a.x == b.x) continue;
                    // The edge from (0,0) to (10,20) meets x = 2.5 at y = 0 + 20 * 2.5 / 10 = 5.
                    const float y = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            };
            float t0, b0, t1, b1;
            span_at(l, t0, b0);
            span_at(r, t1, b1);
            if (!(t0 < b0 && t1 < b1)) return {};
            // In a convex shape a row inside at both end columns is inside at the columns between.
            // Spans 10..50 and 20..60 share 20..50.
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
    // An empty band, or one wholly outside the clip, leaves nothing to skip, so the shape is
    // painted in one go.
    if (hidden.y0 >= hidden.y1 || hidden.y1 <= clip.y0 || hidden.y0 >= clip.y1) {
        paint_one(list, c, target, clip, options, mesh);
        return;
    }
    // Above the hidden rows, then below them.
    ClipBox above = clip, below = clip;
    // With clip rows 0..100 and hidden rows 30..60, above becomes 0..30 and below 60..100. The max
    // and min keep both parts inside the clip when the band sticks out of it; a part left without
    // rows is not painted.
    above.y1 = std::max(clip.y0, hidden.y0);
    below.y0 = std::min(clip.y1, hidden.y1);
    if (above.y0 < above.y1) paint_one(list, c, target, above, options, mesh);
    if (below.y0 < below.y1) paint_one(list, c, target, below, options, mesh);
}

// Takes two passes because clip state runs forwards while hiding runs backwards. The first borrows
// after_ for its marks, and the second reads each mark just before overwriting it with the answer.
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
        // Stored before this command's own rows join the band, so a command is never hidden by
        // itself, only by later ones.
        after_[i] = band;
        // A clipped command can still be hidden, but its clip may cut into the rows it would fill,
        // so it hides nothing.
        if (clipped) continue;
        RowBand r = opaque_rows(list, commands[i], region.x0, region.x1);
        r.y0 = std::max(r.y0, region.y0);
        r.y1 = std::min(r.y1, region.y1);
        if (r.y0 >= r.y1) continue;
        // A single band is kept for simplicity of lookup, so some hidden rows may go unused. Band
        // 50..100 and new rows 20..50 touch and become 20..100; new rows 0..30 do not touch and,
        // being shorter, are dropped.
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
    // Left and top edges may lie on a pixel centre, right and bottom edges must lie beyond it. For
    // a box from 0 to 100 the shape has to start at 0.5 or less and end past 99.5.
    return lo.x <= static_cast<float>(box.x0) + 0.5f && lo.y <= static_cast<float>(box.y0) + 0.5f &&
           hi.x > static_cast<float>(box.x1) - 0.5f && hi.y > static_cast<float>(box.y1) - 0.5f;
}

namespace {

// Whole pixels of a box in float pixels, grown by a margin for edge coverage and fringes, inside
// `clip`.
ClipBox pixels_of(float x0, float y0, float x1, float y1, const ClipBox& clip) {
    // Without usable edges the whole clip is the cautious answer: too large a box costs time, too
    // small a one would leave old pixels on screen.
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)))
        return clip;
    constexpr float kMargin = 2;
    auto lo = [](float v, int least) {
        return std::max(least, static_cast<int>(std::floor(std::max(v - kMargin, -1e6f))));
    };
    auto hi = [](float v, int most) {
        return std::min(most, static_cast<int>(std::ceil(std::min(v + kMargin, 1e6f))));
    };
    // Edges 10.3 and 20.7 become floor(8.3) = 8 and ceil(22.7) = 23, before the clip limits them.
    const ClipBox b{lo(x0, clip.x0), lo(y0, clip.y0), hi(x1, clip.x1), hi(y1, clip.y1)};
    if (b.x0 >= b.x1 || b.y0 >= b.y1) return {};
    return b;
}

// A float's bits (the browser build's library has no std::bit_cast yet).
std::uint32_t bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Folds values one after another into a running 64-bit hash. The order of the add calls matters,
// so both frames must be keyed by the same sequence.
struct Key {
    std::uint64_t h = 0x6A09E667F3BCC909ull;
    void add(std::uint64_t v) {
        h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    // Hashes the bit pattern, not the value: 0.0 and -0.0 count as different, which at worst costs
    // a repaint.
    void add(float v) { add(static_cast<std::uint64_t>(bits(v))); }
    void add(Vec2 v) { add((static_cast<std::uint64_t>(bits(v.x)) << 32) | bits(v.y)); }
    void add(Color c) {
        add(Vec2{c.r, c.g});
        add(Vec2{c.b, c.a});
    }
    void add(const ClipBox& c) {
        // The step through uint32 stops a negative y0 from being sign-extended over the half that
        // holds x0.
        add((static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x0)) << 32) |
            static_cast<std::uint32_t>(c.y0));
        add((static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x1)) << 32) |
            static_cast<std::uint32_t>(c.y1));
    }
};

}  // namespace

ClipBox shape_bounds(const DrawList& list, const Command& c, const ClipBox& clip) {
    switch (c.kind) {
        case CommandKind::Clip:
        case CommandKind::ClipReset:
        case CommandKind::Text:
            return {};
        case CommandKind::Clear:
            return clip;
        case CommandKind::Ellipse:
        case CommandKind::EllipseOutline:
        case CommandKind::Arc: {
            // Turned any way, inside the circle of its larger radius.
            const float r = std::max(std::fabs(c.size.x), std::fabs(c.size.y)) * 0.5f;
            return pixels_of(c.center.x - r, c.center.y - r, c.center.x + r, c.center.y + r, clip);
        }
        case CommandKind::RoundedRect:
        case CommandKind::RoundedRectOutline:
        case CommandKind::Gradient: {
            const float hx = std::fabs(c.size.x) * 0.5f, hy = std::fabs(c.size.y) * 0.5f;
            const float cs = std::fabs(std::cos(c.rotation)), sn = std::fabs(std::sin(c.rotation));
            // Half extents of the upright box around the turned rectangle. With hx = 30, hy = 10
            // and a quarter turn, cs is about 0 and sn is 1, so ex is about 10 and ey about 30.
            const float ex = hx * cs + hy * sn, ey = hx * sn + hy * cs;
            return pixels_of(c.center.x - ex, c.center.y - ey, c.center.x + ex, c.center.y + ey,
                             clip);
        }
        case CommandKind::Polyline:
        case CommandKind::Polygon: {
            auto pts = list.points(c);
            if (pts.empty()) return {};
            constexpr float kBig = std::numeric_limits<float>::max();
            float x0 = kBig, y0 = kBig, x1 = -kBig, y1 = -kBig, w = 0;
            for (const PathPoint& p : pts) {
                // A comparison with a NaN is false: min and max would drop it.
                if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y)) return clip;
                x0 = std::min(x0, p.position.x);
                y0 = std::min(y0, p.position.y);
                x1 = std::max(x1, p.position.x);
                y1 = std::max(y1, p.position.y);
                if (!(std::fabs(p.width) <= w)) w = std::fabs(p.width);
            }
            // A stroke reaches half its width to either side of the path, so the widest point sets
            // the reach for the whole line.
            const float r = c.kind == CommandKind::Polyline ? w * 0.5f : 0;
            return pixels_of(x0 - r, y0 - r, x1 + r, y1 + r, clip);
        }
    }
    return clip;
}

ClipBox text_bounds(const TextDraw& d, const ClipBox& clip) {
    constexpr float kBig = std::numeric_limits<float>::max();
    float x0 = kBig, y0 = kBig, x1 = -kBig, y1 = -kBig;
    auto take = [&](const Vec2(&corners)[4]) {
        for (const Vec2& p : corners) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                // Marks the bounds as unlimited. A later call for the rim cannot shrink them
                // again, and the test for -kBig below turns them into the whole clip.
                x0 = y0 = -kBig;
                x1 = y1 = kBig;
                return;
            }
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    };
    if (d.glyphs) take(d.corners);
    if (d.rim) take(d.rim_corners);
    if (x0 > x1) return {};
    if (x0 == -kBig) return clip;
    return pixels_of(x0, y0, x1, y1, clip);
}

// A new Command field that affects pixels has to be added here, or SoftwarePainter will take a
// changed shape for an unchanged one. The antialias option is not included; SoftwarePainter::paint
// compares that itself.
std::uint64_t shape_key(const DrawList& list, const Command& c, const ClipBox& clip) {
    Key k;
    k.add(clip);
    k.add(static_cast<std::uint64_t>(c.kind) |
          static_cast<std::uint64_t>(c.gradient_direction) << 8 |
          static_cast<std::uint64_t>(c.closed) << 16);
    k.add(c.color);
    k.add(c.center);
    k.add(c.size);
    k.add(Vec2{c.rotation, c.corner_radius});
    k.add(Vec2{c.thickness, c.inner_ratio});
    k.add(Vec2{c.start_angle, c.sweep});
    if (c.kind == CommandKind::Gradient) {
        for (const GradientStop& s : list.stops(c)) {
            k.add(s.position);
            k.add(s.color);
        }
    } else if (c.kind == CommandKind::Polyline || c.kind == CommandKind::Polygon) {
        for (const PathPoint& p : list.points(c)) {
            k.add(p.position);
            k.add(p.width);
            k.add(p.color);
        }
    }
    return k.h;
}

std::uint64_t text_key(const TextDraw& d, const ClipBox& clip) {
    Key k;
    k.add(clip);
    k.add(static_cast<std::uint64_t>(0x7E47) << 32 | (d.vertical_gradient ? 1u : 0u));
    // A missing image counts as id 0, so gaining or losing the glyphs or rim alters what is
    // hashed.
    k.add(d.glyphs ? d.glyphs->id : 0);
    k.add(d.rim ? d.rim->id : 0);
    for (const Vec2& p : d.corners)
        k.add(p);
    for (const Vec2& p : d.rim_corners)
        k.add(p);
    k.add(d.rim_color);
    k.add(d.from);
    k.add(d.to);
    return k.h;
}

void paint_software(const DrawList& list, const PixelTarget& target, TextRaster& text,
                    const TessellateOptions& options) {
    const ClipBox whole{0, 0, target.width, target.height};
    ClipBox clip = whole;
    // Kept between calls so that their storage can be reused from one picture to the next.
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
                // A clear replaces what was there, so its colour is written opaque whatever alpha
                // it carries.
                k.a = 255;
                fill_rect(target, whole, 0, 0, static_cast<float>(target.width),
                          static_cast<float>(target.height), k);
                break;
            }
            case CommandKind::Clip:
                // A new clip replaces the last one rather than narrowing it. Position is rounded
                // down and size up, separately: x = 10.6 with w = 5.2 gives 10 to 16.
                clip.x0 = std::clamp(static_cast<int>(std::floor(c.rect.x)), 0, target.width);
                clip.y0 = std::clamp(static_cast<int>(std::floor(c.rect.y)), 0, target.height);
                // Uses the x0 just set as its lower limit, so a negative width yields an empty
                // clip, not a backwards one.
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
