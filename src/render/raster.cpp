#include "render/raster.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TB_WIDE_RUNS 1
#endif

namespace render {

ClipBox pixel_region(const PixelRect& region, int width, int height) {
    return {std::clamp(static_cast<int>(std::floor(region.x)), 0, width),
            std::clamp(static_cast<int>(std::floor(region.y)), 0, height),
            std::clamp(static_cast<int>(std::ceil(region.x + region.w)), 0, width),
            std::clamp(static_cast<int>(std::ceil(region.y + region.h)), 0, height)};
}

ClipBox clip_within(const PixelRect& rect, const ClipBox& base) {
    const int x0 = std::max(static_cast<int>(std::floor(rect.x)), base.x0);
    const int y0 = std::max(static_cast<int>(std::floor(rect.y)), base.y0);
    const int x1 = std::min(
        static_cast<int>(std::floor(rect.x)) + static_cast<int>(std::ceil(rect.w)), base.x1);
    const int y1 = std::min(
        static_cast<int>(std::floor(rect.y)) + static_cast<int>(std::ceil(rect.h)), base.y1);
    return {x0, y0, std::max(x0, x1), std::max(y0, y1)};
}

namespace {

// ceil for values well inside the int range, without a libm call per scanline.
inline int iceil(float v) {
    int i = static_cast<int>(v);
    return i + (v > static_cast<float>(i) ? 1 : 0);
}

// floor for values well inside the int range, the same way.
inline int ifloor(float v) {
    int i = static_cast<int>(v);
    return i - (v < static_cast<float>(i) ? 1 : 0);
}

// a * b / 255, rounded, for 0..255 values.
inline std::uint32_t mul255(std::uint32_t a, std::uint32_t b) {
    std::uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

struct Channels {
    int rs, gs, bs, as;
    bool argb;  // the usual layout, which blends two channels per multiply
    Channels(int r, int g, int b, int a)
        : rs(r), gs(g), bs(b), as(a), argb(r == 16 && g == 8 && b == 0 && (a == 24 || a < 0)) {}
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
    if (ch.argb) {  // as span_uniform blends its runs
        const std::uint32_t src =
            (a << 24) | (mul255(r, a) << 16) | (mul255(g, a) << 8) | mul255(b, a);
        const std::uint32_t d = px | (ch.as < 0 ? 0xFF000000u : 0);
        px = (((((d & 0x00FF00FFu) * inv) >> 8) & 0x00FF00FFu) |
              ((((d >> 8) & 0x00FF00FFu) * inv) & 0xFF00FF00u)) +
             src;
        return;
    }
    std::uint32_t dr = (px >> ch.rs) & 255, dg = (px >> ch.gs) & 255, db = (px >> ch.bs) & 255;
    std::uint32_t da = ch.as >= 0 ? (px >> ch.as) & 255 : 255;
    px = ch.pack(mul255(r, a) + mul255(dr, inv), mul255(g, a) + mul255(dg, inv),
                 mul255(b, a) + mul255(db, inv), a + mul255(da, inv));
}

#if defined(TB_WIDE_RUNS)
// Eight pixels at a time where the processor has AVX2 (asked once): the same sums as the
// four-pixel loop. Returns where it stopped.
__attribute__((target("avx2"))) int blend_run_avx2(std::uint32_t* row, int x, int x1,
                                                   std::uint32_t inv, std::uint32_t src,
                                                   std::uint32_t keep_alpha) {
    const __m256i vinv = _mm256_set1_epi16(static_cast<short>(inv));
    const __m256i vsrc = _mm256_set1_epi32(static_cast<int>(src));
    const __m256i vkeep = _mm256_set1_epi32(static_cast<int>(keep_alpha));
    const __m256i zero = _mm256_setzero_si256();
    for (; x + 8 <= x1; x += 8) {
        __m256i* p = reinterpret_cast<__m256i*>(row + x);
        const __m256i d = _mm256_or_si256(_mm256_loadu_si256(p), vkeep);
        const __m256i lo =
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), vinv), 8);
        const __m256i hi =
            _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), vinv), 8);
        _mm256_storeu_si256(p, _mm256_add_epi8(_mm256_packus_epi16(lo, hi), vsrc));
    }
    return x;
}

__attribute__((target("avx2"))) int fill_run_avx2(std::uint32_t* row, int x, int x1,
                                                  std::uint32_t v) {
    const __m256i vv = _mm256_set1_epi32(static_cast<int>(v));
    for (; x + 16 <= x1; x += 16) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), vv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x + 8), vv);
    }
    return x;
}

bool has_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

void span_uniform(std::uint32_t* row, int x0, int x1, const Channels& ch, Rgba8 c) {
    if (c.a == 0) return;
    if (c.a == 255) {
        const std::uint32_t v = ch.pack(c.r, c.g, c.b, 255);
#if defined(TB_WIDE_RUNS)
        if (x1 - x0 >= 16 && has_avx2()) x0 = fill_run_avx2(row, x0, x1, v);
#endif
        std::fill(row + x0, row + x1, v);
        return;
    }
    const std::uint32_t a = c.a, inv = 255 - a;
    if (ch.argb) {
        // The usual ARGB layout: two channels per multiply. Dividing the destination by 256
        // rather than 255 is off by at most one step, invisibly.
        const std::uint32_t src =
            (a << 24) | (mul255(c.r, a) << 16) | (mul255(c.g, a) << 8) | mul255(c.b, a);
        const std::uint32_t keep_alpha = ch.as < 0 ? 0xFF000000u : 0;
        int x = x0;
#if defined(TB_WIDE_RUNS)
        if (x1 - x >= 8 && has_avx2()) x = blend_run_avx2(row, x, x1, inv, src, keep_alpha);
#endif
#if defined(__SSE2__)
        // Four pixels at a time, each channel in 16 bits: the same sums as the loop below.
        const __m128i vinv = _mm_set1_epi16(static_cast<short>(inv));
        const __m128i vsrc = _mm_set1_epi32(static_cast<int>(src));
        const __m128i vkeep = _mm_set1_epi32(static_cast<int>(keep_alpha));
        const __m128i zero = _mm_setzero_si128();
        for (; x + 4 <= x1; x += 4) {
            __m128i* p = reinterpret_cast<__m128i*>(row + x);
            const __m128i d = _mm_or_si128(_mm_loadu_si128(p), vkeep);
            const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), vinv), 8);
            const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), vinv), 8);
            _mm_storeu_si128(p, _mm_add_epi8(_mm_packus_epi16(lo, hi), vsrc));
        }
#endif
        for (; x < x1; ++x) {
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
    const bool rgb_flat = v0.r == v1.r && v0.g == v1.g && v0.b == v1.b && v0.r == v2.r &&
                          v0.g == v2.g && v0.b == v2.b;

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
        // Each pixel's colour from the planes at its own centre, never summed along the row,
        // so a row cut short by a clip paints what the whole row would.
        auto q = [](float v) {
            return static_cast<std::uint32_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
        };
        float row_base[4];
        for (int k = 0; k < 4; ++k)
            row_base[k] = plane[k][0] + plane[k][2] * yc;
        if (rgb_flat) {
            // Only the alpha changes (a glow, a fading trail): one plane per pixel.
            for (int x = xs; x < xe; ++x) {
                const float fx = static_cast<float>(x) + 0.5f;
                blend(row[x], ch, v0.r, v0.g, v0.b, q(row_base[3] + plane[3][1] * fx));
            }
            continue;
        }
        for (int x = xs; x < xe; ++x) {
            const float fx = static_cast<float>(x) + 0.5f;
            blend(row[x], ch, q(row_base[0] + plane[0][1] * fx), q(row_base[1] + plane[1][1] * fx),
                  q(row_base[2] + plane[2][1] * fx), q(row_base[3] + plane[3][1] * fx));
        }
    }
}

// --- exact coverage

// What the edges leave in one pixel of a row: `cover` is the height they cross it by (signed by
// direction), `area` that height weighted by where in the pixel they cross. The pixel's coverage
// is the covers of every pixel to its left plus cover - area; pixels past it get the whole
// cover.
struct Cell {
    int x, row;
    float cover, area;
};

struct CoverageScratch {
    std::vector<Cell> cells, sorted;
    std::vector<int> row_start;
    int x_left = -1, x_right = 0;  // pieces left of the target are pushed onto x_left
    int row0 = 0, row1 = 0;        // rows being painted
};

CoverageScratch& coverage_scratch() {
    thread_local CoverageScratch s = [] {
        CoverageScratch c;
        c.cells.reserve(16384);
        c.sorted.reserve(16384);
        c.row_start.reserve(4097);
        return c;
    }();
    return s;
}

// One piece of an edge inside row `row`, from (xa, ya) to (xb, yb) (heights 0..1 within the
// row), split at each pixel boundary it crosses.
void row_piece(CoverageScratch& s, int row, float xa, float ya, float xb, float yb, float dir) {
    // Walked left to right either way (the sign follows), so a row's cells come out nearly in
    // order.
    if (xa > xb) {
        std::swap(xa, xb);
        std::swap(ya, yb);
        dir = -dir;
    }
    const int ca = ifloor(xa), cb = ifloor(xb);
    if (ca == cb) {
        const float dy = (yb - ya) * dir;
        s.cells.push_back({ca, row, dy, dy * ((xa + xb) * 0.5f - static_cast<float>(ca))});
        return;
    }
    const float dydx = (yb - ya) / (xb - xa);
    const float ylo = std::min(ya, yb), yhi = std::max(ya, yb);
    float x = xa, y = ya;
    for (int c = ca; c != cb; ++c) {
        const float bx = static_cast<float>(c + 1);
        const float by = std::clamp(ya + (bx - xa) * dydx, ylo, yhi);
        const float dy = (by - y) * dir;
        s.cells.push_back({c, row, dy, dy * ((x + bx) * 0.5f - static_cast<float>(c))});
        x = bx;
        y = by;
    }
    const float dy = (yb - y) * dir;
    s.cells.push_back({cb, row, dy, dy * ((x + xb) * 0.5f - static_cast<float>(cb))});
}

// An edge already inside x_left..x_right, cut into rows.
void edge_rows(CoverageScratch& s, float x0, float y0, float x1, float y1, float dir) {
    if (y0 == y1) return;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -dir;
    }
    // Clamped as floats first: a point far off the target must not overflow an int.
    const int r0 = ifloor(std::max(y0, static_cast<float>(s.row0)));
    const int r1 = iceil(std::min(y1, static_cast<float>(s.row1)));
    const float dxdy = (x1 - x0) / (y1 - y0);
    for (int r = r0; r < r1; ++r) {
        const float fr = static_cast<float>(r);
        const float ya = std::max(y0, fr), yb = std::min(y1, fr + 1);
        if (!(ya < yb)) continue;
        const float xa = std::clamp(x0 + (ya - y0) * dxdy, std::min(x0, x1), std::max(x0, x1));
        const float xb = std::clamp(x0 + (yb - y0) * dxdy, std::min(x0, x1), std::max(x0, x1));
        row_piece(s, r, xa, ya - fr, xb, yb - fr, dir);
    }
}

// An edge anywhere: what lies right of the target touches no pixel of it and is dropped; what
// lies left of it only counts by its height, so it runs down the target's left side instead.
// Both depend on the target, never on the clip.
void edge(CoverageScratch& s, Vec2 a, Vec2 b, float dir) {
    // Points ten million pixels away are as good as further, and keep the sums below finite.
    auto near = [](Vec2 p) {
        return Vec2{std::clamp(p.x, -1e7f, 1e7f), std::clamp(p.y, -1e7f, 1e7f)};
    };
    a = near(a);
    b = near(b);
    const float L = static_cast<float>(s.x_left), R = static_cast<float>(s.x_right);
    if (a.x > b.x) std::swap(a, b), dir = -dir;  // a left of b
    if (a.x >= R) return;
    if (b.x > R) {
        b = {R, a.y + (b.y - a.y) * (R - a.x) / (b.x - a.x)};
    }
    if (b.x <= L) {
        edge_rows(s, L, a.y, L, b.y, dir);
        return;
    }
    if (a.x < L) {
        const Vec2 m{L, a.y + (b.y - a.y) * (L - a.x) / (b.x - a.x)};
        edge_rows(s, L, a.y, L, m.y, dir);
        a = m;
    }
    edge_rows(s, a.x, a.y, b.x, b.y, dir);
}

// The colour of a pixel of the outline: the flat colour or the gradient's.
struct Paint {
    const Outline& o;
    int last = 0;
    explicit Paint(const Outline& outline)
        : o(outline), last(static_cast<int>(outline.ramp.size()) - 1) {}
    bool flat() const { return !o.gradient || o.ramp.empty(); }
    // Constant along a row (an upright vertical gradient).
    bool flat_rows() const { return flat() || o.ramp_plane[0] == 0; }
    Rgba8 at(float x, float y) const {
        if (flat()) return o.color;
        float t = o.ramp_plane[0] * x + o.ramp_plane[1] * y + o.ramp_plane[2];
        t = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(last) + 0.5f;
        return o.ramp[static_cast<std::size_t>(static_cast<int>(t))];
    }
};

inline std::uint32_t coverage_alpha(float v, std::uint32_t a) {
    v = std::fabs(v);
    if (v >= 1) return a;
    return static_cast<std::uint32_t>(v * static_cast<float>(a) + 0.5f);
}

// Pixels xs..xe of row y at coverage v.
void paint_run(std::uint32_t* row, int y, int xs, int xe, float v, const Paint& paint,
               const Channels& ch) {
    if (xs >= xe) return;
    const float yc = static_cast<float>(y) + 0.5f;
    if (paint.flat_rows()) {
        Rgba8 c = paint.at(static_cast<float>(xs) + 0.5f, yc);
        c.a = static_cast<std::uint8_t>(coverage_alpha(v, c.a));
        // One pixel or many, the same sums: a run cut short by a clip paints what it would.
        span_uniform(row, xs, xe, ch, c);
        return;
    }
    for (int x = xs; x < xe; ++x) {
        const Rgba8 c = paint.at(static_cast<float>(x) + 0.5f, yc);
        blend(row[x], ch, c.r, c.g, c.b, coverage_alpha(v, c.a));
    }
}

// One edge pixel of a flat colour on the usual ARGB layout, by the sums span_uniform uses for
// it (a pixel must come out the same painted alone or in a run).
struct FlatPixel {
    bool ok = false;
    Rgba8 c;
    std::uint32_t keep_alpha = 0, opaque = 0;
    FlatPixel(const Paint& paint, const Channels& ch) {
        ok = paint.flat() && ch.argb;
        c = paint.o.color;
        keep_alpha = ch.as < 0 ? 0xFF000000u : 0;
        opaque = ch.pack(c.r, c.g, c.b, 255);
    }
    void operator()(std::uint32_t& px, float v) const {
        const std::uint32_t a = coverage_alpha(v, c.a);
        if (a == 0) return;
        if (a == 255) {
            px = opaque;
            return;
        }
        const std::uint32_t inv = 255 - a;
        const std::uint32_t src =
            (a << 24) | (mul255(c.r, a) << 16) | (mul255(c.g, a) << 8) | mul255(c.b, a);
        const std::uint32_t d = px | keep_alpha;
        const std::uint32_t rb = (((d & 0x00FF00FFu) * inv) >> 8) & 0x00FF00FFu;
        const std::uint32_t ag = (((d >> 8) & 0x00FF00FFu) * inv) & 0xFF00FF00u;
        px = (rb | ag) + src;
    }
};

// A stable sort by x of one row's cells (a few dozen at most; in the order the edges made
// them, so the sums below do not depend on what else was painted).
void sort_row(Cell* c, int n) {
    for (int i = 1; i < n; ++i) {
        const Cell v = c[i];
        int j = i;
        while (j > 0 && c[j - 1].x > v.x) {
            c[j] = c[j - 1];
            --j;
        }
        c[j] = v;
    }
}

void fill_boxes(const Outline& o, const PixelTarget& t, const ClipBox& box, const Channels& ch) {
    const Paint paint(o);
    for (const Outline::Box& b : o.boxes) {
        if (!(b.w > 0 && b.h > 0)) continue;
        const int x0 = std::max(box.x0, iceil(std::clamp(b.x, -1e6f, 1e6f) - 0.5f));
        const int x1 = std::min(box.x1, iceil(std::clamp(b.x + b.w, -1e6f, 1e6f) - 0.5f));
        const int y0 = std::max(box.y0, iceil(std::clamp(b.y, -1e6f, 1e6f) - 0.5f));
        const int y1 = std::min(box.y1, iceil(std::clamp(b.y + b.h, -1e6f, 1e6f) - 0.5f));
        for (int y = y0; y < y1 && x0 < x1; ++y)
            paint_run(t.pixels + static_cast<std::ptrdiff_t>(y) * t.pitch, y, x0, x1, 1, paint, ch);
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

void fill_outline(const Outline& o, const PixelTarget& target, const ClipBox& clip) {
    if (!target.pixels || o.empty()) return;
    const ClipBox box = clamp_clip(target, clip);
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return;
    const Channels ch{target.r_shift, target.g_shift, target.b_shift, target.a_shift};
    if (!o.boxes.empty()) fill_boxes(o, target, box, ch);
    if (o.contours.empty()) return;

    // The rows the outline touches, inside the clip.
    float ymin = 1e30f, ymax = -1e30f;
    for (Vec2 p : o.points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        ymin = std::min(ymin, p.y);
        ymax = std::max(ymax, p.y);
    }
    CoverageScratch& s = coverage_scratch();
    s.row0 = std::max(box.y0, static_cast<int>(std::floor(std::max(ymin, -1e6f))));
    s.row1 = std::min(box.y1, iceil(std::min(ymax, 1e6f)));
    if (s.row0 >= s.row1) return;
    s.x_left = -1;
    s.x_right = target.width;
    s.cells.clear();
    for (const Outline::Contour& c : o.contours) {
        const Vec2* p = o.points.data() + c.first;
        const std::uint32_t n = c.count;
        // Twice the signed area picks the direction that counts +1 inside.
        float twice = 0;
        for (std::uint32_t i = 0, j = n - 1; i < n; j = i++)
            twice += (p[j].x - p[i].x) * (p[j].y + p[i].y);
        if (std::fabs(twice) < 1e-9f) continue;
        const float dir = twice > 0 ? c.sign : -c.sign;
        for (std::uint32_t i = 0, j = n - 1; i < n; j = i++)
            edge(s, p[j], p[i], dir);
    }
    if (s.cells.empty()) return;

    // Cells by row (a counting sort keeps each row's cells in the order they were made).
    const int rows = s.row1 - s.row0;
    s.row_start.assign(static_cast<std::size_t>(rows) + 1, 0);
    for (const Cell& c : s.cells)
        ++s.row_start[static_cast<std::size_t>(c.row - s.row0) + 1];
    for (int r = 0; r < rows; ++r)
        s.row_start[static_cast<std::size_t>(r) + 1] += s.row_start[static_cast<std::size_t>(r)];
    s.sorted.resize(s.cells.size());
    {
        thread_local std::vector<int> fill_at;
        fill_at.assign(s.row_start.begin(), s.row_start.end() - 1);
        for (const Cell& c : s.cells)
            s.sorted[static_cast<std::size_t>(
                fill_at[static_cast<std::size_t>(c.row - s.row0)]++)] = c;
    }

    const Paint paint(o);
    const FlatPixel flat_pixel(paint, ch);
    for (int r = 0; r < rows; ++r) {
        Cell* c = s.sorted.data() + s.row_start[static_cast<std::size_t>(r)];
        const int n =
            s.row_start[static_cast<std::size_t>(r) + 1] - s.row_start[static_cast<std::size_t>(r)];
        if (n == 0) continue;
        sort_row(c, n);
        const int y = s.row0 + r;
        std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
        float acc = 0;
        int from = c[0].x;  // first pixel not painted yet
        for (int i = 0; i < n;) {
            const int x = c[i].x;
            float cover = 0, area = 0;
            for (; i < n && c[i].x == x; ++i) {
                cover += c[i].cover;
                area += c[i].area;
            }
            if (x >= box.x1) break;
            // The run between the last cell and this one: whole pixels at one coverage.
            if (from < x && std::fabs(acc) > 0.5f / 255.0f)
                paint_run(row, y, std::max(from, box.x0), std::min(x, box.x1), acc, paint, ch);
            const float v = acc + cover - area;
            if (x >= box.x0 && std::fabs(v) > 0.5f / 255.0f) {
                if (flat_pixel.ok)
                    flat_pixel(row[x], v);
                else
                    paint_run(row, y, x, x + 1, v, paint, ch);
            }
            acc += cover;
            from = x + 1;
        }
        // Past the last cell: what the edges dropped right of the target leave.
        if (std::fabs(acc) > 0.5f / 255.0f)
            paint_run(row, y, std::max(from, box.x0), box.x1, acc, paint, ch);
    }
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
