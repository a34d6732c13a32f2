// build_draw_list: the scene seen through its main camera, then its canvases.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>
#include <vector>

#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"
#include "render/build_scratch.hpp"
#include "render/draw_list.hpp"
#include "render/figure.hpp"

namespace render {

namespace {

using engine::Mat4;
using engine::Quat;
using engine::Vec3;

constexpr float kPi = std::numbers::pi_v<float>;
constexpr Color kDefaultBackground{0.1f, 0.11f, 0.14f, 1};

Color multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

Color shade(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// Relative luminance (WCAG) of a colour's sRGB channels.
float luminance(Color c) {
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

Color rim_for(Color text) {
    return luminance(text) > 0.179f ? kDarkRim : kLightRim;
}

Vec3 column(const Mat4& m, int i) {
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
    Animation
};

Role role_of(const engine::Component& c) {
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
    const Projector* projector = nullptr;
    bool world = false;
    Mat4 root_world;    // canvas local to world (world labels)
    Mat4 root_inverse;  // world to canvas local
    float world_to_canvas_px = 1;

    // Canvas-local point (origin centre, y up) to target pixels. False when behind the camera.
    bool to_target(Vec3 local, Vec2& out) const {
        if (!world) {
            out = frame->canvas_to_target(engine::Canvas::local_to_canvas({local.x, local.y}));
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

bool place_rect(const CanvasMap& map, const Mat4& m, Vec2 lo, Vec2 hi, Placed& out) {
    Vec2 bl, tl, br;
    if (!map.to_target(m.transform_point({lo.x, lo.y, 0}), bl)) return false;
    if (!map.to_target(m.transform_point({lo.x, hi.y, 0}), tl)) return false;
    if (!map.to_target(m.transform_point({hi.x, lo.y, 0}), br)) return false;
    Vec2 across = br - bl, up = tl - bl;
    out.size = {across.length(), up.length()};
    out.center = bl + across * 0.5f + up * 0.5f;
    out.rotation = std::atan2(across.y, across.x);
    float w = hi.x - lo.x, h = hi.y - lo.y;
    out.scale = h > 1e-4f ? out.size.y / h : (w > 1e-4f ? out.size.x / w : 0);
    return true;
}

class SceneDrawer {
public:
    SceneDrawer(const engine::Scene& scene, DrawList& out, const Frame& frame)
        : scene_(scene), out_(out), frame_(frame), scratch_(out.scratch()) {}

    void run() {
        out_.clear();
        scratch_.world.clear();
        scratch_.canvases.clear();
        sequence_ = 0;

        const engine::Camera* cam = engine::Camera::main(scene_);
        fog_ = engine::fog_settings(scene_);
        if (fog_ && !fog_->enabled) fog_ = nullptr;
        if (cam) {
            proj_.valid = true;
            proj_.eye = cam->transform().position();
            proj_.to_view = cam->transform().rotation().conjugate();
            proj_.tan_half = std::tan(cam->field_of_view * 0.5f * engine::kDegToRad);
            proj_.aspect = cam->aspect();
            proj_.near_clip = cam->near_clip;
        }
        proj_.picture = frame_.viewport;
        if (cam && std::fabs(cam->pixel_width() - frame_.target_size.x) < 0.5f &&
            std::fabs(cam->pixel_height() - frame_.target_size.y) < 0.5f)
            proj_.picture = {0, 0, frame_.target_size.x, frame_.target_size.y};

        out_.clear_target(cam ? cam->background_color.with_alpha(1) : kDefaultBackground);

        for (const engine::SceneObject* root : scene_.roots())
            collect(*root);

        // Canvases by sort order, ties in scene order.
        auto& canvases = scratch_.canvases;
        std::sort(canvases.begin(), canvases.end(), [](const CanvasItem& a, const CanvasItem& b) {
            if (a.canvas->sort_order != b.canvas->sort_order)
                return a.canvas->sort_order < b.canvas->sort_order;
            return a.sequence < b.sequence;
        });

        // World effects lying on or in front of a placed canvas (the trace over the dots) are
        // drawn over that canvas rather than under the whole interface.
        auto& world = scratch_.world;
        for (WorldItem& item : world) {
            if (item.kind == WorldItem::Kind::Visual || item.kind == WorldItem::Kind::Canvas)
                continue;
            for (int i = static_cast<int>(canvases.size()) - 1; i >= 0; --i) {
                const CanvasItem& c = canvases[static_cast<std::size_t>(i)];
                if (c.placed && item.depth <= c.depth * 1.001f + 1e-3f) {
                    item.after_canvas = i;
                    break;
                }
            }
        }
        std::sort(world.begin(), world.end(), [](const WorldItem& a, const WorldItem& b) {
            if (a.sort_order != b.sort_order) return a.sort_order < b.sort_order;
            if (a.depth != b.depth) return a.depth > b.depth;
            return a.sequence < b.sequence;
        });

        if (proj_.valid)
            for (const WorldItem& item : world)
                if (item.after_canvas < 0) draw_world_item(item);

        for (std::size_t i = 0; i < canvases.size(); ++i) {
            draw_canvas(*canvases[i].canvas, false);
            if (proj_.valid)
                for (const WorldItem& item : world)
                    if (item.after_canvas == static_cast<int>(i)) draw_world_item(item);
        }

        // Bars over whatever spilled out of the picture.
        const PixelRect& v = frame_.viewport;
        const Vec2 t = frame_.target_size;
        const Color bar = frame_.bar_color;
        if (v.x > 0) out_.fill_rect({0, 0, v.x, t.y}, bar);
        if (v.x + v.w < t.x) out_.fill_rect({v.x + v.w, 0, t.x - v.x - v.w, t.y}, bar);
        if (v.y > 0) out_.fill_rect({v.x, 0, v.w, v.y}, bar);
        if (v.y + v.h < t.y) out_.fill_rect({v.x, v.y + v.h, v.w, t.y - v.y - v.h}, bar);
    }

private:
    enum class Shape { Rect, Rounded, Circle, Ring, Arrow, Bar, Triangle, Diamond, Star, Glow };

    // ------------------------------------------------------------ gathering

    void collect(const engine::SceneObject& obj) {
        if (!obj.active_in_hierarchy()) return;
        const engine::Canvas* canvas = nullptr;
        const engine::Visual* visual = nullptr;
        for (const auto& up : obj.components()) {
            const engine::Component* c = up.get();
            if (!c->is_active_and_enabled()) continue;
            switch (role_of(*c)) {
                case Role::Visual:
                    if (!visual) visual = as<engine::Visual>(c);
                    break;
                case Role::Canvas:
                    if (!canvas) canvas = as<engine::Canvas>(c);
                    break;
                case Role::Trail: {
                    auto* tr = as<engine::TrailLine>(c);
                    add_world(WorldItem::Kind::Trail, tr, trail_depth(*tr), 0);
                    break;
                }
                case Role::Particles: {
                    auto* pe = as<engine::ParticleEffect>(c);
                    if (pe->is_playing())
                        add_world(WorldItem::Kind::Particles, pe,
                                  depth_of(obj.transform().position()), 0);
                    break;
                }
                default:
                    break;
            }
        }
        if (canvas) {
            if (visual && visual->kind == engine::Visual::Kind::Canvas) {
                if (visual->visible)
                    add_world(WorldItem::Kind::Canvas, canvas, depth_of(obj.transform().position()),
                              visual->sort_order);
            } else {
                CanvasItem item;
                item.canvas = canvas;
                item.placed = canvas->has_placement();
                item.depth = item.placed ? depth_of(obj.transform().position()) : 0;
                item.sequence = sequence_++;
                scratch_.canvases.push_back(item);
            }
            return;  // the canvas draws its own tree
        }
        if (visual && visual->visible && visual->kind != engine::Visual::Kind::None &&
            visual->kind != engine::Visual::Kind::Canvas)
            add_world(WorldItem::Kind::Visual, visual, depth_of(visual_center(*visual)),
                      visual->sort_order);
        for (const engine::Transform* child : obj.transform().children())
            collect(child->object());
    }

    void add_world(WorldItem::Kind kind, const engine::Component* c, float depth, int order) {
        WorldItem item;
        item.kind = kind;
        item.component = c;
        item.depth = depth;
        item.sort_order = order;
        item.sequence = sequence_++;
        scratch_.world.push_back(item);
    }

    float depth_of(Vec3 world) const { return proj_.valid ? proj_.view(world).z : 0; }

    float trail_depth(const engine::TrailLine& trail) const {
        if (trail.points.empty() || !proj_.valid) return 0;
        Mat4 m;
        if (!trail.use_world_space) m = trail.transform().world_matrix();
        float sum = 0;
        for (Vec3 p : trail.points)
            sum += depth_of(trail.use_world_space ? p : m.transform_point(p));
        return sum / static_cast<float>(trail.points.size());
    }

    static Vec3 visual_size(const engine::Visual& v) {
        Vec3 s = v.object().transform().lossy_scale();
        return {std::fabs(v.size.x * s.x), std::fabs(v.size.y * s.y), std::fabs(v.size.z * s.z)};
    }

    static Vec3 visual_center(const engine::Visual& v) {
        Vec3 p = v.object().transform().position() + v.offset;
        if (v.kind == engine::Visual::Kind::Figure) p.y += visual_size(v).y * 0.5f;
        return p;
    }

    Color fogged(Color c, float depth) const { return fog_ ? fog_->apply(c, depth) : c; }

    // ------------------------------------------------------------ world

    void draw_world_item(const WorldItem& item) {
        switch (item.kind) {
            case WorldItem::Kind::Visual:
                draw_visual(*static_cast<const engine::Visual*>(item.component));
                break;
            case WorldItem::Kind::Trail:
                draw_trail_world(*static_cast<const engine::TrailLine*>(item.component));
                break;
            case WorldItem::Kind::Particles:
                draw_particles_world(*static_cast<const engine::ParticleEffect*>(item.component));
                break;
            case WorldItem::Kind::Canvas:
                draw_canvas(*static_cast<const engine::Canvas*>(item.component), true);
                break;
        }
    }

    void draw_visual(const engine::Visual& v) {
        using K = engine::Visual::Kind;
        switch (v.kind) {
            case K::Figure:
                draw_figure_visual(v);
                break;
            case K::Box:
            case K::Platform:
                draw_box(v);
                break;
            case K::Sphere:
                draw_sphere(v);
                break;
            case K::Burst:
                draw_burst(v);
                break;
            case K::None:
            case K::Canvas:
                break;
        }
    }

    void draw_figure_visual(const engine::Visual& v) {
        const engine::SceneObject& obj = v.object();
        Vec3 feet_world = obj.transform().position() + v.offset;
        Vec2 feet;
        float depth;
        if (!proj_.project(feet_world, feet, depth)) return;
        float height = visual_size(v).y * proj_.pixels_per_unit(depth);
        Pose pose;
        const engine::AnimationController* anim =
            obj.get_component_in_parent<engine::AnimationController>();
        if (!anim) anim = obj.get_component_in_children<engine::AnimationController>();
        if (anim && anim->is_active_and_enabled())
            pose = pose_for_state(anim->current_state(0), anim->pose_time(0), anim->state_time(0));
        else
            pose.seconds = static_cast<float>(scene_.time.time);
        FigureLook look;
        look.body = fogged(v.color, depth);
        look.trim = fogged(v.secondary_color, depth);
        look.style = v.style;
        look.facing = v.facing;
        draw_figure(out_, feet, height, look, pose);
    }

    void draw_box(const engine::Visual& v) {
        const engine::Transform& t = v.object().transform();
        Vec3 c = t.position() + v.offset;
        Vec3 h = visual_size(v) * 0.5f;
        Quat r = t.rotation();
        Vec3 ax = r * Vec3{h.x, 0, 0}, ay = r * Vec3{0, h.y, 0}, az = r * Vec3{0, 0, h.z};
        const bool platform = v.kind == engine::Visual::Kind::Platform;
        // Faces as (normal axis, sign); each drawn when it faces the camera.
        struct Face {
            Vec3 n, u, w;
            float light;
            bool top;
        };
        const Face faces[] = {
            {az * -1, ax, ay, 1.0f, false},   // front (toward a camera looking along +z)
            {ay, ax, az, 1.15f, true},        // top
            {ax, az, ay, 0.78f, false},       // right
            {ax * -1, az, ay, 0.78f, false},  // left
            {ay * -1, ax, az, 0.55f, false},  // bottom
            {az, ax, ay, 0.7f, false},        // back
        };
        float depth = proj_.view(c).z;
        for (const Face& f : faces) {
            Vec3 fc = c + f.n;
            if (dot(f.n, fc - proj_.eye) >= 0) continue;  // facing away
            Vec3 quad[4] = {fc - f.u - f.w, fc + f.u - f.w, fc + f.u + f.w, fc - f.u + f.w};
            Color col = f.top && platform ? v.secondary_color : shade(v.color, f.light);
            if (f.top && !platform) col = shade(v.color, f.light);
            col.r = std::min(col.r, 1.0f);
            col.g = std::min(col.g, 1.0f);
            col.b = std::min(col.b, 1.0f);
            polygon_world(quad, 4, fogged(col, std::max(depth, 0.0f)));
        }
        if (platform) {
            // A bright lip along the front top edge reads as the running surface.
            Vec3 a = c - az + ay - ax, b = c - az + ay + ax;
            Vec3 va = proj_.view(a), vb = proj_.view(b);
            if (clip_segment(va, vb)) {
                Vec2 sa = proj_.screen(va), sb = proj_.screen(vb);
                float w = std::max(1.5f, 0.06f * proj_.pixels_per_unit(std::max(va.z, 0.5f)));
                Color lip = fogged(multiply(v.secondary_color, {1.15f, 1.15f, 1.15f, 1}), depth);
                out_.begin_polyline();
                out_.add_point(sa, w, lip);
                out_.add_point(sb, w, lip);
                out_.end_shape();
            }
        }
    }

    // Clips a view-space segment to the near plane.
    bool clip_segment(Vec3& a, Vec3& b) const {
        float n = proj_.near_clip;
        if (a.z < n && b.z < n) return false;
        if (a.z < n) a = engine::lerp(a, b, (n - a.z) / (b.z - a.z));
        if (b.z < n) b = engine::lerp(b, a, (n - b.z) / (a.z - b.z));
        return true;
    }

    // A convex world polygon, clipped to the near plane, filled in one colour.
    void polygon_world(const Vec3* pts, int n, Color col) {
        Vec3 view[4];
        for (int i = 0; i < n; ++i)
            view[i] = proj_.view(pts[i]);
        Vec3 clipped[8];
        int m = 0;
        float near = proj_.near_clip;
        for (int i = 0; i < n; ++i) {
            Vec3 a = view[i], b = view[(i + 1) % n];
            bool ina = a.z >= near, inb = b.z >= near;
            if (ina) clipped[m++] = a;
            if (ina != inb) clipped[m++] = engine::lerp(a, b, (near - a.z) / (b.z - a.z));
        }
        if (m < 3) return;
        out_.begin_polygon();
        for (int i = 0; i < m; ++i)
            out_.add_point(proj_.screen(clipped[i]), col);
        out_.end_shape();
    }

    void draw_sphere(const engine::Visual& v) {
        Vec3 c = v.object().transform().position() + v.offset;
        Vec2 s;
        float depth;
        if (!proj_.project(c, s, depth)) return;
        Vec3 size = visual_size(v);
        float r = std::max(size.x, size.y) * 0.5f * proj_.pixels_per_unit(depth);
        if (r < 0.3f) return;
        out_.fill_circle(s, r, fogged(v.color, depth));
        // A soft light from the upper left gives the ball its roundness.
        Color hi = fogged(lerp(v.color, Color{1, 1, 1, v.color.a}, 0.18f), depth);
        out_.fill_circle(s + Vec2{-r * 0.28f, -r * 0.28f}, r * 0.4f, hi);
    }

    void draw_burst(const engine::Visual& v) {
        Vec3 c = v.object().transform().position() + v.offset;
        Vec2 s;
        float depth;
        if (!proj_.project(c, s, depth)) return;
        float r = visual_size(v).x * 0.5f * proj_.pixels_per_unit(depth);
        if (r < 0.5f) return;
        float spin = v.object().transform().euler_angles().z * engine::kDegToRad;
        Color col = fogged(v.color, depth);
        Color rim = fogged(v.secondary_color, depth);
        constexpr int kSpikes = 8;
        out_.begin_polygon();
        out_.add_point(s, col);
        for (int i = 0; i <= kSpikes * 2; ++i) {
            float a = spin + kPi * static_cast<float>(i) / kSpikes;
            float rr = (i % 2 == 0) ? r : r * 0.42f;
            out_.add_point(s + Vec2{std::cos(a) * rr, std::sin(a) * rr}, i % 2 == 0 ? rim : col);
        }
        out_.end_shape();
    }

    void draw_trail_world(const engine::TrailLine& trail) {
        const std::size_t n = trail.points.size();
        if (n < 2) return;
        Mat4 m;
        if (!trail.use_world_space) m = trail.transform().world_matrix();
        out_.begin_polyline();
        for (std::size_t i = 0; i < n; ++i) {
            Vec3 w = trail.use_world_space ? trail.points[i] : m.transform_point(trail.points[i]);
            Vec2 s;
            float depth;
            if (!proj_.project(w, s, depth)) continue;
            float k = static_cast<float>(i) / static_cast<float>(n - 1);
            float width =
                lerp(trail.start_width, trail.end_width, k) * proj_.pixels_per_unit(depth);
            out_.add_point(s, width, fogged(lerp(trail.start_color, trail.end_color, k), depth));
        }
        out_.end_shape();
    }

    void draw_particles_world(const engine::ParticleEffect& fx) {
        Vec2 s;
        float depth;
        if (!proj_.project(fx.transform().position(), s, depth)) return;
        float ppu = proj_.pixels_per_unit(depth);
        draw_burst_sparks(fx, s, ppu, fogged(fx.start_color, depth), 1);
    }

    // Sparks flying out of `center`: three waves over the effect's duration.
    void draw_burst_sparks(const engine::ParticleEffect& fx, Vec2 center, float ppu, Color col,
                           float alpha) {
        float age = fx.age();
        if (age < 0 || fx.lifetime <= 0) return;
        const int count = std::clamp(fx.count, 0, 256);
        float period = std::max(fx.duration, 0.05f);
        // A fixed spread per effect so its sparks do not jump from frame to frame.
        float seed = static_cast<float>(fx.handle().index % 97) * 0.61f;
        for (int i = 0; i < count; ++i) {
            float birth = period * static_cast<float>(i % 3) / 3.0f;
            float a = age - birth;
            if (fx.loop && a > fx.lifetime) a = std::fmod(a, period);
            if (a < 0 || a >= fx.lifetime) continue;
            float k = a / fx.lifetime;
            float angle = seed + 2 * kPi *
                                     (static_cast<float>(i) + 0.37f * static_cast<float>(i % 3)) /
                                     static_cast<float>(count);
            Vec2 dir{std::cos(angle), std::sin(angle)};
            float r = fx.speed * a * ppu;
            float size = std::max(fx.start_size * (1 - k) * ppu, 0.0f);
            if (size < 0.3f) continue;
            Color c = col.with_alpha(col.a * (1 - k * k) * alpha);
            float tail = std::min(r * 0.45f, size * 3);
            out_.begin_polyline();
            out_.add_point(center + dir * (r - tail), size * 0.5f, c);
            out_.add_point(center + dir * r, size, c);
            out_.end_shape();
            if (tail < 0.5f) out_.fill_circle(center + dir * r, size * 0.5f, c);
        }
    }

    // ------------------------------------------------------------ interface

    void draw_canvas(const engine::Canvas& canvas, bool world) {
        const engine::SceneObject& root = canvas.object();
        CanvasMap map;
        map.frame = &frame_;
        map.projector = &proj_;
        map.world = world;
        if (world) {
            if (!proj_.valid) return;
            map.root_world = root.transform().world_matrix();
        }
        Mat4 root_world = world ? map.root_world : root.transform().world_matrix();
        map.root_inverse = root_world.inverse_affine();
        map_ = &map;
        float alpha = 1;
        for (const engine::Transform* t = &root.transform(); t; t = t->parent())
            alpha *= group_alpha(t->object());
        visit(root, Mat4{}, alpha);
        map_ = nullptr;
    }

    static float group_alpha(const engine::SceneObject& obj) {
        float a = 1;
        for (const auto& up : obj.components())
            if (role_of(*up) == Role::Group && up->enabled())
                a *= as<engine::UiGroup>(up.get())->alpha;
        return a;
    }

    // `m` maps the object's local space into canvas local space; `alpha` includes its groups.
    void visit(const engine::SceneObject& obj, const Mat4& m, float alpha) {
        if (!obj.active_in_hierarchy()) return;
        const engine::UiImage* image = nullptr;
        const engine::UiText* text = nullptr;
        const engine::UiGradient* gradient = nullptr;
        const engine::UiRect* rect = nullptr;
        bool effects = false;
        for (const auto& up : obj.components()) {
            const engine::Component* c = up.get();
            Role role = role_of(*c);
            if (role == Role::Rect) {
                rect = as<engine::UiRect>(c);
                continue;
            }
            if (!c->is_active_and_enabled()) continue;
            switch (role) {
                case Role::Image:
                    if (!image) image = as<engine::UiImage>(c);
                    break;
                case Role::Text:
                    if (!text) text = as<engine::UiText>(c);
                    break;
                case Role::Gradient:
                    gradient = as<engine::UiGradient>(c);
                    break;
                case Role::Trail:
                case Role::Particles:
                    effects = true;
                    break;
                default:
                    break;
            }
        }
        if (alpha > 0.002f && rect) {
            if (image) draw_image(*image, *rect, m, alpha, gradient);
            if (text) draw_text(*text, *rect, m, alpha, gradient);
        }
        if (effects && alpha > 0.002f)
            for (const auto& up : obj.components()) {
                const engine::Component* c = up.get();
                if (!c->is_active_and_enabled()) continue;
                Role role = role_of(*c);
                if (role == Role::Trail)
                    draw_trail_canvas(*as<engine::TrailLine>(c), m, alpha);
                else if (role == Role::Particles && as<engine::ParticleEffect>(c)->is_playing())
                    draw_particles_canvas(*as<engine::ParticleEffect>(c), m, alpha);
            }
        for (const engine::Transform* child : obj.transform().children()) {
            const engine::SceneObject& co = child->object();
            if (!co.active_in_hierarchy()) continue;
            visit(co, m * child->local_matrix(), alpha * group_alpha(co));
        }
    }

    void sorted_stops(const engine::UiGradient& g) {
        auto& stops = scratch_.stops;
        stops.clear();
        for (const auto& s : g.stops)
            stops.push_back({engine::clamp01(s.position), s.color});
        std::sort(stops.begin(), stops.end(), [](const GradientStop& a, const GradientStop& b) {
            return a.position < b.position;
        });
    }

    void draw_image(const engine::UiImage& img, const engine::UiRect& rect, const Mat4& m,
                    float alpha, const engine::UiGradient* gradient) {
        Color col = img.color;
        col.a *= alpha;
        if (col.a <= 0.002f) return;
        Vec2 lo = rect.local_min(), hi = rect.local_max();
        Placed p;
        if (!place_rect(*map_, m, lo, hi, p)) return;
        if (p.size.x < 0.05f || p.size.y < 0.05f) return;

        const std::string& sprite = img.sprite;
        Shape shape = Shape::Rounded;
        if (sprite.empty())
            shape = Shape::Rect;
        else if (sprite == "circle")
            shape = Shape::Circle;
        else if (sprite == "ring")
            shape = Shape::Ring;
        else if (sprite == "rounded")
            shape = Shape::Rounded;
        else if (sprite == "arrow")
            shape = Shape::Arrow;
        else if (sprite == "bar")
            shape = Shape::Bar;
        else if (sprite == "triangle")
            shape = Shape::Triangle;
        else if (sprite == "diamond")
            shape = Shape::Diamond;
        else if (sprite == "star")
            shape = Shape::Star;
        else if (sprite == "glow")
            shape = Shape::Glow;

        float radius = 0;
        if (shape == Shape::Rounded)
            radius = img.corner_radius > 0 ? img.corner_radius * p.scale
                                           : std::min(p.size.x, p.size.y) * 0.18f;
        else if (shape == Shape::Bar)
            radius = std::min(p.size.x, p.size.y) * 0.5f;
        else if (shape == Shape::Rect && img.corner_radius > 0)
            radius = img.corner_radius * p.scale;
        float ring_width = std::max(2.0f, std::min(p.size.x, p.size.y) * 0.11f);

        float fill =
            img.fill_method == engine::FillMethod::None ? 1 : engine::clamp01(img.fill_amount);
        if (fill <= 0) return;

        if (fill < 1 && img.fill_method == engine::FillMethod::Radial360) {
            draw_radial(p, shape, img, fill, col, ring_width);
            return;
        }

        Vec2 center = p.center, size = p.size;
        bool clipped = false;
        if (fill < 1) {
            // The filled part of the rectangle, along its own axes.
            bool horizontal = img.fill_method == engine::FillMethod::Horizontal;
            Vec2 ux{std::cos(p.rotation), std::sin(p.rotation)}, uy{-ux.y, ux.x};  // uy: down
            Vec2 cut = size;
            Vec2 shift;
            if (horizontal) {
                cut.x = size.x * fill;
                float dx = (size.x - cut.x) * 0.5f * (img.fill_origin == 1 ? 1.0f : -1.0f);
                shift = ux * dx;
            } else {
                cut.y = size.y * fill;
                // Origin 0 is the bottom: the filled part hugs the lower edge (screen +y).
                float dy = (size.y - cut.y) * 0.5f * (img.fill_origin == 1 ? -1.0f : 1.0f);
                shift = uy * dy;
            }
            bool round = shape == Shape::Circle || shape == Shape::Ring || shape == Shape::Glow ||
                         shape == Shape::Arrow || shape == Shape::Star ||
                         shape == Shape::Triangle || shape == Shape::Diamond;
            if (round) {
                if (std::fabs(std::sin(p.rotation)) > 1e-3f &&
                    std::fabs(std::cos(p.rotation)) > 1e-3f) {
                    // Clipping is axis-aligned: a rotated round shape shows whole instead.
                } else {
                    Vec2 cc = center + shift;
                    bool swap = std::fabs(std::sin(p.rotation)) > 0.5f;
                    Vec2 ext = swap ? Vec2{cut.y, cut.x} : cut;
                    out_.clip({cc.x - ext.x * 0.5f, cc.y - ext.y * 0.5f, ext.x, ext.y});
                    clipped = true;
                }
            } else {
                center = center + shift;
                size = cut;
                if (shape == Shape::Bar) radius = std::min(radius, std::min(size.x, size.y) * 0.5f);
            }
        }

        switch (shape) {
            case Shape::Rect:
            case Shape::Rounded:
            case Shape::Bar:
                if (gradient) {
                    sorted_stops(*gradient);
                    out_.fill_gradient(
                        center, size,
                        gradient->direction == engine::UiGradient::Direction::Vertical
                            ? GradientDirection::Vertical
                            : GradientDirection::Horizontal,
                        scratch_.stops, col, p.rotation, radius);
                } else {
                    out_.fill_rounded_rect(center, size, radius, col, p.rotation);
                }
                break;
            case Shape::Circle:
                out_.fill_ellipse(center, size, tinted(col, gradient), p.rotation);
                if (std::min(p.size.x, p.size.y) >= kMarkedDot * p.scale)
                    dot_marks(center, size, p.rotation, img.color.a >= 0.99f, alpha);
                break;
            case Shape::Ring:
                out_.stroke_ellipse(center, size, ring_width, tinted(col, gradient), p.rotation);
                break;
            case Shape::Glow: {
                Color c = tinted(col, gradient);
                Vec2 ux{std::cos(p.rotation), std::sin(p.rotation)}, uy{-ux.y, ux.x};
                out_.begin_polygon();
                out_.add_point(center, c);
                constexpr int kSteps = 40;
                for (int i = 0; i <= kSteps; ++i) {
                    float a = 2 * kPi * static_cast<float>(i) / kSteps;
                    Vec2 q =
                        ux * (std::cos(a) * size.x * 0.5f) + uy * (std::sin(a) * size.y * 0.5f);
                    out_.add_point(center + q, c.with_alpha(0));
                }
                out_.end_shape();
                break;
            }
            case Shape::Arrow:
            case Shape::Triangle:
            case Shape::Diamond:
            case Shape::Star:
                draw_symbol(shape == Shape::Arrow      ? 0
                            : shape == Shape::Triangle ? 1
                            : shape == Shape::Diamond  ? 2
                                                       : 3,
                            center, size, p.rotation, tinted(col, gradient));
                break;
        }
        if (clipped) out_.clip_reset();
    }

    // A dot keeps a light edge whatever its fill, so a faint (free) dot still shows where it
    // is on a dark panel; a solid (taken) dot gets a light core, so taken and free dots differ
    // in their middles to every eye, not by hue alone.
    void dot_marks(Vec2 center, Vec2 size, float rotation, bool solid, float alpha) {
        const float rim = std::max(1.0f, std::min(size.x, size.y) * kDotRimShare);
        out_.stroke_ellipse(center, size, rim, kDotRim.with_alpha(kDotRim.a * alpha), rotation);
        if (solid)
            out_.fill_ellipse(center, size * kDotCoreShare, kDotCore.with_alpha(kDotCore.a * alpha),
                              rotation);
    }

    // Gradients on shapes other than rectangles use the colour at their middle.
    Color tinted(Color col, const engine::UiGradient* gradient) {
        if (!gradient || gradient->stops.empty()) return col;
        sorted_stops(*gradient);
        const auto& st = scratch_.stops;
        Color mid = st.back().color;
        for (std::size_t i = 0; i < st.size(); ++i) {
            if (st[i].position >= 0.5f) {
                if (i == 0) {
                    mid = st[0].color;
                } else {
                    float span = st[i].position - st[i - 1].position;
                    float k = span > 1e-6f ? (0.5f - st[i - 1].position) / span : 1;
                    mid = lerp(st[i - 1].color, st[i].color, k);
                }
                break;
            }
        }
        return multiply(col, mid);
    }

    // Polygons laid out in the rect's own axes: x along the rect, y up (drawn with y down).
    void draw_symbol(int which, Vec2 center, Vec2 size, float rotation, Color col) {
        Vec2 ux{std::cos(rotation), std::sin(rotation)},
            uy{std::sin(rotation), -std::cos(rotation)};
        auto at = [&](float x, float y) {  // x, y in -0.5..0.5, y up
            return center + ux * (x * size.x) + uy * (y * size.y);
        };
        switch (which) {
            case 0: {  // arrow pointing +x: a shaft and a triangular head
                Vec2 shaft[4] = {at(-0.5f, -0.14f), at(0.06f, -0.14f), at(0.06f, 0.14f),
                                 at(-0.5f, 0.14f)};
                out_.fill_polygon(shaft, col);
                out_.fill_triangle(at(0.0f, -0.5f), at(0.5f, 0.0f), at(0.0f, 0.5f), col);
                break;
            }
            case 1:
                out_.fill_triangle(at(-0.5f, -0.5f), at(0.5f, -0.5f), at(0.0f, 0.5f), col);
                break;
            case 2: {
                Vec2 d[4] = {at(0, -0.5f), at(0.5f, 0), at(0, 0.5f), at(-0.5f, 0)};
                out_.fill_polygon(d, col);
                break;
            }
            default: {
                out_.begin_polygon();
                out_.add_point(center, col);
                for (int i = 0; i <= 10; ++i) {
                    float a = kPi * 0.5f + kPi * static_cast<float>(i) / 5.0f;
                    float r = i % 2 == 0 ? 0.5f : 0.2f;
                    out_.add_point(at(std::cos(a) * r, std::sin(a) * r), col);
                }
                out_.end_shape();
                break;
            }
        }
    }

    void draw_radial(const Placed& p, Shape shape, const engine::UiImage& img, float fill,
                     Color col, float ring_width) {
        // Start angle (y down, clockwise positive): 0 bottom, 1 right, 2 top, 3 left.
        static constexpr float kStart[4] = {kPi * 0.5f, 0.0f, -kPi * 0.5f, kPi};
        float start = kStart[std::clamp(img.fill_origin, 0, 3)];
        float sweep = 2 * kPi * fill * (img.fill_clockwise ? 1.0f : -1.0f);
        if (shape == Shape::Circle || shape == Shape::Glow) {
            out_.fill_arc(p.center, p.size, 0, start, sweep, col, p.rotation);
            return;
        }
        if (shape == Shape::Ring) {
            float inner = 1 - 2 * ring_width / std::max(std::min(p.size.x, p.size.y), 1e-3f);
            out_.fill_arc(p.center, p.size, std::max(inner, 0.0f), start, sweep, col, p.rotation);
            return;
        }
        // Rectangles: a fan from the centre to the edge, with the corners the sweep passes.
        Vec2 half = p.size * 0.5f;
        Vec2 ux{std::cos(p.rotation), std::sin(p.rotation)}, uy{-ux.y, ux.x};
        auto edge = [&](float a) {
            float c = std::cos(a), s = std::sin(a);
            float tx = std::fabs(c) > 1e-6f ? half.x / std::fabs(c) : 1e9f;
            float ty = std::fabs(s) > 1e-6f ? half.y / std::fabs(s) : 1e9f;
            float t = std::min(tx, ty);
            return p.center + ux * (c * t) + uy * (s * t);
        };
        float corners[4] = {std::atan2(half.y, half.x), std::atan2(half.y, -half.x),
                            std::atan2(-half.y, -half.x), std::atan2(-half.y, half.x)};
        out_.begin_polygon();
        out_.add_point(p.center, col);
        out_.add_point(edge(start), col);
        // Corners in sweep order.
        float dir = sweep >= 0 ? 1.0f : -1.0f;
        float span = std::fabs(sweep);
        float marks[4];
        for (int i = 0; i < 4; ++i) {
            float d = (corners[i] - start) * dir;
            d = std::fmod(d, 2 * kPi);
            if (d < 0) d += 2 * kPi;
            marks[i] = d;
        }
        std::sort(marks, marks + 4);
        for (float d : marks)
            if (d > 1e-4f && d < span) out_.add_point(edge(start + d * dir), col);
        out_.add_point(edge(start + sweep), col);
        out_.end_shape();
    }

    void draw_text(const engine::UiText& text, const engine::UiRect& rect, const Mat4& m,
                   float alpha, const engine::UiGradient* gradient) {
        if (text.text.empty()) return;
        Color col = text.color;
        col.a *= alpha;
        if (col.a <= 0.002f) return;
        Placed p;
        if (!place_rect(*map_, m, rect.local_min(), rect.local_max(), p)) return;
        float size = text.font_size * p.scale;
        if (size < 2) return;
        PixelRect box{p.center.x - p.size.x * 0.5f, p.center.y - p.size.y * 0.5f, p.size.x,
                      p.size.y};
        if (gradient && gradient->stops.size() >= 1) {
            sorted_stops(*gradient);
            bool vertical = gradient->direction == engine::UiGradient::Direction::Vertical;
            out_.text_gradient(
                text.text, box, size, multiply(col, scratch_.stops.front().color),
                multiply(col, scratch_.stops.back().color),
                vertical ? GradientDirection::Vertical : GradientDirection::Horizontal,
                text.alignment, text.bold);
        } else {
            out_.text(text.text, box, size, col, text.alignment, text.bold);
        }
        Command* c = out_.last();
        if (!c || c->kind != CommandKind::Text) return;
        c->rotation = p.rotation;
        const float rim = text.outline_width < 0
                              ? std::max(kTextRimMin, text.font_size * kTextRimShare)
                              : text.outline_width;
        if (rim <= 0) return;
        Color tone = text.outline_color;
        if (tone.a <= 0) tone = rim_for(c->text_gradient ? lerp(c->color, c->color2, 0.5f) : col);
        // The rim fades with the text.
        tone.a *= col.a;
        out_.outline_last_text(std::max(1.0f, rim * p.scale), tone);
    }

    // Canvas-local point of a world point.
    Vec3 world_to_canvas_local(Vec3 w) const { return map_->root_inverse.transform_point(w); }

    void draw_trail_canvas(const engine::TrailLine& trail, const Mat4& m, float alpha) {
        const std::size_t n = trail.points.size();
        if (n < 2) return;
        // World widths to canvas pixels: the inverse root scale (or the object's own scale).
        float to_canvas =
            trail.use_world_space ? column(map_->root_inverse, 0).length() : column(m, 0).length();
        out_.begin_polyline();
        for (std::size_t i = 0; i < n; ++i) {
            Vec3 local = trail.use_world_space ? world_to_canvas_local(trail.points[i])
                                               : m.transform_point(trail.points[i]);
            Vec2 s;
            if (!map_->to_target(local, s)) continue;
            float k = static_cast<float>(i) / static_cast<float>(n - 1);
            float width = lerp(trail.start_width, trail.end_width, k) * to_canvas * canvas_px();
            Color c = lerp(trail.start_color, trail.end_color, k);
            c.a *= alpha;
            out_.add_point(s, width, c);
        }
        out_.end_shape();
    }

    void draw_particles_canvas(const engine::ParticleEffect& fx, const Mat4& m, float alpha) {
        Vec2 s;
        if (!map_->to_target(m.transform_point({0, 0, 0}), s)) return;
        float ppu = column(map_->root_inverse, 0).length() * canvas_px();
        draw_burst_sparks(fx, s, ppu, fx.start_color, alpha);
    }

    // Target pixels per canvas pixel for the current canvas (on screen).
    float canvas_px() const {
        if (!map_->world) return frame_.canvas_scale();
        Vec3 o = map_->root_world.transform_point({0, 0, 0});
        float upp = column(map_->root_world, 0).length();
        return upp * proj_.pixels_per_unit(std::max(proj_.view(o).z, 1e-3f));
    }

    const engine::Scene& scene_;
    DrawList& out_;
    const Frame& frame_;
    BuildScratch& scratch_;
    Projector proj_;
    const engine::FogSettings* fog_ = nullptr;
    const CanvasMap* map_ = nullptr;
    std::uint32_t sequence_ = 0;
};

}  // namespace

void build_draw_list(const engine::Scene& scene, DrawList& out, const Frame& frame) {
    SceneDrawer(scene, out, frame).run();
}

}  // namespace render
