#include "render/raster.hpp"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

// ceil for values well inside the int range, without a libm call per scanline.
inline int iceil(float v) {
    int i = static_cast<int>(v);
    return i + (v > static_cast<float>(i) ? 1 : 0);
}

// a * b / 255, rounded, for 0..255 values.
inline std::uint32_t mul255(std::uint32_t a, std::uint32_t b) {
    std::uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

struct Channels {
    int rs, gs, bs, as;
    std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) const {
        std::uint32_t v = (r << rs) | (g << gs) | (b << bs);
        if (as >= 0) v |= a << as;
        return v;
    }
};

// Source-over of (r, g, b) with coverage a onto one pixel.
inline void blend(std::uint32_t& px, const Channels& ch, std::uint32_t r, std::uint32_t g,
                  std::uint32_t b, std::uint32_t a) {
    if (a >= 255) {
        px = ch.pack(r, g, b, 255);
        return;
    }
    if (a == 0) return;
    std::uint32_t inv = 255 - a;
    std::uint32_t dr = (px >> ch.rs) & 255, dg = (px >> ch.gs) & 255, db = (px >> ch.bs) & 255;
    std::uint32_t da = ch.as >= 0 ? (px >> ch.as) & 255 : 255;
    px = ch.pack(mul255(r, a) + mul255(dr, inv), mul255(g, a) + mul255(dg, inv),
                 mul255(b, a) + mul255(db, inv), a + mul255(da, inv));
}

void span_uniform(std::uint32_t* row, int x0, int x1, const Channels& ch, Rgba8 c) {
    if (c.a == 0) return;
    if (c.a == 255) {
        std::fill(row + x0, row + x1, ch.pack(c.r, c.g, c.b, 255));
        return;
    }
    const std::uint32_t a = c.a, inv = 255 - a;
    if (ch.rs == 16 && ch.gs == 8 && ch.bs == 0 && (ch.as == 24 || ch.as < 0)) {
        // The usual ARGB layout: two channels per multiply. Dividing the destination by 256
        // rather than 255 is off by at most one step, invisibly.
        const std::uint32_t src =
            (a << 24) | (mul255(c.r, a) << 16) | (mul255(c.g, a) << 8) | mul255(c.b, a);
        const std::uint32_t keep_alpha = ch.as < 0 ? 0xFF000000u : 0;
        for (int x = x0; x < x1; ++x) {
            std::uint32_t d = row[x] | keep_alpha;
            std::uint32_t rb = (((d & 0x00FF00FFu) * inv) >> 8) & 0x00FF00FFu;
            std::uint32_t ag = (((d >> 8) & 0x00FF00FFu) * inv) & 0xFF00FF00u;
            row[x] = (rb | ag) + src;
        }
        return;
    }
    // Premultiplied source, one multiply per channel per pixel.
    const std::uint32_t pr = mul255(c.r, a), pg = mul255(c.g, a), pb = mul255(c.b, a);
    for (int x = x0; x < x1; ++x) {
        std::uint32_t& px = row[x];
        std::uint32_t dr = (px >> ch.rs) & 255, dg = (px >> ch.gs) & 255, db = (px >> ch.bs) & 255;
        std::uint32_t da = ch.as >= 0 ? (px >> ch.as) & 255 : 255;
        px = ch.pack(pr + mul255(dr, inv), pg + mul255(dg, inv), pb + mul255(db, inv),
                     a + mul255(da, inv));
    }
}

struct Edge {
    float a, b, c;  // inside where a * x + b * y + c >= 0
    float inv_a;
};

void triangle(const Vertex& v0, const Vertex& v1, const Vertex& v2, const PixelTarget& t,
              const ClipBox& clip, const Channels& ch) {
    float area = (v1.x - v0.x) * (v2.y - v0.y) - (v1.y - v0.y) * (v2.x - v0.x);
    if (std::fabs(area) < 1e-6f || !std::isfinite(area)) return;
    const Vertex* p[3] = {&v0, &v1, &v2};
    float ymin = std::min({v0.y, v1.y, v2.y}), ymax = std::max({v0.y, v1.y, v2.y});
    float xmin = std::min({v0.x, v1.x, v2.x}), xmax = std::max({v0.x, v1.x, v2.x});
    // Far off-target triangles are dropped before any int conversion can overflow.
    if (xmax < -1e6f || ymax < -1e6f || xmin > 1e6f || ymin > 1e6f) return;
    int y0 = std::max(clip.y0, iceil(std::max(ymin, -1e6f) - 0.5f));
    int y1 = std::min(clip.y1, iceil(std::min(ymax, 1e6f) - 0.5f));
    int cx0 = std::max(clip.x0, iceil(std::max(xmin, -1e6f) - 0.5f));
    int cx1 = std::min(clip.x1, iceil(std::min(xmax, 1e6f) - 0.5f));
    if (y0 >= y1 || cx0 >= cx1) return;

    Edge e[3];
    for (int i = 0; i < 3; ++i) {
        const Vertex& a = *p[i];
        const Vertex& b = *p[(i + 1) % 3];
        float s = area > 0 ? 1.0f : -1.0f;  // interior on the positive side
        e[i].a = -(b.y - a.y) * s;
        e[i].b = (b.x - a.x) * s;
        e[i].c = -(e[i].a * a.x + e[i].b * a.y);
        e[i].inv_a = e[i].a != 0 ? 1.0f / e[i].a : 0;
    }

    // Colour planes: value = base + dx * x + dy * y.
    const bool uniform = v0.r == v1.r && v0.g == v1.g && v0.b == v1.b && v0.a == v1.a &&
                         v0.r == v2.r && v0.g == v2.g && v0.b == v2.b && v0.a == v2.a;
    float plane[4][3] = {};
    if (!uniform) {
        const Vertex& A = *p[0];
        const Vertex& B = *p[1];
        const Vertex& C = *p[2];
        float inv = 1.0f / ((B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x));
        const float va[4] = {float(A.r), float(A.g), float(A.b), float(A.a)};
        const float vb[4] = {float(B.r), float(B.g), float(B.b), float(B.a)};
        const float vc[4] = {float(C.r), float(C.g), float(C.b), float(C.a)};
        for (int k = 0; k < 4; ++k) {
            float d1 = vb[k] - va[k], d2 = vc[k] - va[k];
            float dx = (d1 * (C.y - A.y) - d2 * (B.y - A.y)) * inv;
            float dy = (d2 * (B.x - A.x) - d1 * (C.x - A.x)) * inv;
            plane[k][0] = va[k] - dx * A.x - dy * A.y;
            plane[k][1] = dx;
            plane[k][2] = dy;
        }
    }
    const Rgba8 flat{v0.r, v0.g, v0.b, v0.a};

    // Edges sorted once into those that bound a row on the left, on the right, and the level
    // ones, so the row loop below runs without asking each edge which it is.
    const Edge* left[3];
    const Edge* right[3];
    const Edge* level[3];
    int nl = 0, nr = 0, nh = 0;
    for (const Edge& E : e) {
        if (E.a == 0)
            level[nh++] = &E;
        else if (E.a > 0)
            left[nl++] = &E;
        else
            right[nr++] = &E;
    }

    for (int y = y0; y < y1; ++y) {
        float yc = static_cast<float>(y) + 0.5f;
        // Covered: lo <= centre < hi. Left and top edges own the centres on them (closed),
        // right and bottom edges do not, so neighbours sharing an edge never overlap.
        float lo = -1e30f, hi = 1e30f;
        bool empty = false;
        for (int i = 0; i < nh; ++i) {
            float rest = level[i]->b * yc + level[i]->c;
            if (rest < 0 || (rest == 0 && level[i]->b < 0)) empty = true;
        }
        for (int i = 0; i < nl; ++i)
            lo = std::max(lo, -(left[i]->b * yc + left[i]->c) * left[i]->inv_a);
        for (int i = 0; i < nr; ++i)
            hi = std::min(hi, -(right[i]->b * yc + right[i]->c) * right[i]->inv_a);
        if (empty || !(lo < hi)) continue;
        int xs = std::max(cx0, iceil(std::max(lo, -1e6f) - 0.5f));
        int xe = std::min(cx1, iceil(std::min(hi, 1e6f) - 0.5f));
        if (xs >= xe) continue;
        std::uint32_t* row = t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch;
        if (uniform) {
            span_uniform(row, xs, xe, ch, flat);
            continue;
        }
        float fx = static_cast<float>(xs) + 0.5f;
        float c[4], d[4];
        for (int k = 0; k < 4; ++k) {
            c[k] = plane[k][0] + plane[k][1] * fx + plane[k][2] * yc;
            d[k] = plane[k][1];
        }
        for (int x = xs; x < xe; ++x) {
            auto q = [](float v) {
                return static_cast<std::uint32_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
            };
            blend(row[x], ch, q(c[0]), q(c[1]), q(c[2]), q(c[3]));
            for (int k = 0; k < 4; ++k)
                c[k] += d[k];
        }
    }
}

ClipBox clamp_clip(const PixelTarget& t, const ClipBox& clip) {
    return {std::max(clip.x0, 0), std::max(clip.y0, 0), std::min(clip.x1, t.width),
            std::min(clip.y1, t.height)};
}

}  // namespace

void rasterize(const Mesh& mesh, const PixelTarget& target, const ClipBox& clip) {
    if (!target.pixels) return;
    const ClipBox box = clamp_clip(target, clip);
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
    const Channels ch{target.r_shift, target.g_shift, target.b_shift, target.a_shift};
    const auto& v = mesh.vertices;
    const auto& idx = mesh.indices;
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3)
        triangle(v[static_cast<std::size_t>(idx[i])], v[static_cast<std::size_t>(idx[i + 1])],
                 v[static_cast<std::size_t>(idx[i + 2])], target, box, ch);
}

void fill_rect(const PixelTarget& target, const ClipBox& clip, float x, float y, float w, float h,
               Rgba8 color) {
    if (!target.pixels || w <= 0 || h <= 0) return;
    const ClipBox box = clamp_clip(target, clip);
    int x0 = std::max(box.x0, static_cast<int>(std::ceil(x - 0.5f)));
    int x1 = std::min(box.x1, static_cast<int>(std::ceil(x + w - 0.5f)));
    int y0 = std::max(box.y0, static_cast<int>(std::ceil(y - 0.5f)));
    int y1 = std::min(box.y1, static_cast<int>(std::ceil(y + h - 0.5f)));
    const Channels ch{target.r_shift, target.g_shift, target.b_shift, target.a_shift};
    for (int yy = y0; yy < y1; ++yy)
        if (x0 < x1)
            span_uniform(target.pixels + static_cast<std::ptrdiff_t>(yy) * target.pitch, x0, x1, ch,
                         color);
}

}  // namespace render
