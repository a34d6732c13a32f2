#include "render/text_raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/log.hpp"

// stb_truetype's own code is not ours to keep warning-free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace render {

namespace {

constexpr const char* kDejaVuDir = "/usr/share/fonts/truetype/dejavu";
constexpr const char* kRegularName = "DejaVuSans.ttf";
constexpr const char* kBoldName = "DejaVuSans-Bold.ttf";
constexpr std::size_t kMostFontBytes = 64u << 20;

bool is_directory(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool is_file(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// Text is set at whole pixel sizes (so software targets can copy it unscaled), and large sizes
// in steps of 5% with the quad scaled to the exact size, so big texts that grow and shrink in
// an animation do not fill the cache.
// Sizes from here on are set in steps.
constexpr float kSteppedFrom = 96;
// A text this big that changes size keeps its last image while it moves (see layout()).
constexpr float kMovingFrom = 40;

int quantized_size(float px) {
    if (px < kSteppedFrom) return std::max(4, static_cast<int>(std::lround(px)));
    constexpr double kStep = 1.05;
    double q = std::round(std::log(std::max(px, 4.0f)) / std::log(kStep));
    return std::max(4, static_cast<int>(std::lround(std::pow(kStep, q))));
}

int horizontal_align(TextAlign a) {
    switch (a) {
        case TextAlign::TopLeft:
        case TextAlign::Left:
        case TextAlign::BottomLeft:
            return 0;
        case TextAlign::TopRight:
        case TextAlign::Right:
        case TextAlign::BottomRight:
            return 2;
        default:
            return 1;
    }
}

int vertical_align(TextAlign a) {
    switch (a) {
        case TextAlign::TopLeft:
        case TextAlign::Top:
        case TextAlign::TopRight:
            return 0;
        case TextAlign::BottomLeft:
        case TextAlign::Bottom:
        case TextAlign::BottomRight:
            return 2;
        default:
            return 1;
    }
}

// UTF-8 to code points; a malformed or truncated sequence reads as one U+FFFD.
void decode_utf8(std::string_view s, std::vector<int>& out) {
    out.clear();
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        int cp = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            ok = (c >> 6) == 2;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not characters.
        static constexpr int kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kLeast[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        out.push_back(ok ? cp : 0xFFFD);
        i += ok ? static_cast<std::size_t>(len) : 1;
    }
}

bool read_file(const std::string& path, std::vector<std::uint8_t>& out, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot open it";
        return false;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size <= 0 || static_cast<std::size_t>(size) > kMostFontBytes) {
        why = size <= 0 ? "it is empty" : "it is too large for a font";
        return false;
    }
    in.seekg(0);
    out.resize(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char*>(out.data()), size)) {
        why = "cannot read it";
        return false;
    }
    return true;
}

std::uint8_t channel(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}

}  // namespace

FontSource FontSource::in_directory(const std::string& dir) {
    FontSource f;
    f.regular = (std::filesystem::path(dir) / kRegularName).string();
    f.bold = (std::filesystem::path(dir) / kBoldName).string();
    return f;
}

FontSource FontSource::from_memory(std::vector<std::uint8_t> regular,
                                   std::vector<std::uint8_t> bold) {
    FontSource f;
    f.regular_bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(regular));
    if (!bold.empty())
        f.bold_bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bold));
    return f;
}

FontSource find_fonts() {
    if (const char* env = std::getenv("TRACEBLADE_FONT"); env && *env) {
        if (is_directory(env)) return FontSource::in_directory(env);
        FontSource f;
        f.regular = env;  // a file that does not load is reported when text is first drawn
        return f;
    }
    return FontSource::in_directory(kDejaVuDir);
}

// ---------------------------------------------------------------- faces

struct TextRaster::Face {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, line_gap = 0;  // font units

    // Null with the reason in `why` when the bytes hold no usable face.
    static std::unique_ptr<Face> load(std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                                      std::string& why) {
        auto f = std::make_unique<Face>();
        f->bytes = std::move(bytes);
        const unsigned char* data = f->bytes->data();
        // The table directory must be in the bytes before stb_truetype reads it.
        if (f->bytes->size() < 12) {
            why = "it is not a TrueType or OpenType font";
            return nullptr;
        }
        const int offset = stbtt_GetFontOffsetForIndex(data, 0);
        if (offset < 0 || !stbtt_InitFont(&f->info, data, offset) ||
            stbtt_FindGlyphIndex(&f->info, 'A') == 0) {
            why = "it is not a TrueType or OpenType font with Latin letters";
            return nullptr;
        }
        stbtt_GetFontVMetrics(&f->info, &f->ascent, &f->descent, &f->line_gap);
        if (f->ascent - f->descent <= 0) {
            why = "its line height is zero";
            return nullptr;
        }
        return f;
    }
};

// ---------------------------------------------------------------- the cache

struct TextRaster::Entry {
    Key key;
    std::string text;
    TextImage glyphs;
    int box_w = 0, box_h = 0;  // the lines' box, before ink that reaches past it
    int ink_x = 0, ink_y = 0;  // the image's top-left in the box (zero or less)
    TextImage rim;
    int rim_radius = 0;
    std::uint64_t frame = 0;  // the frame it was last laid out in
};

TextRaster::TextRaster(FontSource fonts) : source_(std::move(fonts)) {}

TextRaster::~TextRaster() {
    clear();
}

void TextRaster::set_fonts(FontSource fonts) {
    clear();
    regular_.reset();
    bold_.reset();
    source_ = std::move(fonts);
    loaded_ = false;
    reported_ = false;
}

void TextRaster::set_capacity(std::size_t entries, std::size_t bytes) {
    capacity_ = std::max<std::size_t>(entries, 1);
    byte_capacity_ = bytes;
    evict();
}

void TextRaster::report(const std::string& what) {
    if (reported_) return;
    reported_ = true;
    engine::log_error(what);
}

bool TextRaster::ready() {
    if (loaded_) return regular_ != nullptr;
    loaded_ = true;
    // Only a font the setting names may fall back to the system's: one given in code is meant.
    const bool looked_up = source_.regular.empty() && !source_.regular_bytes;
    if (looked_up) source_ = find_fonts();
    if (!source_.regular_bytes && is_directory(source_.regular)) {
        const FontSource dir = FontSource::in_directory(source_.regular);
        source_.regular = dir.regular;
        if (source_.bold.empty()) source_.bold = dir.bold;
    }
    auto load = [&](const std::string& path, std::shared_ptr<const std::vector<std::uint8_t>> bytes,
                    std::string& why) -> std::unique_ptr<Face> {
        if (!bytes) {
            auto data = std::make_shared<std::vector<std::uint8_t>>();
            if (!read_file(path, *data, why)) return nullptr;
            bytes = std::move(data);
        }
        return Face::load(std::move(bytes), why);
    };
    std::string why;
    regular_ = load(source_.regular, source_.regular_bytes, why);
    if (!regular_) {
        const std::string name =
            source_.regular_bytes ? "the font given in memory" : "font " + source_.regular;
        const FontSource system = FontSource::in_directory(kDejaVuDir);
        if (looked_up && source_.regular != system.regular) {
            std::string ignored;
            regular_ = load(system.regular, nullptr, ignored);
            if (regular_) {
                report("TRACEBLADE_FONT: cannot load " + name + " (" + why +
                       "); DejaVu Sans is used instead");
                source_ = system;
            }
        }
        if (!regular_) {
            report("cannot load " + name + " (" + why +
                   "; install fonts-dejavu-core or set TRACEBLADE_FONT to a .ttf file); text is "
                   "not drawn");
            return false;
        }
    }
    if (source_.bold_bytes || is_file(source_.bold)) {
        bold_ = load(source_.bold, source_.bold_bytes, why);
        if (!bold_)
            report("cannot load bold font " + source_.bold + " (" + why +
                   "); bold text is drawn with the regular font emboldened");
    }
    return true;
}

void TextRaster::release(Entry& e) {
    if (!release_) return;
    release_(e.glyphs);
    if (e.rim_radius > 0) release_(e.rim);
}

void TextRaster::begin_frame() {
    ++frame_;
    for (Entry& e : retired_) {
        stats_.bytes -= e.glyphs.coverage.size() + e.rim.coverage.size();
        release(e);
    }
    retired_.clear();
    for (TextImage& rim : frame_rims_) {
        stats_.bytes -= rim.coverage.size();
        if (release_) release_(rim);
    }
    frame_rims_.clear();
    evict();
}

void TextRaster::clear() {
    for (Entry& e : lru_)
        release(e);
    for (Entry& e : retired_)
        release(e);
    if (release_)
        for (TextImage& rim : frame_rims_)
            release_(rim);
    retired_.clear();
    frame_rims_.clear();
    lru_.clear();
    index_.clear();
    motion_.clear();
    stats_.cached = 0;
    stats_.bytes = 0;
}

void TextRaster::evict() {
    // The entry just drawn (the front) always stays.
    while (lru_.size() > 1 && (lru_.size() > capacity_ || stats_.bytes > byte_capacity_)) {
        Entry& last = lru_.back();
        // The least recently drawn is in this frame's picture: so is every other.
        if (frame_ != 0 && last.frame == frame_) break;
        stats_.bytes -= last.glyphs.coverage.size() + last.rim.coverage.size();
        release(last);
        index_.erase(last.key.hash);
        lru_.pop_back();
    }
    stats_.cached = lru_.size();
}

// ---------------------------------------------------------------- setting text

TextRaster::Entry* TextRaster::find_or_make(std::string_view s, const Key& key) {
    if (auto it = index_.find(key.hash); it != index_.end()) {
        Entry& e = *it->second;
        if (e.key.px == key.px && e.key.bold == key.bold && e.key.wrap == key.wrap &&
            e.key.halign == key.halign && e.text == s) {
            lru_.splice(lru_.begin(), lru_, it->second);
            return &lru_.front();
        }
        // Another text with the same hash: the newer one takes its place (the older one stays
        // intact until the next frame when this frame already drew it).
        if (frame_ != 0 && e.frame == frame_) {
            retired_.splice(retired_.end(), lru_, it->second);
        } else {
            stats_.bytes -= e.glyphs.coverage.size() + e.rim.coverage.size();
            release(e);
            lru_.erase(it->second);
        }
        index_.erase(it);
    }

    const Face& face = key.bold && bold_ ? *bold_ : *regular_;
    const stbtt_fontinfo* info = &face.info;
    const float scale = stbtt_ScaleForMappingEmToPixels(info, static_cast<float>(key.px));
    // Without a bold face, bold glyphs are thickened sideways and advance that much further.
    const int embolden =
        key.bold && !bold_ ? std::max(1, static_cast<int>(std::lround(key.px * 0.04f))) : 0;

    std::vector<int> cps;
    decode_utf8(s, cps);
    const std::size_t n = cps.size();
    std::vector<int> glyph(n);
    std::vector<float> advance(n), kern(n, 0.0f);  // kern[i]: between glyph i-1 and i
    for (std::size_t i = 0; i < n; ++i) {
        glyph[i] = stbtt_FindGlyphIndex(info, cps[i]);
        int adv = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(info, glyph[i], &adv, &lsb);
        advance[i] = static_cast<float>(adv) * scale + static_cast<float>(embolden);
        if (i > 0 && cps[i - 1] != '\n')
            kern[i] =
                static_cast<float>(stbtt_GetGlyphKernAdvance(info, glyph[i - 1], glyph[i])) * scale;
    }
    auto width_of = [&](std::size_t a, std::size_t b) {
        float w = 0;
        for (std::size_t i = a; i < b; ++i)
            w += advance[i] + (i > a ? kern[i] : 0.0f);
        return w;
    };

    // Lines: broken at newlines, and at the last space that keeps a line inside the wrap width
    // (a word longer than the width is broken where it overflows). Spaces at a break go.
    struct Line {
        std::size_t a, b;
        float width;
    };
    std::vector<Line> lines;
    const float wrap = static_cast<float>(key.wrap);
    std::size_t para = 0;
    while (para <= n) {
        std::size_t end = para;
        while (end < n && cps[end] != '\n')
            ++end;
        std::size_t a = para;
        do {
            std::size_t b = end;
            if (key.wrap > 0 && width_of(a, end) > wrap) {
                float x = 0;
                std::size_t i = a, space = a;
                for (; i < end; ++i) {
                    if (cps[i] == ' ') space = i;
                    x += advance[i] + (i > a ? kern[i] : 0.0f);
                    if (x > wrap && i > a) break;
                }
                b = space > a ? space : std::max(i, a + 1);
            }
            std::size_t trimmed = b;
            while (trimmed > a && cps[trimmed - 1] == ' ')
                --trimmed;
            lines.push_back({a, trimmed, width_of(a, trimmed)});
            a = b;
            while (a < end && cps[a] == ' ' && b < end)
                ++a;
        } while (a < end);
        para = end + 1;
    }

    const float ascent = static_cast<float>(face.ascent) * scale;
    const int line_h =
        static_cast<int>(std::ceil(static_cast<float>(face.ascent - face.descent) * scale - 0.01f));
    const int line_skip = static_cast<int>(
        std::lround(static_cast<float>(face.ascent - face.descent + face.line_gap) * scale));
    float widest = 0;
    for (const Line& l : lines)
        widest = std::max(widest, l.width);
    const int box_w = static_cast<int>(std::ceil(widest - 0.01f));
    const int box_h = line_h + static_cast<int>(lines.size() - 1) * line_skip;
    if (box_w <= 0) return nullptr;  // only spaces or line breaks: nothing to show

    // Where each glyph's bitmap lands in the box; the image grows to hold ink past the box.
    struct Placed {
        int glyph, x, y, w, h;
        float shift;
    };
    std::vector<Placed> placed;
    placed.reserve(n);
    int x0 = 0, y0 = 0, x1 = box_w, y1 = box_h;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        float pen = key.halign == 0   ? 0.0f
                    : key.halign == 2 ? static_cast<float>(box_w) - l.width
                                      : (static_cast<float>(box_w) - l.width) * 0.5f;
        const int baseline =
            static_cast<int>(std::lround(ascent)) + static_cast<int>(li) * line_skip;
        for (std::size_t i = l.a; i < l.b; ++i) {
            if (i > l.a) pen += kern[i];
            const int whole = static_cast<int>(std::floor(pen));
            const float shift = pen - static_cast<float>(whole);
            int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
            stbtt_GetGlyphBitmapBoxSubpixel(info, glyph[i], scale, scale, shift, 0, &bx0, &by0,
                                            &bx1, &by1);
            if (bx1 > bx0 && by1 > by0) {
                Placed p{glyph[i],  whole + bx0, baseline + by0, bx1 - bx0 + embolden,
                         by1 - by0, shift};
                placed.push_back(p);
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x + p.w);
                y1 = std::max(y1, p.y + p.h);
            }
            pen += advance[i];
        }
    }

    Entry e;
    e.key = key;
    e.text = std::string(s);
    e.box_w = box_w;
    e.box_h = box_h;
    e.ink_x = x0;
    e.ink_y = y0;
    e.glyphs.id = next_id_++;
    e.glyphs.width = x1 - x0;
    e.glyphs.height = y1 - y0;
    e.glyphs.coverage.assign(static_cast<std::size_t>(e.glyphs.width) * e.glyphs.height, 0);
    std::vector<std::uint8_t> bitmap, thick;
    for (const Placed& p : placed) {
        const int gw = p.w - embolden;
        bitmap.assign(static_cast<std::size_t>(gw) * p.h, 0);
        stbtt_MakeGlyphBitmapSubpixel(info, bitmap.data(), gw, p.h, gw, scale, scale, p.shift, 0,
                                      p.glyph);
        const std::uint8_t* src = bitmap.data();
        int stride = gw;
        if (embolden > 0) {
            // Each pixel takes the most coverage of the `embolden` pixels to its left.
            thick.assign(static_cast<std::size_t>(p.w) * p.h, 0);
            for (int y = 0; y < p.h; ++y)
                for (int x = 0; x < p.w; ++x) {
                    std::uint8_t m = 0;
                    for (int k = std::max(0, x - embolden); k <= std::min(x, gw - 1); ++k)
                        m = std::max(m, bitmap[static_cast<std::size_t>(y) * gw + k]);
                    thick[static_cast<std::size_t>(y) * p.w + x] = m;
                }
            src = thick.data();
            stride = p.w;
        }
        // Glyphs that touch (kerned pairs) add up where their soft edges overlap.
        for (int y = 0; y < p.h; ++y) {
            std::uint8_t* row = e.glyphs.coverage.data() +
                                static_cast<std::size_t>(p.y - y0 + y) * e.glyphs.width +
                                (p.x - x0);
            for (int x = 0; x < p.w; ++x)
                row[x] = static_cast<std::uint8_t>(
                    std::min(255, row[x] + src[static_cast<std::size_t>(y) * stride + x]));
        }
    }
    ++stats_.rendered;
    stats_.bytes += e.glyphs.coverage.size();
    lru_.push_front(std::move(e));
    index_[key.hash] = lru_.begin();
    evict();
    return &lru_.front();
}

// The glyphs' coverage grown by `radius` on every side. Grey-level growth keeps the glyphs'
// soft edge; alternating square and cross steps grow an octagon, close enough to a round pen.
const TextImage* TextRaster::rim_of(Entry& e, int radius) {
    if (e.rim_radius == radius) return &e.rim;
    // Drawn with its rim earlier this frame: that one stays as it is, and this one is made for
    // this frame alone.
    const bool aside = e.rim_radius > 0 && frame_ != 0 && e.frame == frame_;
    if (e.rim_radius > 0 && !aside) {
        if (release_) release_(e.rim);
        stats_.bytes -= e.rim.coverage.size();
    }
    const TextImage& g = e.glyphs;
    const int w = g.width + 2 * radius, h = g.height + 2 * radius;
    std::vector<std::uint8_t> a(static_cast<std::size_t>(w) * h, 0), b(a.size(), 0);
    for (int y = 0; y < g.height; ++y)
        std::copy_n(g.coverage.data() + static_cast<std::size_t>(y) * g.width, g.width,
                    a.data() + static_cast<std::size_t>(y + radius) * w + radius);
    // Each step is a 3-wide maximum along the rows, then down the columns: over the row
    // maxima for a square step, over the single pixels above and below for a cross step. The
    // same result as a 3x3 look at every pixel, at a fraction of the cost (rims of big texts
    // are set as they grow).
    std::vector<std::uint8_t> rows(a.size(), 0);
    const auto W = static_cast<std::size_t>(w);
    for (int step = 0; step < radius; ++step) {
        const bool square = step % 2 == 0;
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* in = a.data() + static_cast<std::size_t>(y) * W;
            std::uint8_t* out = rows.data() + static_cast<std::size_t>(y) * W;
            if (w == 1) {
                out[0] = in[0];
                continue;
            }
            out[0] = std::max(in[0], in[1]);
            for (int x = 1; x + 1 < w; ++x)
                out[x] = std::max(std::max(in[x - 1], in[x]), in[x + 1]);
            out[w - 1] = std::max(in[w - 2], in[w - 1]);
        }
        const std::vector<std::uint8_t>& vertical = square ? rows : a;
        for (int y = 0; y < h; ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * W;
            const std::uint8_t* mid = rows.data() + row;
            const std::uint8_t* up = y > 0 ? vertical.data() + row - W : nullptr;
            const std::uint8_t* down = y + 1 < h ? vertical.data() + row + W : nullptr;
            std::uint8_t* out = b.data() + row;
            for (int x = 0; x < w; ++x) {
                std::uint8_t m = mid[x];
                if (up) m = std::max(m, up[x]);
                if (down) m = std::max(m, down[x]);
                out[x] = m;
            }
        }
        a.swap(b);
    }
    TextImage& rim = aside ? frame_rims_.emplace_back() : e.rim;
    rim.id = next_id_++;
    rim.width = w;
    rim.height = h;
    rim.coverage = std::move(a);
    if (!aside) e.rim_radius = radius;
    stats_.bytes += rim.coverage.size();
    return &rim;
}

// ---------------------------------------------------------------- placing

std::optional<TextDraw> TextRaster::layout(const DrawList& list, const Command& c) {
    const std::string_view s = list.text(c);
    if (s.empty() || !(c.text_size > 0.5f)) return std::nullopt;
    const bool rimmed = c.outline_width > 0 && c.outline_color.a > 0.002f;
    const Color to = c.text_gradient ? c.color2 : c.color;
    if (c.color.a <= 0.002f && to.a <= 0.002f && !rimmed) return std::nullopt;
    if (!ready()) return std::nullopt;

    const int px = quantized_size(c.text_size);
    float scale = c.text_size / static_cast<float>(px);
    // A big text whose size changes from one draw to the next is growing or shrinking (a word
    // of praise, a damage figure): it keeps the image it was last drawn with, scaled, until
    // that is a quarter off, and is set anew at its own size once it holds still. Otherwise
    // every frame of the animation would set a new image.
    const std::uint64_t content =
        std::hash<std::string_view>{}(s)*31 +
        static_cast<std::uint64_t>(horizontal_align(c.align) * 2 + (c.bold ? 1 : 0));
    if (motion_.size() > 512) motion_.clear();
    Motion& motion = motion_[content];
    // Its size as asked, not as set: sizes set in steps share a step while they move.
    const bool moving =
        motion.last_size > 0 && std::fabs(motion.last_size - c.text_size) > 0.002f * c.text_size;
    motion.last_size = c.text_size;
    Entry* reused = nullptr;
    if (moving && c.text_size >= kMovingFrom) {
        if (auto it = index_.find(motion.shown); it != index_.end() && it->second->text == s) {
            const float ratio = c.text_size / static_cast<float>(it->second->key.px);
            if (ratio > 0.75f && ratio < 1.33f) {
                lru_.splice(lru_.begin(), lru_, it->second);
                reused = &lru_.front();
                scale = ratio;
            }
        }
    }
    const int halign = horizontal_align(c.align), valign = vertical_align(c.align);
    // Wrap inside the box, on a coarse grid so small layout jitter does not set it again.
    int wrap = 0;
    if (c.rect.w > c.text_size * 2) wrap = std::max(8, static_cast<int>(c.rect.w / scale) / 8 * 8);
    Key key{std::hash<std::string_view>{}(s), px, wrap, halign, c.bold};
    key.hash ^= (static_cast<std::uint64_t>(px) << 1) * 0x9E3779B97F4A7C15ull;
    key.hash ^= (static_cast<std::uint64_t>(wrap) * 2654435761ull) << 17;
    key.hash ^= static_cast<std::uint64_t>(halign * 2 + (c.bold ? 1 : 0)) << 58;
    Entry* e = reused ? reused : find_or_make(s, key);
    if (!e) return std::nullopt;
    motion.shown = e->key.hash;
    ++stats_.drawn;

    // An upright text set at its own size rounded to whole pixels is drawn unscaled on whole
    // pixels: crisp, and a software target copies it as it is. Big texts set in steps keep
    // their exact scale, so a growing one grows smoothly.
    const bool upright = std::fabs(c.rotation) < 1e-3f;
    const bool snap = upright && c.text_size < kSteppedFrom && std::fabs(scale - 1) < 0.03f;
    if (snap) scale = 1;
    const float tw = static_cast<float>(e->box_w) * scale,
                th = static_cast<float>(e->box_h) * scale;
    const PixelRect& box = c.rect;
    float x = halign == 0 ? box.x : halign == 2 ? box.x + box.w - tw : box.x + (box.w - tw) * 0.5f;
    float y = valign == 0 ? box.y : valign == 2 ? box.y + box.h - th : box.y + (box.h - th) * 0.5f;
    if (snap) {
        x = std::round(x);
        y = std::round(y);
    }

    // Turned about the text box's centre.
    const Vec2 center = box.center();
    const float cs = std::cos(c.rotation), sn = std::sin(c.rotation);
    auto place = [&](Vec2(&out)[4], float left, float top, float w, float h) {
        const Vec2 p[4] = {{left, top}, {left + w, top}, {left + w, top + h}, {left, top + h}};
        for (int k = 0; k < 4; ++k) {
            const float dx = p[k].x - center.x, dy = p[k].y - center.y;
            out[k] =
                upright ? p[k] : Vec2{center.x + dx * cs - dy * sn, center.y + dx * sn + dy * cs};
        }
    };

    TextDraw d;
    d.from = c.color;
    d.to = to;
    d.vertical_gradient = c.gradient_direction == GradientDirection::Vertical;
    if (rimmed) {
        constexpr int kMostRim = 32;
        const int r =
            std::clamp(static_cast<int>(std::lround(c.outline_width / scale)), 1, kMostRim);
        d.rim = rim_of(*e, r);
        d.rim_color = c.outline_color;
        place(d.rim_corners, x + static_cast<float>(e->ink_x - r) * scale,
              y + static_cast<float>(e->ink_y - r) * scale,
              static_cast<float>(d.rim->width) * scale, static_cast<float>(d.rim->height) * scale);
    }
    e->frame = frame_;
    d.glyphs = &e->glyphs;
    place(d.corners, x + static_cast<float>(e->ink_x) * scale,
          y + static_cast<float>(e->ink_y) * scale, static_cast<float>(e->glyphs.width) * scale,
          static_cast<float>(e->glyphs.height) * scale);
    evict();  // a new rim may have taken the cache past its bytes
    return d;
}

// ---------------------------------------------------------------- software blending

namespace {

struct Rgb {
    float r, g, b, a;
};

inline std::uint32_t mul255(std::uint32_t a, std::uint32_t b) {
    std::uint32_t t = a * b + 128;
    return (t + (t >> 8)) >> 8;
}

// mul255 of two channels at once, one in each 16-bit half: exactly the same sums (no half
// carries into the other).
inline std::uint32_t mul255_pair(std::uint32_t pair, std::uint32_t a) {
    const std::uint32_t t = pair * a + 0x00800080u;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

[[gnu::always_inline]] inline void blend_pixel(std::uint32_t& px, const PixelTarget& t,
                                               std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                               std::uint32_t a) {
    if (a == 0) return;
    const std::uint32_t inv = 255 - a;
    if (t.r_shift == 16 && t.g_shift == 8 && t.b_shift == 0 && t.a_shift == 24) {
        // The usual ARGB layout, two channels per multiply (mul255(255, a) is a).
        const std::uint32_t rb =
            mul255_pair((std::uint32_t{r} << 16) | b, a) + mul255_pair(px & 0x00FF00FFu, inv);
        const std::uint32_t ag =
            mul255_pair((255u << 16) | g, a) + mul255_pair((px >> 8) & 0x00FF00FFu, inv);
        px = rb | (ag << 8);
        return;
    }
    const std::uint32_t dr = (px >> t.r_shift) & 255, dg = (px >> t.g_shift) & 255,
                        db = (px >> t.b_shift) & 255;
    const std::uint32_t da = t.a_shift >= 0 ? (px >> t.a_shift) & 255 : 255;
    std::uint32_t v = ((mul255(r, a) + mul255(dr, inv)) << t.r_shift) |
                      ((mul255(g, a) + mul255(dg, inv)) << t.g_shift) |
                      ((mul255(b, a) + mul255(db, inv)) << t.b_shift);
    if (t.a_shift >= 0) v |= (a + mul255(da, inv)) << t.a_shift;
    px = v;
}

// One image through the parallelogram its corners make, coloured from `from` to `to`.
void blend_image(const TextImage& img, const Vec2 (&q)[4], Color from, Color to, bool vertical,
                 const PixelTarget& target, const ClipBox& clip) {
    if (img.width <= 0 || img.height <= 0 || !target.pixels) return;
    const int cx0 = std::max(clip.x0, 0), cy0 = std::max(clip.y0, 0);
    const int cx1 = std::min(clip.x1, target.width), cy1 = std::min(clip.y1, target.height);
    const float fw = static_cast<float>(img.width), fh = static_cast<float>(img.height);
    const bool gradient = !(from == to);
    auto colour_at = [&](float t) {
        const Color k = lerp(from, to, std::clamp(t, 0.0f, 1.0f));
        return Rgb{k.r, k.g, k.b, k.a};
    };
    const Rgb flat = colour_at(0);

    // An upright, unscaled image on whole pixels: each texel is one pixel.
    const Vec2 o = q[0];
    const bool copy =
        std::fabs(q[1].y - o.y) < 1e-4f && std::fabs(q[3].x - o.x) < 1e-4f &&
        std::fabs(q[1].x - o.x - fw) < 1e-3f && std::fabs(q[3].y - o.y - fh) < 1e-3f &&
        std::fabs(o.x - std::round(o.x)) < 1e-3f && std::fabs(o.y - std::round(o.y)) < 1e-3f;
    if (copy) {
        const int ox = static_cast<int>(std::lround(o.x)), oy = static_cast<int>(std::lround(o.y));
        const int x0 = std::max(cx0, ox), x1 = std::min(cx1, ox + img.width);
        const int y0 = std::max(cy0, oy), y1 = std::min(cy1, oy + img.height);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* cov =
                img.coverage.data() + static_cast<std::size_t>(y - oy) * img.width;
            std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
            Rgb k =
                gradient && vertical ? colour_at((static_cast<float>(y - oy) + 0.5f) / fh) : flat;
            // The row's colour in bytes once, unless it changes along the row.
            std::uint8_t kr = channel(k.r), kg = channel(k.g), kb = channel(k.b);
            std::uint32_t ka = channel(k.a);
            for (int x = x0; x < x1; ++x) {
                const std::uint8_t c = cov[x - ox];
                if (!c) continue;
                if (gradient && !vertical) {
                    k = colour_at((static_cast<float>(x - ox) + 0.5f) / fw);
                    kr = channel(k.r), kg = channel(k.g), kb = channel(k.b), ka = channel(k.a);
                }
                blend_pixel(row[x], target, kr, kg, kb, mul255(c, ka));
            }
        }
        return;
    }

    // Otherwise each pixel centre is taken back into the image and sampled between texels.
    const Vec2 eu{(q[1].x - o.x) / fw, (q[1].y - o.y) / fw};  // one texel to the right
    const Vec2 ev{(q[3].x - o.x) / fh, (q[3].y - o.y) / fh};  // one texel down
    const float det = eu.x * ev.y - eu.y * ev.x;
    if (std::fabs(det) < 1e-8f) return;
    float minx = o.x, maxx = o.x, miny = o.y, maxy = o.y;
    for (const Vec2& p : q) {
        minx = std::min(minx, p.x);
        maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y);
        maxy = std::max(maxy, p.y);
    }
    const int x0 = std::max(cx0, static_cast<int>(std::floor(minx)));
    const int x1 = std::min(cx1, static_cast<int>(std::ceil(maxx)));
    const int y0 = std::max(cy0, static_cast<int>(std::floor(miny)));
    const int y1 = std::min(cy1, static_cast<int>(std::ceil(maxy)));
    // floor() as an int, inline (the range is far inside an int's).
    auto floor_int = [](float f) {
        const int i = static_cast<int>(f);
        return i - (f < static_cast<float>(i) ? 1 : 0);
    };
    auto texel = [&](int u, int v) -> int {
        if (u < 0 || v < 0 || u >= img.width || v >= img.height) return 0;
        return img.coverage[static_cast<std::size_t>(v) * img.width + u];
    };
    // A flat colour in bytes once, not at every pixel.
    const std::uint8_t fr = channel(flat.r), fg = channel(flat.g), fb = channel(flat.b);
    const float fa = std::clamp(flat.a, 0.0f, 1.0f);
    const int last_u = img.width - 1, last_v = img.height - 1;
    const std::uint8_t* cov_at = img.coverage.data();
    const auto stride = static_cast<std::size_t>(img.width);
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch;
        for (int x = x0; x < x1; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - o.x,
                        dy = static_cast<float>(y) + 0.5f - o.y;
            const float u = (dx * ev.y - dy * ev.x) / det, v = (eu.x * dy - eu.y * dx) / det;
            if (u <= -0.5f || v <= -0.5f || u >= fw + 0.5f || v >= fh + 0.5f) continue;
            const float su = u - 0.5f, sv = v - 0.5f;
            const int iu = floor_int(su), iv = floor_int(sv);
            const float fu = su - static_cast<float>(iu), fv = sv - static_cast<float>(iv);
            int t00, t10, t01, t11;
            if (iu >= 0 && iv >= 0 && iu < last_u && iv < last_v) {
                // Inside: the four texels straight from the image.
                const std::uint8_t* p = cov_at + static_cast<std::size_t>(iv) * stride + iu;
                t00 = p[0];
                t10 = p[1];
                t01 = p[stride];
                t11 = p[stride + 1];
            } else {
                t00 = texel(iu, iv);
                t10 = texel(iu + 1, iv);
                t01 = texel(iu, iv + 1);
                t11 = texel(iu + 1, iv + 1);
            }
            if ((t00 | t10 | t01 | t11) == 0) continue;  // nothing here, as below would find
            const float top = static_cast<float>(t00) * (1 - fu) + static_cast<float>(t10) * fu;
            const float bottom = static_cast<float>(t01) * (1 - fu) + static_cast<float>(t11) * fu;
            const float cov = top * (1 - fv) + bottom * fv;
            if (cov < 0.5f) continue;
            // lround of a value not below zero, without a library call per pixel.
            auto rounded = [](float f) {
                return static_cast<std::uint32_t>(static_cast<double>(f) + 0.5);
            };
            if (!gradient) {
                blend_pixel(row[x], target, fr, fg, fb, std::min(rounded(cov * fa), 255u));
                continue;
            }
            const Rgb k = colour_at(vertical ? v / fh : u / fw);
            const auto a = rounded(cov * std::clamp(k.a, 0.0f, 1.0f));
            blend_pixel(row[x], target, channel(k.r), channel(k.g), channel(k.b),
                        std::min(a, 255u));
        }
    }
}

}  // namespace

void blend_text(const TextDraw& text, const PixelTarget& target, const ClipBox& clip) {
    if (text.rim)
        blend_image(*text.rim, text.rim_corners, text.rim_color, text.rim_color, true, target,
                    clip);
    if (text.glyphs)
        blend_image(*text.glyphs, text.corners, text.from, text.to, text.vertical_gradient, target,
                    clip);
}

}  // namespace render
