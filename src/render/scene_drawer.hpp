#pragma once
// The scene drawer behind build_draw_list, internal to the render library. scene_draw.cpp
// gathers the scene and orders the passes; world_pass.cpp draws the world through the main
// camera; ui_pass.cpp draws the canvases.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>
#include <vector>

#include "core/outline.hpp"
#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"
#include "render/build_scratch.hpp"
#include "render/draw_list.hpp"
#include "render/figure.hpp"

namespace render::detail {

using engine::Mat4;
using engine::Quat;
using engine::Vec3;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr Color kDefaultBackground{0.1f, 0.11f, 0.14f, 1};

inline Color multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

inline Color shade(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// Relative luminance (WCAG) of a colour's sRGB channels.
inline float luminance(Color c) {
    auto lin = [](float v) {
        v = clamp01(v);
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

// Text rims: a width from the font size when the label names none, in the tone farthest from
// the text's own (black and white are equally far at a luminance of 0.179).
constexpr float kTextRimShare = 0.075f;
constexpr float kTextRimMin = 2;  // canvas pixels
constexpr Color kDarkRim{0.03f, 0.03f, 0.05f, 1};
constexpr Color kLightRim{1, 1, 1, 1};

// Dots ("circle" sprites) as large as touch targets (canvas pixels) get a light edge and, when
// solid, a light core, as shares of the diameter. Smaller ones (the prompt's) stay plain.
constexpr float kMarkedDot = 80;
constexpr float kDotRimShare = 0.07f;
constexpr float kDotCoreShare = 0.45f;
constexpr Color kDotRim{1, 1, 1, 0.6f};
constexpr Color kDotCore{1, 1, 1, 0.92f};

inline Color rim_for(Color text) {
    return luminance(text) > 0.179f ? kDarkRim : kLightRim;
}

inline Vec3 column(const Mat4& m, int i) {
    return {m.m[i * 4], m.m[i * 4 + 1], m.m[i * 4 + 2]};
}

// What a component is to the renderer. dynamic_cast on every component of every object each
// frame costs more than the rest of the build, so each dynamic type is classified once.
enum class Role : std::uint8_t {
    Other,
    Visual,
    Canvas,
    Trail,
    Particles,
    Rect,
    Image,
    Text,
    Gradient,
    Group,
    Animation,
    Outline
};

inline Role role_of_class(const engine::Component& c);

// Asked for every component drawn: one table entry by class number.
inline Role role_of(const engine::Component& c) {
    if (!c.has_class_index()) return role_of_class(c);
    static std::vector<std::uint8_t> known;  // Role + 1, 0 not asked yet
    const std::uint32_t i = c.class_index();
    if (i < known.size() && known[i]) return static_cast<Role>(known[i] - 1);
    Role r = role_of_class(c);
    if (i >= known.size()) known.resize(i + 1, 0);
    known[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(r) + 1);
    return r;
}

inline Role role_of_class(const engine::Component& c) {
    struct Known {
        const std::type_info* type;
        Role role;
    };
    static std::vector<Known> known;
    const std::type_info* t = &typeid(c);
    for (const Known& k : known)
        if (k.type == t) return k.role;
    Role r = Role::Other;
    if (dynamic_cast<const engine::Visual*>(&c))
        r = Role::Visual;
    else if (dynamic_cast<const engine::Canvas*>(&c))
        r = Role::Canvas;
    else if (dynamic_cast<const engine::TrailLine*>(&c))
        r = Role::Trail;
    else if (dynamic_cast<const engine::ParticleEffect*>(&c))
        r = Role::Particles;
    else if (dynamic_cast<const engine::UiRect*>(&c))
        r = Role::Rect;
    else if (dynamic_cast<const engine::UiImage*>(&c))
        r = Role::Image;
    else if (dynamic_cast<const engine::UiText*>(&c))
        r = Role::Text;
    else if (dynamic_cast<const engine::UiGradient*>(&c))
        r = Role::Gradient;
    else if (dynamic_cast<const engine::UiGroup*>(&c))
        r = Role::Group;
    else if (dynamic_cast<const engine::AnimationController*>(&c))
        r = Role::Animation;
    else if (dynamic_cast<const core::Outline*>(&c))
        r = Role::Outline;
    known.push_back({t, r});
    return r;
}

template <class T>
const T* as(const engine::Component* c) {
    return static_cast<const T*>(c);
}

// World to target pixels through the main camera, with the camera's own viewport conversion
// (so a world point lands where Camera::world_to_viewport says). The camera's picture covers
// the target when the camera's pixel size is the target's (a front end whose screen is the
// target, the letterbox bars then crop it); otherwise it fills the letterboxed viewport.
struct Projector {
    bool valid = false;
    Vec3 eye;
    Quat to_view;  // conjugate of the camera rotation
    float tan_half = 0.577f;
    float aspect = 9.0f / 16.0f;
    float near_clip = 0.3f;
    PixelRect picture;  // where viewport 0..1 lands on the target

    Vec3 view(Vec3 world) const { return to_view * (world - eye); }
    // View-space point (depth > 0) to target pixels.
    Vec2 screen(Vec3 v) const {
        float half_h = v.z * tan_half, half_w = half_h * aspect;
        float x = 0.5f + 0.5f * v.x / half_w, y = 0.5f + 0.5f * v.y / half_h;
        return {picture.x + x * picture.w, picture.y + (1 - y) * picture.h};
    }
    bool project(Vec3 world, Vec2& out, float& depth) const {
        Vec3 v = view(world);
        if (v.z < near_clip) return false;
        out = screen(v);
        depth = v.z;
        return true;
    }
    // Target pixels per world unit at a depth (vertical).
    float pixels_per_unit(float depth) const {
        return depth > 1e-4f ? picture.h / (2 * depth * tan_half) : 0;
    }
};

// Canvas points of one canvas to target pixels: either straight onto the letterbox (screen
// canvases, also when placed in front of the camera), or through the camera (world labels).
struct CanvasMap {
    const Frame* frame = nullptr;
    const engine::Canvas* canvas = nullptr;
    const Projector* projector = nullptr;
    bool world = false;
    Mat4 root_world;    // canvas local to world (world labels)
    Mat4 root_inverse;  // world to canvas local
    float world_to_canvas_px = 1;
    // On screen: Canvas::local_to_canvas and Frame::canvas_to_target worked out once, in
    // the same steps, so every point lands on the same bits.
    Vec2 half_size;  // the canvas's size / 2
    Vec2 origin;     // where canvas point 0, 0 lands
    float scale = 1;

    void fit_screen() {
        const Vec2 size = canvas->size();
        half_size = {size.x * 0.5f, size.y * 0.5f};
        scale = frame->canvas_scale(size);
        const PixelRect& v = frame->viewport;
        origin = {v.x + (v.w - size.x * scale) * 0.5f, v.y + (v.h - size.y * scale) * 0.5f};
    }

    // Canvas-local point (origin centre, y up) to target pixels. False when behind the camera.
    bool to_target(Vec3 local, Vec2& out) const {
        if (!world) {
            const Vec2 p{local.x + half_size.x, half_size.y - local.y};
            out = {origin.x + p.x * scale, origin.y + p.y * scale};
            return true;
        }
        float depth;
        return projector->project(root_world.transform_point(local), out, depth);
    }
};

// A rectangle of a canvas element as it lands on the target.
struct Placed {
    Vec2 center;
    Vec2 size;       // along its own axes
    float rotation;  // radians, clockwise on screen
    float scale;     // target pixels per canvas pixel of the element's own space
};

inline bool place_rect(const CanvasMap& map, const Mat4& m, Vec2 lo, Vec2 hi, Placed& out) {
    Vec2 bl, tl, br;
    if (!map.to_target(m.transform_point({lo.x, lo.y, 0}), bl)) return false;
    if (!map.to_target(m.transform_point({lo.x, hi.y, 0}), tl)) return false;
    if (!map.to_target(m.transform_point({hi.x, lo.y, 0}), br)) return false;
    Vec2 across = br - bl, up = tl - bl;
    out.size = {across.length(), up.length()};
    out.center = bl + across * 0.5f + up * 0.5f;
    // Most rects are not turned: atan2(+-0, x > 0) is +-0, without the call.
    out.rotation = across.y == 0 && across.x > 0 ? across.y : std::atan2(across.y, across.x);
    float w = hi.x - lo.x, h = hi.y - lo.y;
    out.scale = h > 1e-4f ? out.size.y / h : (w > 1e-4f ? out.size.x / w : 0);
    return true;
}

class SceneDrawer {
public:
    SceneDrawer(const engine::Scene& scene, DrawList& out, const Frame& frame,
                engine::Camera* camera = nullptr)
        : scene_(scene), out_(out), frame_(frame), scratch_(out.scratch()), camera_(camera) {}

    void run();

private:
    enum class Shape {
        Rect,
        Rounded,
        Circle,
        Ring,
        Arrow,
        Bar,
        Triangle,
        Diamond,
        Star,
        Glow,
        // Emblems and marks of the progress tracks.
        Sun,
        Snowflake,
        Moon,
        Skull,
        Tick
    };

    // ------------------------------------------------------------ gathering

    // Gathers the world's items from the kept list of objects, made again (add_world_nodes)
    // when the scene's tree changed.
    void collect();
    void add_world_nodes(const engine::SceneObject& obj);

    void add_world(WorldItem::Kind kind, const engine::Component* c, float depth, int order);

    float depth_of(Vec3 world) const { return proj_.valid ? proj_.view(world).z : 0; }

    float trail_depth(const engine::TrailLine& trail) const;

    static Vec3 visual_size(const engine::Visual& v);

    static Vec3 visual_center(const engine::Visual& v);

    Color fogged(Color c, float depth) const { return fog_ ? fog_->apply(c, depth) : c; }

    // ------------------------------------------------------------ world

    void draw_world_item(const WorldItem& item);

    void draw_visual(const engine::Visual& v);

    // The outline rims of a Visual, in target pixels (none asked without an Outline on its
    // object or material values).
    int rims(const engine::Visual& v, FigureRim out[2]) const;

    void draw_figure_visual(const engine::Visual& v);

    void draw_box(const engine::Visual& v);
    void draw_box_faces(const engine::Visual& v, Vec3 c, Vec3 h, Quat r, const FigureRim* rims,
                        int rim_count);

    // Copies the shapes `span` holds from the previous build when `same` says their inputs did
    // not change and they are there; otherwise runs `draw` and keeps where its shapes lie.
    template <class Draw>
    void keep_or_draw(KeptSpan& span, bool same, Draw&& draw);
    // Draws an element's shapes through its memo: `draw` runs only when the key (with the
    // bytes and gradient stops it stands for) differs from the element's last build, whose
    // shapes are copied otherwise.
    template <class Inputs, class Draw>
    void through_memo(const Inputs& inputs, std::string_view bytes,
                      const std::vector<engine::UiGradient::Stop>* stops, Draw&& draw);
    // Inputs of variable length as a memo compares them: byte for byte.
    template <class T>
    static std::string_view bytes_of(const std::vector<T>& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        return {reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T)};
    }
    // The projection and fog every world shape depends on.
    ViewInputs view_inputs() const;

    // Clips a view-space segment to the near plane.
    bool clip_segment(Vec3& a, Vec3& b) const;

    // A convex world polygon, clipped to the near plane, filled in one colour.
    void polygon_world(const Vec3* pts, int n, Color col);

    void draw_sphere(const engine::Visual& v);

    void draw_burst(const engine::Visual& v);

    void draw_trail_world(const engine::TrailLine& trail);

    void draw_particles_world(const engine::ParticleEffect& fx);

    // Sparks flying out of `center`: three waves over the effect's duration.
    void draw_burst_sparks(const engine::ParticleEffect& fx, Vec2 center, float ppu, Color col,
                           float alpha);
    void draw_sparks(const engine::ParticleEffect& fx, Vec2 center, float ppu, Color col,
                     float alpha);

    // ------------------------------------------------------------ interface

    void draw_canvas(const engine::Canvas& canvas, bool world);

    static float group_alpha(const engine::SceneObject& obj);

    // The canvas's tree, made again when the scene's tree changed.
    UiTree& tree_of(const engine::Canvas& canvas);
    void add_nodes(UiTree& tree, const engine::SceneObject& obj, std::uint32_t parent);
    // Draws the tree depth first: parents under children, earlier siblings under later ones.
    void draw_tree(UiTree& tree, float alpha);

    void sorted_stops(const engine::UiGradient& g);

    // Copies an image's shapes from the previous build when nothing they are drawn from
    // changed; false when it must be drawn. `kept`: the node's matrix and the canvas's
    // mapping are the ones its kept shapes were drawn with; `sizes_kept`: so are the extents
    // of all rects.
    bool keep_image(const UiNode& n, UiNodeState& s, bool kept, bool sizes_kept);
    void draw_image(const UiNode& n, UiNodeState& s);
    void draw_image_shapes(const engine::UiImage& img, Vec2 lo, Vec2 hi, const Mat4& m, float alpha,
                           const engine::UiGradient* gradient);

    // A dot keeps a light edge whatever its fill, so a faint (free) dot still shows where it
    // is on a dark panel; a solid (taken) dot gets a light core, so taken and free dots differ
    // in their middles to every eye, not by hue alone.
    void dot_marks(Vec2 center, Vec2 size, float rotation, bool solid, float alpha);

    // Gradients on shapes other than rectangles use the colour at their middle.
    Color tinted(Color col, const engine::UiGradient* gradient);

    // Polygons laid out in the rect's own axes: x along the rect, y up (drawn with y down).
    void draw_symbol(int which, Vec2 center, Vec2 size, float rotation, Color col);
    void draw_emblem(Shape shape, Vec2 center, Vec2 size, float rotation, Color col);

    void draw_radial(const Placed& p, Shape shape, const engine::UiImage& img, float fill,
                     Color col, float ring_width);

    void draw_text(const engine::UiText& text, const engine::UiRect& rect, const Mat4& m,
                   float alpha, const engine::UiGradient* gradient);

    // Canvas-local point of a world point.
    Vec3 world_to_canvas_local(Vec3 w) const { return map_->root_inverse.transform_point(w); }

    void draw_trail_canvas(const engine::TrailLine& trail, const Mat4& m, float alpha);
    void draw_trail_points(const engine::TrailLine& trail, const Mat4& m, float alpha);

    void draw_particles_canvas(const engine::ParticleEffect& fx, const Mat4& m, float alpha);

    // Target pixels per canvas pixel for the current canvas (on screen).
    float canvas_px() const;

    const engine::Scene& scene_;
    DrawList& out_;
    const Frame& frame_;
    BuildScratch& scratch_;
    Projector proj_;
    const engine::FogSettings* fog_ = nullptr;
    engine::Camera* camera_ = nullptr;  // null: the scene's main camera
    const CanvasMap* map_ = nullptr;
    std::uint32_t sequence_ = 0;
    bool outlined_ = true;  // the world item drawn may carry an Outline
    const engine::AnimationController* animator_ = nullptr;  // the world item drawn's
};

template <class Draw>
void SceneDrawer::keep_or_draw(KeptSpan& span, bool same, Draw&& draw) {
    if (same && span.generation == out_.previous_generation() &&
        out_.copy_previous_here(span.from, span.to)) {
        span.generation = out_.generation();
        return;
    }
    const DrawList::Mark start = out_.mark();
    draw();
    span.from = start;
    span.to = out_.mark();
    // A shape left open may still grow: it is not kept.
    span.generation = out_.shape_open() ? 0 : out_.generation();
}

template <class Inputs, class Draw>
void SceneDrawer::through_memo(const Inputs& inputs, std::string_view bytes,
                               const std::vector<engine::UiGradient::Stop>* stops, Draw&& draw) {
    static_assert(sizeof(Inputs) % 4 == 0 && sizeof(Inputs) <= ShapeMemo::kKeyBytes &&
                      std::is_trivially_copyable_v<Inputs>,
                  "memo inputs are plain 4-byte fields");
    if (out_.shape_open()) {
        draw();
        return;
    }
    auto& memos = scratch_.memos;
    if (scratch_.next_memo == memos.size()) memos.emplace_back();
    ShapeMemo& m = memos[scratch_.next_memo++];
    const std::size_t n = stops ? stops->size() : 0;
    const bool same =
        m.key_size == sizeof(Inputs) && same_words<sizeof(Inputs)>(m.key, &inputs) &&
        std::string_view(m.bytes) == bytes && m.stops.size() == n &&
        (n == 0 || std::memcmp(m.stops.data(), stops->data(), n * sizeof((*stops)[0])) == 0);
    bool drawn = false;
    keep_or_draw(m.span, same, [&] {
        draw();
        drawn = true;
    });
    if (!drawn) return;
    std::memcpy(m.key, &inputs, sizeof(Inputs));
    m.key_size = sizeof(Inputs);
    m.bytes.assign(bytes);
    if (stops)
        m.stops.assign(stops->begin(), stops->end());
    else
        m.stops.clear();
}

}  // namespace render::detail
