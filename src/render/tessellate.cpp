/*
 * Turns one draw command at a time into geometry a painter can fill. tessellate() appends coloured
 * triangles to a mesh, with a strip that fades to transparent along edges that want smoothing;
 * outline() describes the same shape as contours, boxes and a colour or gradient ramp, or answers
 * false when only the triangles can show it. Both build on the same point generators, segment
 * counts and join walk, so the two forms cover matching areas. Contours are made in thread_local
 * scratch vectors that are cleared on refilling, so their content means nothing after the call
 * that filled them.
 */
#include "render/tessellate.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace render {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2 * kPi;
constexpr float kFringe = 1.0f;          // pixels of edge fade
constexpr float kGrow = kFringe * 0.5f;  // how far exact-coverage outlines reach past the shape

// Takes the sine and cosine once so a whole contour turns at the cost of four products a point.
// With y growing downwards a positive angle turns clockwise on screen: a quarter turn takes (1, 0)
// to (0, 1).
struct Rot {
    float c = 1, s = 0;
    explicit Rot(float angle) : c(std::cos(angle)), s(std::sin(angle)) {}
    Vec2 operator()(Vec2 v) const { return {v.x * c - v.y * s, v.x * s + v.y * c}; }
};

float len(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Vectors too short to have a direction give the zero vector instead of a division by almost
// nothing, so a repeated point yields an edge normal that adds nothing to a sum.
Vec2 norm(Vec2 v) {
    float l = len(v);
    return l > 1e-6f ? v / l : Vec2{};
}

float dot2(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}

template <class T>
std::vector<T> reserved(std::size_t n) {
    std::vector<T> v;
    v.reserve(n);
    return v;
}

// Keeps the colour channels and drops only alpha, so a fade between the two vertices loses
// strength without drifting toward black.
Rgba8 transparent(Rgba8 c) {
    c.a = 0;
    return c;
}

Color multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Piecewise linear lookup; the stops must be in ascending position. Before the first and after the
// last stop the end colour holds. With no stops the result is white, so multiplying by the
// command's colour leaves that colour unchanged. With stops at 0.2 and 0.6, t = 0.3 gives k =
// 0.25, a quarter of the way to the second.
Color evaluate(std::span<const GradientStop> stops, float t) {
    if (stops.empty()) return {1, 1, 1, 1};
    if (t <= stops.front().position) return stops.front().color;
    if (t >= stops.back().position) return stops.back().color;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].position) {
            float span = stops[i].position - stops[i - 1].position;
            // Two stops at practically the same position make a hard step; taking k = 1 avoids
            // dividing by their zero distance.
            float k = span > 1e-6f ? (t - stops[i - 1].position) / span : 1;
            return lerp(stops[i - 1].color, stops[i].color, k);
        }
    }
    // An ordinary t has been answered by now, as it lies below the last stop's position; a NaN
    // fails each comparison and ends up here.
    return stops.back().color;
}

// Builder state for one command: the mesh and where the contour scratch lives.
class Builder {
public:
    // aa_ decides the fade for fan_arc() and for polyline(), which reads it directly.
    // fill_convex() and band() go by their own argument instead, because some shapes want crisp
    // edges even when smoothing is on.
    Builder(Mesh& mesh, bool aa) : m_(mesh), aa_(aa) {}

    // Outward fade strip along a contour whose vertices start at index `first`. `away` points
    // the fade away from `ref` (outer edges) or toward it (inner edges, away = false).
    void fringe(const std::vector<Vec2>& pts, int first, Vec2 ref, bool closed, bool away) {
        // The contour's vertices must already stand in the mesh, contiguous from `first` and in
        // the order of pts, since both the colours and the inner side of the strip are taken from
        // there.
        const std::size_t n = pts.size();
        if (n < 2) return;
        int base = static_cast<int>(m_.vertices.size());
        // The contour's winding does not matter: the normal is flipped according to which side of
        // the edge's midpoint `ref` lies on. That needs a contour that bulges around ref, as the
        // convex and ring shapes here do.
        auto edge_normal = [&](std::size_t i, std::size_t j) {
            Vec2 e = pts[j] - pts[i];
            Vec2 nrm = norm({e.y, -e.x});
            Vec2 mid = (pts[i] + pts[j]) * 0.5f;
            float side = dot2(nrm, mid - ref);
            if ((side < 0) == away) nrm = nrm * -1;
            return nrm;
        };
        for (std::size_t i = 0; i < n; ++i) {
            Vec2 nsum;
            bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
            if (has_prev) nsum = nsum + edge_normal((i + n - 1) % n, i);
            if (has_next) nsum = nsum + edge_normal(i, (i + 1) % n);
            Vec2 off;
            // The sum of two unit normals is scaled so that the offset point lies one fringe width
            // from both edges. At a right angle the sum is (1, 1), l2 is 2 and the offset (1, 1):
            // one pixel off each edge. Very sharp corners would shoot out a long spike, so once l2
            // is 0.2 or less the offset is just one fringe long.
            if (has_prev && has_next) {
                float l2 = nsum.sqr_length();
                off = l2 > 0.2f ? nsum * (2 * kFringe / l2) : norm(nsum) * kFringe;
            } else {
                off = norm(nsum) * kFringe;
            }
            // The colour is copied into the argument before add() runs; the vertex array may move
            // when it grows, so src must not be used after that and is looked up again for each
            // point.
            const Vertex& src = m_.vertices[static_cast<std::size_t>(first) + i];
            m_.add(pts[i] + off, transparent({src.r, src.g, src.b, src.a}));
        }
        // An open contour has no edge from its last point back to its first, so its two ends get
        // no fade.
        std::size_t edges = closed ? n : n - 1;
        for (std::size_t i = 0; i < edges; ++i) {
            int a = first + static_cast<int>(i), b = first + static_cast<int>((i + 1) % n);
            int fa = base + static_cast<int>(i), fb = base + static_cast<int>((i + 1) % n);
            m_.quad(a, b, fb, fa);
        }
    }

    // A convex contour, cut into triangles from its top down: each triangle only spans the
    // rows between two neighbouring vertices, which keeps scanline filling cheap (a fan from
    // the centre would make every triangle as tall as the shape).
    void fill_convex(Vec2 center, const std::vector<Vec2>& pts, const std::vector<Rgba8>* colors,
                     Rgba8 color, bool aa) {
        // The contour must be convex. `center` plays no part in the filling; it only tells the
        // fringe which way is out.
        const int n = static_cast<int>(pts.size());
        if (n < 3) return;
        int first = static_cast<int>(m_.vertices.size());
        for (int i = 0; i < n; ++i)
            m_.add(pts[static_cast<std::size_t>(i)],
                   colors ? (*colors)[static_cast<std::size_t>(i)] : color);
        // The smallest y is the top on screen; among equals the first one found stays.
        int top = 0;
        for (int i = 1; i < n; ++i)
            if (pts[static_cast<std::size_t>(i)].y < pts[static_cast<std::size_t>(top)].y) top = i;
        // l and r walk away from the top along the two sides of the contour, l backwards through
        // the indices and r forwards, until they have used up the vertices between them.
        int l = (top + n - 1) % n, r = (top + 1) % n;
        m_.triangle(first + top, first + r, first + l);
        auto y_of = [&](int i) { return pts[static_cast<std::size_t>(i)].y; };
        // n points take n - 2 triangles, and one is already out. For a square with indices 0 to 3
        // starting top right, top is 0, l is 3 and r is 1: first 0-1-3, then one pass adds 3-1-2.
        for (int emitted = 1; emitted < n - 2; ++emitted) {
            int nl = (l + n - 1) % n, nr = (r + 1) % n;
            // The side whose next vertex is higher moves first. This keeps the open edge between l
            // and r sinking evenly, which is what keeps the triangles flat.
            if (y_of(nl) < y_of(nr)) {
                m_.triangle(first + l, first + r, first + nl);
                l = nl;
            } else {
                m_.triangle(first + l, first + r, first + nr);
                r = nr;
            }
        }
        if (aa) fringe(pts, first, center, true, true);
    }

    // A band between two contours of equal length.
    void band(const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, Rgba8 color,
              bool closed, Vec2 center, bool aa) {
        // Point i of one contour is joined to point i of the other, so contours of different
        // length cannot be paired and draw nothing.
        std::size_t n = outer.size();
        if (n < 2 || inner.size() != n) return;
        int fo = static_cast<int>(m_.vertices.size());
        for (Vec2 p : outer)
            m_.add(p, color);
        int fi = static_cast<int>(m_.vertices.size());
        for (Vec2 p : inner)
            m_.add(p, color);
        std::size_t edges = closed ? n : n - 1;
        for (std::size_t i = 0; i < edges; ++i) {
            int j = static_cast<int>((i + 1) % n), k = static_cast<int>(i);
            m_.quad(fo + k, fo + j, fi + j, fi + k);
        }
        if (aa) {
            // The outer strip fades away from the centre, the inner one toward it into the hole,
            // so the band keeps full colour over its own width.
            fringe(outer, fo, center, closed, true);
            fringe(inner, fi, center, closed, false);
        }
    }

    // A slice of a disc of radius r around c, from angle a0 sweeping `sweep` radians.
    void fan_arc(Vec2 c, float r, float a0, float sweep, Rgba8 color) {
        // Discs this small would cover next to nothing, so they add no vertices.
        if (r <= 0.01f) return;
        int full = circle_segments(r);
        // The slice gets its share of the full circle's segments, rounded up and at least one. A
        // radius of 10 has 12 for the whole circle, so a half disc gets 6. A negative sweep counts
        // the same and simply runs the other way.
        int n = std::max(1, static_cast<int>(std::ceil(full * std::fabs(sweep) / kTwoPi)));
        thread_local std::vector<Vec2> arc_ = reserved<Vec2>(256);
        arc_.clear();
        for (int k = 0; k <= n; ++k) {
            float a = a0 + sweep * static_cast<float>(k) / static_cast<float>(n);
            arc_.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
        }
        int ci = m_.add(c, color);
        int first = static_cast<int>(m_.vertices.size());
        for (Vec2 p : arc_)
            m_.add(p, color);
        for (int k = 0; k < n; ++k)
            m_.triangle(ci, first + k, first + k + 1);
        // Only the rim fades. The straight sides of the slice lie against the line segments it
        // joins or caps, where a fade would show as a seam.
        if (aa_) fringe(arc_, first, c, false, true);
    }

    // Borrowed, so the mesh has to outlive the builder. It is public because polyline() adds its
    // quads to it directly.
    Mesh& m_;
    bool aa_;
};

// Angles are measured before the radii stretch the circle and before the rotation is applied, so
// with unequal radii they are not the angles seen on screen. Whole ellipses leave the end point
// out, since it would repeat the start; arcs keep it and get n + 1 points.
void ellipse_points(std::vector<Vec2>& out, Vec2 c, Vec2 radii, const Rot& rot, float a0,
                    float sweep, int n, bool include_end) {
    out.clear();
    int last = include_end ? n : n - 1;
    for (int k = 0; k <= last; ++k) {
        float a = a0 + sweep * static_cast<float>(k) / static_cast<float>(n);
        out.push_back(c + rot({radii.x * std::cos(a), radii.y * std::sin(a)}));
    }
}

// Rounded-rectangle contour, clockwise on screen from the top-right corner, in local space.
void rounded_points(std::vector<Vec2>& out, Vec2 half, float r, int per_corner) {
    // Gives four points for a sharp corner and 4 * (per_corner + 1) otherwise. Callers that pair
    // two contours point by point therefore cannot rely on it, as one may be sharp and the other
    // not.
    out.clear();
    r = std::clamp(r, 0.0f, std::min(half.x, half.y));
    if (r < 0.5f) {
        out.push_back({half.x, -half.y});
        out.push_back({half.x, half.y});
        out.push_back({-half.x, half.y});
        out.push_back({-half.x, -half.y});
        return;
    }
    const Vec2 centers[4] = {{half.x - r, -(half.y - r)},
                             {half.x - r, half.y - r},
                             {-(half.x - r), half.y - r},
                             {-(half.x - r), -(half.y - r)}};
    for (int corner = 0; corner < 4; ++corner) {
        // Each corner sweeps a quarter turn, beginning where the previous one stopped. The
        // top-right corner goes from -90 degrees, the end of the top edge, to 0, the start of the
        // right edge; the straight edges come from joining the neighbouring corners.
        float start = -kPi * 0.5f + kPi * 0.5f * static_cast<float>(corner);
        for (int k = 0; k <= per_corner; ++k) {
            float a = start + kPi * 0.5f * static_cast<float>(k) / static_cast<float>(per_corner);
            out.push_back(centers[corner] + Vec2{r * std::cos(a), r * std::sin(a)});
        }
    }
}

// A quarter of the full circle's count: 12 segments at radius 10 make 3 per corner, and the cap of
// 128 makes 32 the most.
int corner_segments(float r) {
    return std::max(2, circle_segments(r) / 4);
}

// Rotates about the origin first and moves afterwards, so the points must still be in the shape's
// local space; calling it twice on one contour would turn and shift it again.
void place(std::vector<Vec2>& pts, Vec2 center, const Rot& rot) {
    for (Vec2& p : pts)
        p = center + rot(p);
}

// The round joins of a polyline of n points and `segments` segments (dir(i): segment i's unit
// direction, at(v): point v): for each bend, its point and the wedge on the bend's outer side,
// from angle a0 through a signed sweep. Straight runs have none.
template <class Dir, class At, class Emit>
void for_each_join(bool closed, std::size_t n, std::size_t segments, Dir&& dir, At&& at,
                   Emit&& emit) {
    // On an open line the first and last points have one segment each and are capped by the
    // caller. On a closed one each point is a bend, and the modulo below gives point 0 the last
    // segment as its predecessor.
    const std::size_t first_join = closed ? 0 : 1, last_join = closed ? n : n - 1;
    for (std::size_t v = first_join; v < last_join; ++v) {
        Vec2 d0 = dir((v + segments - 1) % segments), d1 = dir(v % segments);
        float cross = d0.x * d1.y - d0.y * d1.x;
        // The dot product tells a straight run from a line that doubles back. Both have a cross
        // product near zero, but the reversal still needs its round end.
        if (std::fabs(cross) < 1e-4f && dot2(d0, d1) > 0) continue;
        // Picks the normals on the outside of the turn. Going right and then down, d0 = (1, 0) and
        // d1 = (0, 1) give cross = 1, so the normals become (0, -1) and (1, 0): the wedge runs
        // from -90 degrees to 0, over the upper right of the bend.
        float side = cross > 0 ? -1.0f : 1.0f;
        Vec2 n0 = Vec2{-d0.y, d0.x} * side, n1 = Vec2{-d1.y, d1.x} * side;
        float a0 = std::atan2(n0.y, n0.x), a1 = std::atan2(n1.y, n1.x);
        float sweep = a1 - a0;
        // The two angles can lie on either side of the jump at 180 degrees. From 170 to -170 the
        // plain difference is -340; wrapped it is the 20 degrees the wedge really spans.
        while (sweep > kPi)
            sweep -= kTwoPi;
        while (sweep < -kPi)
            sweep += kTwoPi;
        emit(at(v), a0, sweep);
    }
}

// The indices of the points not on top of the one before (a closed line's last not on top of
// its first either), for both the triangles and the outline of a polyline; answers whether the
// line still closes (two points make an open one).
bool distinct_points(std::span<const PathPoint> pts, bool closed,
                     std::vector<std::uint32_t>& kept) {
    // Each point is measured against the last one kept, not its direct neighbour, so a run of tiny
    // steps still yields a point once it has gone more than 0.01 pixel. Indices are stored rather
    // than points, so the first of a cluster supplies the width and colour.
    kept.clear();
    for (std::uint32_t i = 0; i < pts.size(); ++i)
        if (kept.empty() || (pts[i].position - pts[kept.back()].position).sqr_length() > 1e-4f)
            kept.push_back(i);
    if (closed && kept.size() > 2 &&
        (pts[kept.front()].position - pts[kept.back()].position).sqr_length() <= 1e-4f)
        kept.pop_back();
    return closed && kept.size() > 2;
}

void polyline(Builder& b, std::span<const PathPoint> pts, bool closed) {
    Mesh& m = b.m_;
    thread_local std::vector<std::uint32_t> kept = reserved<std::uint32_t>(256);
    // From here on `closed` is what the remaining points allow, which may differ from what the
    // command asked for.
    closed = distinct_points(pts, closed, kept);
    if (kept.empty()) return;
    // A line whose points all coincide has no direction to build a quad from, so it becomes a dot
    // as wide as the line.
    if (kept.size() == 1) {
        const PathPoint& p = pts[kept[0]];
        b.fan_arc(p.position, p.width * 0.5f, 0, kTwoPi, to_rgba8(p.color));
        return;
    }
    const std::size_t n = kept.size();
    const std::size_t segments = closed ? n : n - 1;
    // The modulo lets the closing segment ask for point n and get point 0.
    auto at = [&](std::size_t i) -> const PathPoint& { return pts[kept[i % n]]; };
    auto dir = [&](std::size_t seg) { return norm(at(seg + 1).position - at(seg).position); };

    for (std::size_t s = 0; s < segments; ++s) {
        const PathPoint& p0 = at(s);
        const PathPoint& p1 = at(s + 1);
        Vec2 d = dir(s);
        Vec2 nrm{-d.y, d.x};
        // Width and colour belong to the points, so a segment can taper and blend from one end to
        // the other.
        float h0 = p0.width * 0.5f, h1 = p1.width * 0.5f;
        Rgba8 c0 = to_rgba8(p0.color), c1 = to_rgba8(p1.color);
        int a = m.add(p0.position + nrm * h0, c0);
        int bb = m.add(p1.position + nrm * h1, c1);
        int c = m.add(p1.position - nrm * h1, c1);
        int dd = m.add(p0.position - nrm * h0, c0);
        m.quad(a, bb, c, dd);
        if (b.aa_) {
            // The fade runs along the two long sides only; the short ends are covered by the joins
            // and caps.
            int fa = m.add(p0.position + nrm * (h0 + kFringe), transparent(c0));
            int fb = m.add(p1.position + nrm * (h1 + kFringe), transparent(c1));
            int fc = m.add(p1.position - nrm * (h1 + kFringe), transparent(c1));
            int fd = m.add(p0.position - nrm * (h0 + kFringe), transparent(c0));
            m.quad(a, fa, fb, bb);
            m.quad(dd, c, fc, fd);
        }
    }
    // Round joins: the wedge on the outer side of each bend.
    for_each_join(closed, n, segments, dir, at, [&](const PathPoint& p, float a0, float sweep) {
        b.fan_arc(p.position, p.width * 0.5f, a0, sweep, to_rgba8(p.color));
    });
    // Half discs close the open ends. At the start the sweep begins at the normal and passes
    // behind the line; at the end it begins at the opposite normal and passes in front. For a line
    // going right the start cap runs from 90 to 270 degrees, the end cap from -90 to 90.
    if (!closed) {
        Vec2 d = dir(0);
        Vec2 nrm{-d.y, d.x};
        const PathPoint& s = at(0);
        b.fan_arc(s.position, s.width * 0.5f, std::atan2(nrm.y, nrm.x), kPi, to_rgba8(s.color));
        d = dir(segments - 1);
        nrm = {-d.y, d.x};
        const PathPoint& e = at(n - 1);
        b.fan_arc(e.position, e.width * 0.5f, std::atan2(-nrm.y, -nrm.x), kPi, to_rgba8(e.color));
    }
}

}  // namespace

// Clamps before scaling, so values outside 0 to 1 saturate instead of wrapping round in the byte,
// and rounds to nearest: 0.5 becomes 128.
Rgba8 to_rgba8(Color c) {
    auto ch = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// `step` is half the angle of one segment, because the gap between chord and circle is r * (1 -
// cos(half angle)); hence kPi and not kTwoPi below. Radius 10 gives acos(0.965), about 0.265, and
// 11.8 rounds up to 12 segments. The lower bound on step prevents a division by zero for huge
// radii, and beyond a radius of roughly 1160 the cap of 128 lets the gap grow.
int circle_segments(float radius_px) {
    if (radius_px <= 1) return 8;
    // Keep the chord within a third of a pixel of the true circle.
    float step = std::acos(std::clamp(1.0f - 0.35f / radius_px, -1.0f, 1.0f));
    int n = static_cast<int>(std::ceil(kPi / std::max(step, 1e-3f)));
    return std::clamp(n, 8, 128);
}

// Appends to the mesh without clearing it, so indices are taken from its current size and several
// commands can share one mesh. Shapes with no area add nothing, and neither do clears, clips and
// text, which have no triangles here.
void tessellate(const DrawList& list, const Command& cmd, Mesh& mesh,
                const TessellateOptions& options) {
    // Scratch contours, reused so steady frames do not allocate.
    // Sized for the largest contour (128 segments, or four corners of 32) up front.
    thread_local std::vector<Vec2> a = reserved<Vec2>(512), bpts = reserved<Vec2>(512);
    thread_local std::vector<Rgba8> colors = reserved<Rgba8>(512);
    Builder b(mesh, options.antialias);
    const Rot rot(cmd.rotation);
    const bool rotated = std::fabs(cmd.rotation) > 1e-4f;
    const Rgba8 color = to_rgba8(cmd.color);

    switch (cmd.kind) {
        case CommandKind::Clear:
        case CommandKind::Clip:
        case CommandKind::ClipReset:
        case CommandKind::Text:
            return;
        case CommandKind::Ellipse: {
            Vec2 radii = cmd.size * 0.5f;
            if (radii.x <= 0 || radii.y <= 0) return;
            // The larger radius sets the count, so the flatter parts of a long ellipse get more
            // points than they need rather than the ends too few.
            int n = circle_segments(std::max(radii.x, radii.y));
            ellipse_points(a, cmd.center, radii, rot, 0, kTwoPi, n, false);
            b.fill_convex(cmd.center, a, nullptr, color, options.antialias);
            return;
        }
        case CommandKind::EllipseOutline: {
            Vec2 radii = cmd.size * 0.5f;
            if (radii.x <= 0 || radii.y <= 0 || cmd.thickness <= 0) return;
            Vec2 inner{radii.x - cmd.thickness, radii.y - cmd.thickness};
            int n = circle_segments(std::max(radii.x, radii.y));
            ellipse_points(a, cmd.center, radii, rot, 0, kTwoPi, n, false);
            // When the hole would be a quarter pixel or less, the outline is filled as a solid
            // shape; a vanishing or negative inner radius would otherwise fold the inner contour
            // over.
            if (inner.x <= 0.25f || inner.y <= 0.25f) {
                b.fill_convex(cmd.center, a, nullptr, color, options.antialias);
                return;
            }
            // Uses the same n as the outer contour, which band() needs to pair the points.
            ellipse_points(bpts, cmd.center, inner, rot, 0, kTwoPi, n, false);
            b.band(a, bpts, color, true, cmd.center, options.antialias);
            return;
        }
        case CommandKind::Arc: {
            Vec2 radii = cmd.size * 0.5f;
            // More than one full turn would cover the same area again, which shows with
            // translucent colours.
            float sweep = std::clamp(cmd.sweep, -kTwoPi, kTwoPi);
            if (radii.x <= 0 || radii.y <= 0 || std::fabs(sweep) < 1e-4f) return;
            int full = circle_segments(std::max(radii.x, radii.y));
            int n = std::max(2, static_cast<int>(std::ceil(full * std::fabs(sweep) / kTwoPi)));
            ellipse_points(a, cmd.center, radii, rot, cmd.start_angle, sweep, n, true);
            // Stays below 1 so that the band keeps some width, however thin the ring is meant to
            // be.
            float ratio = std::clamp(cmd.inner_ratio, 0.0f, 0.999f);
            if (ratio <= 0.001f) {
                int ci = mesh.add(cmd.center, color);
                int first = static_cast<int>(mesh.vertices.size());
                for (Vec2 p : a)
                    mesh.add(p, color);
                for (int k = 0; k < n; ++k)
                    mesh.triangle(ci, first + k, first + k + 1);
                // The contour holds the rim alone, so the two straight sides of the slice stay
                // unfaded.
                if (options.antialias) b.fringe(a, first, cmd.center, false, true);
                return;
            }
            ellipse_points(bpts, cmd.center, radii * ratio, rot, cmd.start_angle, sweep, n, true);
            b.band(a, bpts, color, false, cmd.center, options.antialias);
            return;
        }
        case CommandKind::RoundedRect: {
            Vec2 half = cmd.size * 0.5f;
            if (half.x <= 0 || half.y <= 0) return;
            float r = std::clamp(cmd.corner_radius, 0.0f, std::min(half.x, half.y));
            rounded_points(a, half, r, corner_segments(r));
            place(a, cmd.center, rot);
            // Upright sharp rectangles get no fade and keep crisp edges; rounding or turning
            // brings in slanted edges that need it.
            bool aa = options.antialias && (r >= 0.5f || rotated);
            b.fill_convex(cmd.center, a, nullptr, color, aa);
            return;
        }
        case CommandKind::RoundedRectOutline: {
            Vec2 half = cmd.size * 0.5f;
            if (half.x <= 0 || half.y <= 0 || cmd.thickness <= 0) return;
            float r = std::clamp(cmd.corner_radius, 0.0f, std::min(half.x, half.y));
            int k = corner_segments(std::max(r, 2.0f));
            Vec2 inner_half{half.x - cmd.thickness, half.y - cmd.thickness};
            bool aa = options.antialias && (r >= 0.5f || rotated);
            if (inner_half.x <= 0.25f || inner_half.y <= 0.25f) {
                rounded_points(a, half, r, k);
                place(a, cmd.center, rot);
                b.fill_convex(cmd.center, a, nullptr, color, aa);
                return;
            }
            // Both contours with the same number of points so the band pairs them up; a
            // sharp corner repeats its point.
            auto contour = [&](std::vector<Vec2>& out, Vec2 h, float rr) {
                rr = std::clamp(rr, 0.0f, std::min(h.x, h.y));
                out.clear();
                const Vec2 centers[4] = {{h.x - rr, -(h.y - rr)},
                                         {h.x - rr, h.y - rr},
                                         {-(h.x - rr), h.y - rr},
                                         {-(h.x - rr), -(h.y - rr)}};
                for (int corner = 0; corner < 4; ++corner) {
                    float start = -kPi * 0.5f + kPi * 0.5f * static_cast<float>(corner);
                    for (int j = 0; j <= k; ++j) {
                        float ang =
                            start + kPi * 0.5f * static_cast<float>(j) / static_cast<float>(k);
                        out.push_back(centers[corner] +
                                      Vec2{rr * std::cos(ang), rr * std::sin(ang)});
                    }
                }
                place(out, cmd.center, rot);
            };
            contour(a, half, r);
            // Taking the thickness off the radius as well as the size keeps both arcs of a corner
            // on the same centre, so the line is equally thick all the way round. Radius 10 and
            // thickness 3 give an inner radius of 7; a thickness above the radius is clamped to a
            // sharp inner corner.
            contour(bpts, inner_half, r - cmd.thickness);
            b.band(a, bpts, color, true, cmd.center, aa);
            return;
        }
        case CommandKind::Gradient: {
            Vec2 half = cmd.size * 0.5f;
            if (half.x <= 0 || half.y <= 0) return;
            auto stops = list.stops(cmd);
            bool vertical = cmd.gradient_direction == GradientDirection::Vertical;
            // Expects a point in the rectangle's own frame, where the top or left edge gives t = 0
            // and the opposite edge t = 1.
            auto color_at = [&](Vec2 local) {
                float t = vertical ? (local.y + half.y) / (2 * half.y)
                                   : (local.x + half.x) / (2 * half.x);
                return to_rgba8(multiply(evaluate(stops, clamp01(t)), cmd.color));
            };
            float r = std::clamp(cmd.corner_radius, 0.0f, std::min(half.x, half.y));
            if (r >= 0.5f) {
                rounded_points(a, half, r, corner_segments(r));
                // The colours have to be taken before place() moves the points out of local space.
                colors.clear();
                for (Vec2 p : a)
                    colors.push_back(color_at(p));
                place(a, cmd.center, rot);
                b.fill_convex(cmd.center, a, &colors, color, options.antialias);
                return;
            }
            // Bands at each stop so every stop shows at full strength.
            thread_local std::vector<float> cuts = reserved<float>(64);
            cuts.clear();
            cuts.push_back(0);
            // Takes in only stops strictly inside 0 to 1 and further along than the previous cut,
            // so no band has zero height. Stops at 0, 0.5 and 1 give the cuts 0, 0.5, 1 and thus
            // two quads, with the triangles blending linearly between them.
            for (const GradientStop& s : stops)
                if (s.position > cuts.back() + 1e-4f && s.position < 1 - 1e-4f)
                    cuts.push_back(s.position);
            cuts.push_back(1);
            int prev_a = -1, prev_b = -1;
            for (float t : cuts) {
                Vec2 la, lb;
                if (vertical) {
                    float y = -half.y + t * 2 * half.y;
                    la = {-half.x, y};
                    lb = {half.x, y};
                } else {
                    float x = -half.x + t * 2 * half.x;
                    la = {x, -half.y};
                    lb = {x, half.y};
                }
                Rgba8 c = to_rgba8(multiply(evaluate(stops, t), cmd.color));
                int ia = mesh.add(cmd.center + rot(la), c);
                int ib = mesh.add(cmd.center + rot(lb), c);
                // The first cut has nothing to join to; from then on each pair of vertices is
                // shared by the bands on both sides of it. No fringe is added, whatever the
                // antialias option says.
                if (prev_a >= 0) mesh.quad(prev_a, prev_b, ib, ia);
                prev_a = ia;
                prev_b = ib;
            }
            return;
        }
        case CommandKind::Polyline:
            polyline(b, list.points(cmd), cmd.closed);
            return;
        case CommandKind::Polygon: {
            auto pts = list.points(cmd);
            if (pts.size() < 3) return;
            int first = static_cast<int>(mesh.vertices.size());
            for (const PathPoint& p : pts)
                mesh.add(p.position, to_rgba8(p.color));
            // A fan from the first point, n - 2 triangles for n points. It matches the polygon
            // only if each other point can be seen from the first one, as in a convex shape.
            for (int k = 1; k + 1 < static_cast<int>(pts.size()); ++k)
                mesh.triangle(first, first + k, first + k + 1);
            return;
        }
    }
}

}  // namespace render

namespace render {

// Contours share one point array and each stores its start, length and sign. The start must be
// noted before the points are inserted, and pts must not point into `points` itself, because
// inserting may move that array. Fewer than three points enclose nothing and are dropped.
void Outline::add_contour(std::span<const Vec2> pts, float sign) {
    if (pts.size() < 3) return;
    contours.push_back(
        {static_cast<std::uint32_t>(points.size()), static_cast<std::uint32_t>(pts.size()), sign});
    points.insert(points.end(), pts.begin(), pts.end());
}

namespace {

// A slice of a disc as one contour: the centre, then the rim from a0 through `sweep`.
void sector(Outline& out, std::vector<Vec2>& scratch, Vec2 c, float r, float a0, float sweep) {
    // Counterpart of fan_arc(), with the centre as first point. For a full turn the rim ends where
    // it began, so the two spokes to the centre coincide and enclose nothing.
    if (r <= 0.01f) return;
    int n =
        std::max(1, static_cast<int>(std::ceil(circle_segments(r) * std::fabs(sweep) / kTwoPi)));
    scratch.clear();
    scratch.push_back(c);
    for (int k = 0; k <= n; ++k) {
        float a = a0 + sweep * static_cast<float>(k) / static_cast<float>(n);
        scratch.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    out.add_contour(scratch);
}

// The same pieces the triangles of polyline() cover: a quad per segment, a wedge on the outer
// side of each bend and a half disc at each open end.
void polyline_outline(Outline& out, std::span<const PathPoint> pts, bool closed,
                      std::vector<Vec2>& scratch, float grow) {
    thread_local std::vector<std::uint32_t> kept = reserved<std::uint32_t>(256);
    closed = distinct_points(pts, closed, kept);
    if (kept.empty()) return;
    if (kept.size() == 1) {
        const PathPoint& p = pts[kept[0]];
        sector(out, scratch, p.position, p.width * 0.5f + grow, 0, kTwoPi);
        return;
    }
    const std::size_t n = kept.size();
    const std::size_t segments = closed ? n : n - 1;
    auto at = [&](std::size_t i) -> const PathPoint& { return pts[kept[i % n]]; };
    auto dir = [&](std::size_t seg) { return norm(at(seg + 1).position - at(seg).position); };
    for (std::size_t s = 0; s < segments; ++s) {
        const PathPoint& p0 = at(s);
        const PathPoint& p1 = at(s + 1);
        Vec2 d = dir(s);
        Vec2 nrm{-d.y, d.x};
        // Growing the half widths moves only the long sides outwards; the ends of the quad stay on
        // the points, where sectors with the same growth take over.
        float h0 = p0.width * 0.5f + grow, h1 = p1.width * 0.5f + grow;
        const Vec2 quad[4] = {p0.position + nrm * h0, p1.position + nrm * h1,
                              p1.position - nrm * h1, p0.position - nrm * h0};
        out.add_contour(quad);
    }
    for_each_join(closed, n, segments, dir, at, [&](const PathPoint& p, float a0, float sweep) {
        sector(out, scratch, p.position, p.width * 0.5f + grow, a0, sweep);
    });
    if (!closed) {
        Vec2 d = dir(0);
        Vec2 nrm{-d.y, d.x};
        const PathPoint& s = at(0);
        sector(out, scratch, s.position, s.width * 0.5f + grow, std::atan2(nrm.y, nrm.x), kPi);
        d = dir(segments - 1);
        nrm = {-d.y, d.x};
        const PathPoint& e = at(n - 1);
        sector(out, scratch, e.position, e.width * 0.5f + grow, std::atan2(-nrm.y, -nrm.x), kPi);
    }
}

// Compares the rounded bytes rather than the floats, so colours that differ by less than can be
// shown still count as one. An empty list counts as one colour.
bool one_color(std::span<const PathPoint> pts) {
    for (const PathPoint& p : pts)
        if (!(to_rgba8(p.color) == to_rgba8(pts.front().color))) return false;
    return true;
}

// An upright rectangle of centre c and half size h, as the pixel-centre rule paints it.
Outline::Box box_of(Vec2 c, Vec2 h) {
    return {c.x - h.x, c.y - h.y, 2 * h.x, 2 * h.y};
}

}  // namespace

// True means that `out` describes the whole command, and an empty outline then means there is
// nothing to draw. False means the triangles from tessellate() have to be used instead.
bool outline(const DrawList& list, const Command& cmd, Outline& out) {
    thread_local std::vector<Vec2> a = reserved<Vec2>(512), bpts = reserved<Vec2>(512);
    out.clear();
    const Rot rot(cmd.rotation);
    const bool rotated = std::fabs(cmd.rotation) > 1e-4f;
    out.color = to_rgba8(cmd.color);
    // Edges that the triangles give a fringe move out by half of it: the fringe fades over a
    // pixel from full strength at the edge, so the shape keeps the weight it has with it.
    const float g = kGrow;
    // A ring: the outer contour filled, the inner one cut out.
    auto ring = [&] {
        out.add_contour(a, 1);
        out.add_contour(bpts, -1);
    };

    switch (cmd.kind) {
        case CommandKind::Clear:
        case CommandKind::Clip:
        case CommandKind::ClipReset:
        case CommandKind::Text:
            return true;
        case CommandKind::Ellipse: {
            Vec2 radii = cmd.size * 0.5f;
            if (radii.x <= 0 || radii.y <= 0) return true;
            int n = circle_segments(std::max(radii.x, radii.y));
            // The point count comes from the ungrown radii, as in tessellate(), so both forms have
            // the same corners.
            ellipse_points(a, cmd.center, radii + Vec2{g, g}, rot, 0, kTwoPi, n, false);
            out.add_contour(a);
            return true;
        }
        case CommandKind::EllipseOutline: {
            Vec2 radii = cmd.size * 0.5f;
            if (radii.x <= 0 || radii.y <= 0 || cmd.thickness <= 0) return true;
            Vec2 inner{radii.x - cmd.thickness, radii.y - cmd.thickness};
            int n = circle_segments(std::max(radii.x, radii.y));
            ellipse_points(a, cmd.center, radii + Vec2{g, g}, rot, 0, kTwoPi, n, false);
            if (inner.x <= 0.25f || inner.y <= 0.25f) {
                out.add_contour(a);
                return true;
            }
            inner = inner - Vec2{g, g};
            // Growing the band inwards can close a small hole: an inner radius of 0.4 drops to
            // -0.1, and the shape is then filled whole.
            if (inner.x <= 0 || inner.y <= 0) {
                out.add_contour(a);
                return true;
            }
            ellipse_points(bpts, cmd.center, inner, rot, 0, kTwoPi, n, false);
            ring();
            return true;
        }
        case CommandKind::Arc: {
            Vec2 radii = cmd.size * 0.5f;
            float sweep = std::clamp(cmd.sweep, -kTwoPi, kTwoPi);
            if (radii.x <= 0 || radii.y <= 0 || std::fabs(sweep) < 1e-4f) return true;
            int full = circle_segments(std::max(radii.x, radii.y));
            int n = std::max(2, static_cast<int>(std::ceil(full * std::fabs(sweep) / kTwoPi)));
            ellipse_points(a, cmd.center, radii + Vec2{g, g}, rot, cmd.start_angle, sweep, n, true);
            float ratio = std::clamp(cmd.inner_ratio, 0.0f, 0.999f);
            if (ratio <= 0.001f) {
                // With the centre as last point the contour closes along the two straight sides.
                // Neither side is moved out, in keeping with the missing fade there.
                a.push_back(cmd.center);
                out.add_contour(a);
                return true;
            }
            // Out along the rim, back along the inside: one band.
            Vec2 inner = radii * ratio - Vec2{g, g};
            // A thin inner radius can go negative after the growth and would mirror the inner arc
            // through the centre. Radius 20 at ratio 0.02 gives 0.4 - 0.5, which becomes 0, so the
            // arc collapses onto the centre.
            inner = {std::max(inner.x, 0.0f), std::max(inner.y, 0.0f)};
            ellipse_points(bpts, cmd.center, inner, rot, cmd.start_angle, sweep, n, true);
            a.insert(a.end(), bpts.rbegin(), bpts.rend());
            out.add_contour(a);
            return true;
        }
        case CommandKind::RoundedRect: {
            Vec2 half = cmd.size * 0.5f;
            if (half.x <= 0 || half.y <= 0) return true;
            float r = std::clamp(cmd.corner_radius, 0.0f, std::min(half.x, half.y));
            if (r < 0.5f && !rotated) {
                out.boxes.push_back(box_of(cmd.center, half));
                return true;
            }
            // Size and radius grow together so the corner centres stay put. A sharp turned
            // rectangle grows in size only and keeps its four points.
            rounded_points(a, half + Vec2{g, g}, r >= 0.5f ? r + g : r, corner_segments(r));
            place(a, cmd.center, rot);
            out.add_contour(a);
            return true;
        }
        case CommandKind::RoundedRectOutline: {
            Vec2 half = cmd.size * 0.5f;
            if (half.x <= 0 || half.y <= 0 || cmd.thickness <= 0) return true;
            float r = std::clamp(cmd.corner_radius, 0.0f, std::min(half.x, half.y));
            Vec2 inner_half{half.x - cmd.thickness, half.y - cmd.thickness};
            const bool solid = inner_half.x <= 0.25f || inner_half.y <= 0.25f;
            if (r < 0.5f && !rotated) {
                if (solid) {
                    out.boxes.push_back(box_of(cmd.center, half));
                    return true;
                }
                // The frame as four strips: top and bottom whole, the sides between them.
                const Vec2 c = cmd.center;
                const float t = cmd.thickness;
                // The strips meet without overlapping, so a translucent colour is laid down once
                // everywhere. Half size 10 by 6 with thickness 2 around the origin gives a top
                // from y -6 to -4, a bottom from 4 to 6, and sides from -4 to 4.
                out.boxes.push_back({c.x - half.x, c.y - half.y, 2 * half.x, t});
                out.boxes.push_back({c.x - half.x, c.y + inner_half.y, 2 * half.x, t});
                out.boxes.push_back({c.x - half.x, c.y - inner_half.y, t, 2 * inner_half.y});
                out.boxes.push_back({c.x + inner_half.x, c.y - inner_half.y, t, 2 * inner_half.y});
                return true;
            }
            const int k = corner_segments(std::max(r, 2.0f));
            rounded_points(a, half + Vec2{g, g}, r >= 0.5f ? r + g : r, k);
            place(a, cmd.center, rot);
            inner_half = inner_half - Vec2{g, g};
            // `solid` was judged before the growth, like the matching test for the triangles; the
            // other two checks catch holes that only the growth closes.
            if (solid || inner_half.x <= 0 || inner_half.y <= 0) {
                out.add_contour(a);
                return true;
            }
            // Subtracting the growth from the radius too keeps the inner corners on the outer
            // ones' centres.
            rounded_points(bpts, inner_half, std::max(r - cmd.thickness - g, 0.0f), k);
            place(bpts, cmd.center, rot);
            ring();
            return true;
        }
        case CommandKind::Gradient: {
            Vec2 half = cmd.size * 0.5f;
            if (half.x <= 0 || half.y <= 0) return true;
            auto stops = list.stops(cmd);
            const bool vertical = cmd.gradient_direction == GradientDirection::Vertical;
            // t along the direction, from the rectangle's own frame: local = rot^-1 (p - c).
            const float c = std::cos(cmd.rotation), s = std::sin(cmd.rotation);
            const float length = 2 * (vertical ? half.y : half.x);
            float pa, pb;
            if (vertical) {
                pa = -s;
                pb = c;
            } else {
                pa = c;
                pb = s;
            }
            // Stores t as a plane, t = p0 * x + p1 * y + p2, straight from target pixels. Upright
            // and vertical with centre y 50 and half height 20, length is 40 and the plane is 0,
            // 1/40, -0.75: y = 30 gives 0 and y = 70 gives 1.
            out.ramp_plane[0] = pa / length;
            out.ramp_plane[1] = pb / length;
            out.ramp_plane[2] =
                ((vertical ? half.y : half.x) - pa * cmd.center.x - pb * cmd.center.y) / length;
            // About one ramp entry per pixel of length, so a length of 40 gives 41. At least two
            // are needed because the sampling divides by n - 1.
            const int n = std::clamp(static_cast<int>(std::ceil(length)) + 1, 2, 1024);
            out.gradient = true;
            out.ramp.resize(static_cast<std::size_t>(n));
            auto byte = [](float v) {
                return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
            };
            for (int i = 0; i < n; ++i) {
                const Color k = multiply(
                    evaluate(stops, static_cast<float>(i) / static_cast<float>(n - 1)), cmd.color);
                out.ramp[static_cast<std::size_t>(i)] = {byte(k.r), byte(k.g), byte(k.b),
                                                         byte(k.a)};
            }
            float r = std::clamp(cmd.corner_radius, 0.0f, std::min(half.x, half.y));
            if (r < 0.5f && !rotated) {
                out.boxes.push_back(box_of(cmd.center, half));
                return true;
            }
            // Rounded ones get a fringe, upright or turned; turned sharp ones none.
            if (r >= 0.5f) {
                // Plane and ramp were derived from the ungrown size, so this must come after them
                // or the colours would stretch. In the added half pixel t runs slightly past 0 or
                // 1.
                half = half + Vec2{g, g};
                r += g;
            }
            // The 1 for sharp corners has no effect on the shape, since rounded_points() returns
            // its four points before using the count.
            rounded_points(a, half, r, r >= 0.5f ? corner_segments(r) : 1);
            place(a, cmd.center, rot);
            out.add_contour(a);
            return true;
        }
        case CommandKind::Polyline: {
            auto pts = list.points(cmd);
            if (pts.empty()) return true;
            // An outline carries one colour for all its contours, so lines that change colour
            // along the way go to the triangles.
            if (!one_color(pts)) return false;
            // Lines are coloured by their points, so this replaces the command's own colour set at
            // the top.
            out.color = to_rgba8(pts.front().color);
            polyline_outline(out, pts, cmd.closed, bpts, g);
            return true;
        }
        case CommandKind::Polygon:
            // Left to the triangles, edge-sharp as every painter draws them, so polygons
            // that tile (the ground's strips) meet without a seam.
            return false;
    }
    return true;
}

}  // namespace render
