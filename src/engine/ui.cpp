#include "engine/ui.hpp"

#include "engine/camera.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

constexpr Vec2 mul(Vec2 a, Vec2 b) {
    return {a.x * b.x, a.y * b.y};
}
constexpr Vec2 lerp2(Vec2 a, Vec2 b, Vec2 t) {
    return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}
constexpr Vec2 xy(Vec3 v) {
    return {v.x, v.y};
}

// The rotation that takes x, y, z to right, up and right x up.
Quat rotation_from_basis(Vec3 right, Vec3 up) {
    Vec3 r = right.normalized();
    if (r.sqr_length() == 0) r = {1, 0, 0};
    Vec3 u = (up - r * dot(up, r)).normalized();
    if (u.sqr_length() == 0) u = std::fabs(r.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    Vec3 f = cross(r, u);
    // Columns r, u, f of the rotation matrix.
    float m00 = r.x, m10 = r.y, m20 = r.z;
    float m01 = u.x, m11 = u.y, m21 = u.z;
    float m02 = f.x, m12 = f.y, m22 = f.z;
    Quat q;
    float trace = m00 + m11 + m22;
    if (trace > 0) {
        float s = 0.5f / std::sqrt(trace + 1);
        q = {(m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25f / s};
    } else if (m00 > m11 && m00 > m22) {
        float s = 2 * std::sqrt(1 + m00 - m11 - m22);
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = 2 * std::sqrt(1 + m11 - m00 - m22);
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = 2 * std::sqrt(1 + m22 - m00 - m11);
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

// Solves local (a, b) with origin + a * ex + b * ey = p in the canvas plane: the canvas is seen
// straight on, so depth plays no part.
bool unproject(const Mat4& m, Vec2 p, Vec2& local) {
    Vec3 o = m.transform_point({0, 0, 0});
    Vec3 ex = m.transform_vector({1, 0, 0});
    Vec3 ey = m.transform_vector({0, 1, 0});
    float det = ex.x * ey.y - ex.y * ey.x;
    if (std::fabs(det) < 1e-12f) return false;
    Vec2 d = p - xy(o);
    local = {(d.x * ey.y - d.y * ey.x) / det, (ex.x * d.y - ex.y * d.x) / det};
    return true;
}

bool has_enabled_canvas(const SceneObject& o) {
    bool found = false;
    o.each_component<Canvas>([&](Canvas& c) { found = found || c.enabled(); });
    return found;
}

void collect_graphics(const Transform& t, const Canvas& self, std::vector<UiGraphic*>& out) {
    const SceneObject& o = t.object();
    if (o.is_destroyed() || !o.active_in_hierarchy()) return;
    if (&o != &self.object() && has_enabled_canvas(o)) return;
    o.each_component<UiGraphic>([&](UiGraphic& g) {
        if (g.is_active_and_enabled()) out.push_back(&g);
    });
    for (const Transform* c : t.children())
        collect_graphics(*c, self, out);
}

int depth_of(const Transform* t) {
    int d = 0;
    for (; t->parent(); t = t->parent())
        ++d;
    return d;
}

int index_in(const std::vector<Transform*>& v, const Transform* t) {
    return static_cast<int>(std::find(v.begin(), v.end(), t) - v.begin());
}

// Whether canvas a comes before canvas b in a depth-first walk of the scene (an object's own
// components before its children, components in the order they were added).
bool walked_before(const Scene& scene, const Canvas* a, const Canvas* b) {
    const Transform* ta = &a->transform();
    const Transform* tb = &b->transform();
    if (ta == tb) {
        for (const auto& c : a->object().components())
            if (c.get() == a || c.get() == b) return c.get() == a;
        return false;
    }
    int da = depth_of(ta), db = depth_of(tb);
    for (; da > db; --da) {
        ta = ta->parent();
        if (ta == tb) return false;  // b is an ancestor of a
    }
    for (; db > da; --db) {
        tb = tb->parent();
        if (tb == ta) return true;  // a is an ancestor of b
    }
    while (ta->parent() != tb->parent()) {
        ta = ta->parent();
        tb = tb->parent();
    }
    if (const Transform* p = ta->parent())
        return index_in(p->children(), ta) < index_in(p->children(), tb);
    const std::vector<SceneObject*>& roots = scene.roots();
    return std::find(roots.begin(), roots.end(), &ta->object()) <
           std::find(roots.begin(), roots.end(), &tb->object());
}

// Canvases from the bottom of the pile to the top.
void canvases_of(const Scene& scene, std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : Canvas::registry()) {
        if (!c->is_active_and_enabled()) continue;  // and so never one not yet attached
        const SceneObject& o = c->object();
        if (&c->scene() == &scene && !o.is_destroyed() && o.active_in_hierarchy()) out.push_back(c);
    }
    // Into scene order first, which breaks ties of sort order.
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && walked_before(scene, out[j], out[j - 1]); --j)
            std::swap(out[j], out[j - 1]);
    // A stable insertion sort: few canvases, and std::stable_sort would allocate every frame.
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && out[j]->sort_order < out[j - 1]->sort_order; --j)
            std::swap(out[j], out[j - 1]);
}

std::vector<Canvas*> canvases_of(const Scene& scene) {
    std::vector<Canvas*> out;
    canvases_of(scene, out);
    return out;
}

// Canvas local to canvas points; without a canvas the reference canvas stands in.
Vec2 local_to_canvas_point(const Canvas* c, Vec3 local) {
    const Vec2 size = c ? c->size() : Canvas::kReferenceSize;
    return {local.x + size.x * 0.5f, size.y * 0.5f - local.y};
}

}  // namespace

// ---------------------------------------------------------------- CanvasPlacement

CanvasPlacement CanvasPlacement::in_front_of(Vec3 eye, Quat rotation, float vertical_fov_degrees,
                                             float plane_distance, float canvas_height) {
    CanvasPlacement p;
    p.origin = eye + rotation * Vec3{0, 0, 1} * plane_distance;
    p.right = rotation * Vec3{1, 0, 0};
    p.up = rotation * Vec3{0, 1, 0};
    float height = 2 * plane_distance * std::tan(vertical_fov_degrees * 0.5f * kDegToRad);
    p.units_per_pixel = height / (canvas_height > 0 ? canvas_height : Canvas::kReferenceHeight);
    return p;
}

// ---------------------------------------------------------------- Canvas

Canvas& Canvas::create(Scene& scene, std::string name, SceneObject* parent) {
    SceneObject& o = scene.create_object(std::move(name), parent);
    o.add_component<UiRect>().set_size_delta(kReferenceSize);
    return o.add_component<Canvas>();
}

namespace {
std::vector<Canvas*>& canvas_registry() {
    // Never freed: components may outlive static destruction in a global scene.
    static auto* canvases = new std::vector<Canvas*>;
    return *canvases;
}
}  // namespace

Canvas::Canvas() {
    canvas_registry().push_back(this);
}

Canvas::~Canvas() {
    auto& r = canvas_registry();
    r.erase(std::find(r.begin(), r.end(), this));
}

const std::vector<Canvas*>& Canvas::registry() {
    return canvas_registry();
}

void Canvas::on_create() {
    if (!get_component<UiRect>()) object().add_component<UiRect>().set_size_delta(kReferenceSize);
    fit_screen();
}

void Canvas::on_enable() {
    ++UiRect::rects_removed_;
    fit_screen();
}

void Canvas::on_disable() {
    ++UiRect::rects_removed_;
}

void Canvas::on_destroy() {
    ++UiRect::rects_removed_;
}

void Canvas::late_update() {
    fit_screen();
    apply_placement();
}

void Canvas::set_camera_plane(float distance) {
    plane_distance_ = distance > 0 ? distance : 0;
    apply_placement();
}

void Canvas::set_safe_insets(SafeInsets screen_pixels) {
    insets_px_ = screen_pixels;
    has_insets_ = true;
    fit_screen();
}

void Canvas::fit_screen() {
    // What the fit is worked out from: the same as last time gives the same canvas.
    const FitInputs in{screen_viewport(), screen_size(),
                       has_insets_ ? insets_px_ : scene().input.safe_insets()};
    if (fitted_ && std::memcmp(&in, &fit_inputs_, sizeof in) == 0) return;
    fit_inputs_ = in;
    fitted_ = true;
    const CanvasFit fit(in.viewport);
    const Vec2 size = fit.size();
    // The insets are measured from the screen's edges; bars around the canvas take their
    // share of them.
    const SafeInsets px = in.insets;
    const PixelRect c = fit.canvas_rect();
    const Vec2 screen = in.screen;
    const float s = fit.scale();
    auto clear = [s](float inset, float bar) { return std::max(0.0f, (inset - bar) / s); };
    SafeInsets safe{clear(px.top, c.y), clear(px.right, screen.x - c.x - c.w),
                    clear(px.bottom, screen.y - c.y - c.h), clear(px.left, c.x)};
    // Insets that meet leave a sliver in the middle, never a rect turned inside out.
    auto fit_pair = [](float& a, float& b, float room) {
        if (a + b > room) {
            const float k = room / (a + b);
            a *= k, b *= k;
        }
    };
    fit_pair(safe.left, safe.right, size.x);
    fit_pair(safe.top, safe.bottom, size.y);
    if (size == size_ && safe == safe_) return;
    size_ = size;
    safe_ = safe;
    UiRect::size_epoch_++;
    if (UiRect* root = get_component<UiRect>()) root->set_size_delta(size);
    apply_placement();
}

PixelRect Canvas::safe_rect() const {
    return {safe_.left, safe_.top, size_.x - safe_.left - safe_.right,
            size_.y - safe_.top - safe_.bottom};
}

void Canvas::set_placement(const CanvasPlacement& placement) {
    provider_ = nullptr;
    fixed_ = placement;
    has_fixed_ = true;
    apply_placement();
}

void Canvas::set_placement_provider(std::function<CanvasPlacement()> provider) {
    provider_ = std::move(provider);
    has_fixed_ = false;
    apply_placement();
}

void Canvas::clear_placement() {
    provider_ = nullptr;
    has_fixed_ = false;
}

void Canvas::apply_placement() {
    if (!has_placement()) {
        if (plane_distance_ <= 0) return;
        // Which camera the parent holds changes only with a change of shape here (a move to
        // another parent) or on the parent (a component added, removed or switched).
        const Transform* up = transform().parent();
        const PlaneCameraKey cam_key{up, transform().own_reshape(), up ? up->own_reshape() : 0};
        if (!plane_camera_known_ || !(cam_key == plane_camera_key_)) {
            plane_camera_ = up ? up->object().get_component<Camera>() : nullptr;
            plane_camera_key_ = cam_key;
            plane_camera_known_ = true;
        }
        const Camera* cam = plane_camera_;
        if (!cam) return;
        const float d = plane_distance_;
        // Worked out again only when the view's angle, the distance or the canvas's height
        // changed (bit for bit: a NaN still counts as a change).
        const PlaneKey key{cam->field_of_view, d, size_.y};
        if (!plane_known_ || std::memcmp(&key, &plane_key_, sizeof key) != 0) {
            plane_units_ =
                2 * d * std::tan(cam->field_of_view * 0.5f * kDegToRad) / std::max(size_.y, 1.0f);
            plane_key_ = key;
            plane_known_ = true;
        }
        const float units = plane_units_;
        Transform& t = transform();
        // Nothing moved the root since the same placement was written: it holds it still.
        if (plane_written_ && plane_written_stamp_ == t.own_stamp() &&
            std::memcmp(&key, &plane_written_key_, sizeof key) == 0)
            return;
        t.set_local_position({0, 0, d});
        t.set_local_rotation({});
        t.set_local_scale({units, units, units});
        plane_written_ = true;
        plane_written_stamp_ = t.own_stamp();
        plane_written_key_ = key;
        return;
    }
    CanvasPlacement p = provider_ ? provider_() : fixed_;
    Transform& t = transform();
    // The same placement on a chain that did not move since it was applied would write what
    // is there already.
    if (placed_stamp_ != 0 && t.chain_stamp() == placed_stamp_ &&
        std::memcmp(&p, &placed_, sizeof p) == 0)
        return;
    t.set_position(p.origin);
    t.set_rotation(rotation_from_basis(p.right, p.up));
    Vec3 parent_scale{1, 1, 1};
    if (Transform* parent = t.parent()) parent_scale = parent->lossy_scale();
    auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
    float s = p.units_per_pixel;
    t.set_local_scale({div(s, parent_scale.x), div(s, parent_scale.y), div(s, parent_scale.z)});
    placed_ = p;
    placed_stamp_ = t.chain_stamp();
}

void Canvas::set_screen_size(Vec2 size) {
    screen_size_ = size;
    has_screen_size_ = true;
    fit_screen();
}

Vec2 Canvas::screen_size() const {
    return has_screen_size_ ? screen_size_ : scene().input.screen_size();
}

void Canvas::set_screen_viewport(float x, float y, float w, float h) {
    viewport_ = {x, y, w, h};
    has_viewport_ = true;
    fit_screen();
}

void Canvas::clear_screen_viewport() {
    has_viewport_ = false;
    fit_screen();
}

PixelRect Canvas::screen_viewport() const {
    if (has_viewport_) return viewport_;
    Vec2 s = screen_size();
    return {0, 0, s.x, s.y};
}

float Canvas::screen_scale() const {
    return CanvasFit(screen_viewport()).scale();
}

PixelRect Canvas::canvas_on_screen() const {
    return CanvasFit(screen_viewport()).canvas_rect();
}

Vec2 Canvas::screen_to_canvas(Vec2 screen) const {
    return CanvasFit(screen_viewport()).to_canvas(screen);
}

Vec2 Canvas::canvas_to_screen(Vec2 canvas_point) const {
    return CanvasFit(screen_viewport()).to_pixels(canvas_point);
}

PixelRect Canvas::canvas_to_screen(const PixelRect& canvas_rect) const {
    Vec2 p = canvas_to_screen(Vec2{canvas_rect.x, canvas_rect.y});
    float s = screen_scale();
    return {p.x, p.y, canvas_rect.w * s, canvas_rect.h * s};
}

Vec2 Canvas::screen_to_canvas_local(Vec2 screen) const {
    return canvas_to_local(screen_to_canvas(screen));
}

Mat4 Canvas::canvas_matrix(const Transform& t) const {
    const Transform& root = transform();
    Mat4 m;
    if (t.matrix_to(root, m)) return m;
    // Not below this canvas: go through the world.
    return root.world_matrix().inverse_affine() * t.world_matrix();
}

std::vector<UiGraphic*> Canvas::graphics_in_draw_order() const {
    std::vector<UiGraphic*> out;
    collect_graphics(transform(), *this, out);
    return out;
}

std::vector<UiGraphic*> Canvas::raycast(Vec2 screen) const {
    return raycast_canvas(screen_to_canvas(screen));
}

// ---------------------------------------------------------------- hit list

bool Canvas::HitRect::catches(Vec2 p) const {
    if (!can_hit) return false;
    if (boxed && !(p.x >= box_lo.x && p.x <= box_hi.x && p.y >= box_lo.y && p.y <= box_hi.y))
        return false;
    // Solves local (a, b) with origin + a * ex + b * ey = p: the canvas is seen straight on,
    // so depth plays no part.
    const Vec2 d = p - origin;
    const Vec2 local{(d.x * ey.y - d.y * ey.x) / det, (ex.x * d.y - ex.y * d.x) / det};
    return local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y;
}

void Canvas::place_matrix(HitRect& h) const {
    const Mat4 m = canvas_matrix(*h.transform);
    const Vec3 o = m.transform_point({0, 0, 0});
    const Vec3 ex = m.transform_vector({1, 0, 0});
    const Vec3 ey = m.transform_vector({0, 1, 0});
    h.origin = xy(o);
    h.ex = xy(ex);
    h.ey = xy(ey);
    h.det = ex.x * ey.y - ex.y * ey.x;
    h.can_hit = !(std::fabs(h.det) < 1e-12f);
}

void Canvas::place_box(HitRect& h) {
    // A box around the rect rejects most points with four compares. It is kept only where
    // rounding cannot make it disagree with the exact test: finite, and not so sheared that
    // the solve above magnifies rounding beyond the box's margin.
    h.boxed = false;
    if (!h.can_hit) return;
    Vec2 lo{0, 0}, hi{0, 0};
    bool first = true;
    for (float a : {h.lo.x, h.hi.x})
        for (float b : {h.lo.y, h.hi.y}) {
            const Vec2 c = h.origin + h.ex * a + h.ey * b;
            lo = first ? c : Vec2{std::min(lo.x, c.x), std::min(lo.y, c.y)};
            hi = first ? c : Vec2{std::max(hi.x, c.x), std::max(hi.y, c.y)};
            first = false;
        }
    const float axes = h.ex.length() * h.ey.length();
    const float margin = 1e-3f * (1 + std::fabs(lo.x) + std::fabs(lo.y) + std::fabs(hi.x) +
                                  std::fabs(hi.y) + std::fabs(h.origin.x) + std::fabs(h.origin.y));
    const bool finite = std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) &&
                        std::isfinite(hi.y) && std::isfinite(axes);
    if (finite && axes <= 4 * std::fabs(h.det)) {
        h.box_lo = lo - Vec2{margin, margin};
        h.box_hi = hi + Vec2{margin, margin};
        h.boxed = true;
    }
}

void Canvas::settle(HitRect& h) const {
    if (h.moved) place_matrix(h);
    if (h.resized) {
        Vec2 lo, hi;
        h.rect->local_bounds(lo, hi);
        // Bit for bit: the same bounds on an unmoved rect leave its box as it is.
        const bool same =
            std::memcmp(&lo, &h.lo, sizeof lo) == 0 && std::memcmp(&hi, &h.hi, sizeof hi) == 0;
        h.lo = lo;
        h.hi = hi;
        if (same && !h.moved) {
            h.resized = false;
            return;
        }
    }
    place_box(h);
    h.moved = h.resized = false;
}

namespace {

// What a component is to the hit list, asked once per class: a walk of every object's
// components for three kinds at a time is most of what making the list costs.
enum : std::uint8_t { kCanvas = 1, kGroup = 2, kGraphic = 4, kAsked = 8 };

std::uint8_t hit_kind_of_class(Component& c) {
    return static_cast<std::uint8_t>(kAsked | (dynamic_cast<Canvas*>(&c) ? kCanvas : 0) |
                                     (dynamic_cast<UiGroup*>(&c) ? kGroup : 0) |
                                     (dynamic_cast<UiGraphic*>(&c) ? kGraphic : 0));
}

// Outside the function: a static inside it would be checked for its start on every call.
std::vector<std::uint8_t> known_hit_kinds;

std::uint8_t ask_hit_kind(Component& c) {
    if (!c.has_class_index()) return hit_kind_of_class(c);
    const std::uint32_t i = c.class_index();
    if (i >= known_hit_kinds.size()) known_hit_kinds.resize(i + 1, 0);
    return known_hit_kinds[i] = hit_kind_of_class(c);
}

inline std::uint8_t hit_kind(Component& c) {
    const std::uint32_t i = c.class_index();
    if (c.has_class_index() && i < known_hit_kinds.size() && known_hit_kinds[i])
        return known_hit_kinds[i];
    return ask_hit_kind(c);
}

}  // namespace

void Canvas::add_hits(const Transform& t, bool blocks_above, std::int64_t old,
                      std::size_t old_first, std::uint64_t since) const {
    const SceneObject& o = t.object();
    if (o.is_destroyed() || !o.active_in_hierarchy()) return;
    // What groups_block_raycasts() says, carried down the walk; a nested canvas is left to
    // itself.
    bool blocks = blocks_above;
    bool graphics = false;
    for (const auto& up : o.components()) {
        const std::uint8_t kind = hit_kind(*up);
        if ((kind & kCanvas) && up->enabled() && &o != &object()) return;
        if ((kind & kGroup) && up->enabled() && !static_cast<UiGroup&>(*up).blocks_raycasts())
            blocks = false;
        graphics = graphics || (kind & kGraphic);
    }
    const std::size_t node = hit_nodes_.size();
    const std::size_t first = hit_rects_.size();
    hit_nodes_.push_back({&t, 0, 0, 0, blocks});
    if (blocks && graphics)
        for (const auto& up : o.components()) {
            if (!(hit_kind(*up) & kGraphic) || !up->is_active_and_enabled()) continue;
            auto& g = static_cast<UiGraphic&>(*up);
            const UiRect* r = g.raycast_target() ? g.rect() : nullptr;
            if (!r) continue;
            // Placed when a hit test first reaches it.
            HitRect& h = hit_rects_.emplace_back();
            h.graphic = &g;
            h.rect = r;
            h.transform = &t;
        }
    const auto own = static_cast<std::uint32_t>(hit_rects_.size() - first);
    // Below a node that changed shape, the subtrees that did not are taken from the old list
    // as they were; their blocking is this node's, so it must not have changed either.
    if (old >= 0 && old_nodes_[static_cast<std::size_t>(old)].blocks != blocks) old = -1;
    if (old < 0) {
        for (const Transform* c : t.children())
            add_hits(*c, blocks, -1, 0, since);
    } else {
        const auto at = static_cast<std::size_t>(old);
        const std::size_t old_end = at + old_nodes_[at].size;
        const std::size_t children_first = old_first + old_nodes_[at].own;
        std::size_t cursor = at + 1, cursor_rect = children_first;
        for (const Transform* c : t.children()) {
            // The child's old node, if it had one: children that did not change keep their
            // order, so the search for one goes on from the last found.
            const bool same = !c->reshaped_below_since(since);
            std::size_t k = same ? cursor : at + 1, k_rect = same ? cursor_rect : children_first;
            for (; k < old_end && old_nodes_[k].transform != c; k += old_nodes_[k].size)
                k_rect += old_nodes_[k].rects;
            const bool found = k < old_end;
            if (!same) {
                // An object new here (made, or moved in, since) has nothing to take: its old
                // node, if the address matches one, was another object's.
                const bool take = found && !(c->own_reshape() > since);
                add_hits(*c, blocks, take ? static_cast<std::int64_t>(k) : -1, k_rect, since);
                continue;
            }
            if (!found) continue;  // switched off (or a canvas of its own), and still so
            // Nodes count their subtree and its rects rather than pointing into the list, so
            // an unchanged subtree is copied as it stands.
            const HitNode& from = old_nodes_[k];
            hit_nodes_.insert(hit_nodes_.end(), old_nodes_.begin() + static_cast<long>(k),
                              old_nodes_.begin() + static_cast<long>(k + from.size));
            hit_rects_.insert(hit_rects_.end(), old_rects_.begin() + static_cast<long>(k_rect),
                              old_rects_.begin() + static_cast<long>(k_rect + from.rects));
            cursor = k + from.size;
            cursor_rect = k_rect + from.rects;
        }
    }
    // Nodes holding nothing that catches the pointer are kept too: when something below them
    // changes shape, what did not change is copied rather than walked again.
    HitNode& n = hit_nodes_[node];
    n.size = static_cast<std::uint32_t>(hit_nodes_.size() - node);
    n.rects = static_cast<std::uint32_t>(hit_rects_.size() - first);
    n.own = own;
}

namespace {

// Puts `from` in place of the `count` elements of `v` at `at`.
template <class T>
void splice(std::vector<T>& v, std::size_t at, std::size_t count, const std::vector<T>& from) {
    const auto pos = v.begin() + static_cast<long>(at);
    const std::size_t common = std::min(count, from.size());
    std::copy(from.begin(), from.begin() + static_cast<long>(common), pos);
    if (count > from.size())
        v.erase(pos + static_cast<long>(common), pos + static_cast<long>(count));
    else
        v.insert(pos + static_cast<long>(common), from.begin() + static_cast<long>(common),
                 from.end());
}

}  // namespace

Canvas::Span Canvas::rebuild(std::size_t i, std::size_t r, Span was, const Transform& t,
                             bool blocks_above, bool reuse, std::uint64_t since) const {
    old_nodes_.assign(hit_nodes_.begin() + static_cast<long>(i),
                      hit_nodes_.begin() + static_cast<long>(i + was.nodes));
    old_rects_.assign(hit_rects_.begin() + static_cast<long>(r),
                      hit_rects_.begin() + static_cast<long>(r + was.rects));
    // add_hits() writes to the list: it gets an empty one while the whole is put aside.
    hit_nodes_.swap(spare_nodes_);
    hit_rects_.swap(spare_rects_);
    hit_nodes_.clear();
    hit_rects_.clear();
    add_hits(t, blocks_above, reuse && was.nodes > 0 ? 0 : -1, 0, since);
    hit_nodes_.swap(spare_nodes_);
    hit_rects_.swap(spare_rects_);
    splice(hit_nodes_, i, was.nodes, spare_nodes_);
    splice(hit_rects_, r, was.rects, spare_rects_);
    // The ways to rects change only where rects come or go: a part made again that holds
    // none, before and after (a trail, a marker), leaves them as they are.
    if (was.rects > 0 || !spare_rects_.empty()) paths_stale_ = true;
    return {spare_nodes_.size(), spare_rects_.size()};
}

Canvas::Span Canvas::reshape_below(std::size_t i, std::size_t r, bool blocks_above,
                                   std::uint64_t since) const {
    const Transform& t = *hit_nodes_[i].transform;
    const bool blocks = hit_nodes_[i].blocks;
    const Span was{hit_nodes_[i].size, hit_nodes_[i].rects};
    std::size_t end = i + was.nodes;
    // The children must still stand in their nodes' order: walking both, a child without a
    // node where it stands (switched off, or new) is passed by; the nodes left over at the
    // end must all be of children that went away, or children were reordered and the
    // subtree is made again, taking what it can. A node of a child that went away before
    // one that still has its node is left over too, which counts as a reorder. Nodes are
    // only compared, never followed, as their objects may be gone. One pass, and a search
    // only for what is left over: a panel of many children, most of them switched off,
    // would otherwise search its nodes once for each of them.
    {
        const std::vector<Transform*>& children = t.children();
        std::size_t ci = i + 1;
        for (const Transform* c : children)
            if (ci < end && hit_nodes_[ci].transform == c) ci += hit_nodes_[ci].size;
        for (std::size_t k = ci; k < end; k += hit_nodes_[k].size)
            if (std::find(children.begin(), children.end(), hit_nodes_[k].transform) !=
                children.end())
                return rebuild(i, r, was, t, blocks_above, true, since);
    }
    std::size_t ci = i + 1, cr = r + hit_nodes_[i].own;
    std::size_t rects_end = r + was.rects;
    for (const Transform* c : t.children()) {
        const bool has_node = ci < end && hit_nodes_[ci].transform == c;
        if (!c->reshaped_below_since(since)) {
            if (has_node) {
                cr += hit_nodes_[ci].rects;
                ci += hit_nodes_[ci].size;
            }
            continue;  // without a node: switched off (or a canvas of its own), and still so
        }
        const Span before = has_node ? Span{hit_nodes_[ci].size, hit_nodes_[ci].rects} : Span{};
        // An object that changed shape itself is walked afresh (it may be another object at
        // the same address); one changed only below keeps what did not change.
        const Span now = has_node && !(c->own_reshape() > since)
                             ? reshape_below(ci, cr, blocks, since)
                             : rebuild(ci, cr, before, *c, blocks, false, since);
        end = end + now.nodes - before.nodes;
        rects_end = rects_end + now.rects - before.rects;
        ci += now.nodes;
        cr += now.rects;
    }
    // What is left belonged to children that went away.
    if (ci < end) {
        if (rects_end > cr) paths_stale_ = true;
        hit_nodes_.erase(hit_nodes_.begin() + static_cast<long>(ci),
                         hit_nodes_.begin() + static_cast<long>(end));
        hit_rects_.erase(hit_rects_.begin() + static_cast<long>(cr),
                         hit_rects_.begin() + static_cast<long>(rects_end));
        end = ci;
        rects_end = cr;
    }
    HitNode& n = hit_nodes_[i];
    n.size = static_cast<std::uint32_t>(end - i);
    n.rects = static_cast<std::uint32_t>(rects_end - r);
    return {n.size, n.rects};
}

std::vector<Canvas::HitRect>& Canvas::hit_rects() const {
    const Scene& s = scene();
    const Transform& root = transform();
    // The tree below changed shape, or the objects above did (their groups count): the list
    // is made again. Changes elsewhere in the scene leave it as it is.
    const std::uint64_t since = hit_stamp_;
    bool anew = hit_scene_ != &s;
    for (const Transform* up = root.parent(); up && !anew; up = up->parent())
        anew = up->own_reshape() > since;
    if (anew || root.reshaped_below_since(since)) {
        // Only the subtrees that changed shape are walked again (all of them when the objects
        // above changed), in place; the rest stays, and is placed again below if it moved
        // meanwhile.
        hit_stamp_ = Transform::read_stamp();
        const bool have = !hit_nodes_.empty() && hit_nodes_[0].transform == &root;
        if (anew) {
            const SceneObject* above = object().parent();
            root_blocks_above_ = !above || groups_block_raycasts(*above);
        }
        if (!anew && have && !(root.own_reshape() > since)) {
            reshape_below(0, 0, root_blocks_above_, since);
        } else {
            const Span all{hit_nodes_.size(), hit_rects_.size()};
            rebuild(0, 0, all, root, root_blocks_above_, !anew && have, since);
        }
        hit_scene_ = &s;
        refresh_hits(since);
    }
    // A size or a pivot changed somewhere: every rect's bounds are asked again, and those
    // that changed get a new box.
    if (hit_sizes_ != UiRect::size_epoch_) {
        for (HitRect& h : hit_rects_)
            h.resized = true;
        hit_sizes_ = UiRect::size_epoch_;
    }
    if (!root.changed_below_since(hit_stamp_)) return hit_rects_;
    hit_stamp_ = Transform::read_stamp();
    refresh_hits(since);
    return hit_rects_;
}

void Canvas::make_paths() const {
    // Nodes holding no rect in their subtree are left out, their subtrees passed by whole;
    // each kept node counts the kept nodes of its subtree, closed once the walk leaves it.
    hit_paths_.clear();
    path_open_.clear();
    std::uint32_t r = 0;
    auto close_to = [&](std::size_t j) {
        while (!path_open_.empty() && path_open_.back().end <= j) {
            const std::uint32_t e = path_open_.back().entry;
            hit_paths_[e].size = static_cast<std::uint32_t>(hit_paths_.size()) - e;
            path_open_.pop_back();
        }
    };
    for (std::size_t j = 0; j < hit_nodes_.size();) {
        close_to(j);
        const HitNode& n = hit_nodes_[j];
        if (n.rects == 0) {
            j += n.size;
            continue;
        }
        path_open_.push_back({static_cast<std::uint32_t>(hit_paths_.size()),
                              static_cast<std::uint32_t>(j + n.size)});
        hit_paths_.push_back({n.transform, 0, r, n.rects});
        r += n.own;
        ++j;
    }
    close_to(hit_nodes_.size());
    paths_stale_ = false;
}

void Canvas::refresh_hits(std::uint64_t since) const {
    // Only placements moved: the rects below each moved transform are to be placed again.
    // The root's own placement does not count, as hits are worked out in its space. The walk
    // goes only along the ways to rects, passing by the rest of the tree.
    if (paths_stale_) make_paths();
    const Transform& root = transform();
    std::size_t i = 0;
    while (i < hit_paths_.size()) {
        const HitPath& n = hit_paths_[i];
        if (!n.transform->changed_below_since(since)) {
            i += n.size;
        } else if (n.transform != &root && n.transform->own_stamp() > since) {
            for (std::size_t k = n.first; k < n.first + n.rects; ++k)
                hit_rects_[k].moved = true;
            i += n.size;
        } else {
            ++i;
        }
    }
}

UiGraphic* Canvas::hit_at_local(Vec2 p) const {
    std::vector<HitRect>& hits = hit_rects();
    // Topmost first; a rect moved since the last test is placed as the walk reaches it, so
    // the rects below the one hit wait until a test needs them.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
        if (it->moved || it->resized) settle(*it);
        if (it->catches(p)) return it->graphic;
    }
    return nullptr;
}

std::vector<UiGraphic*> Canvas::raycast_canvas(Vec2 canvas_point) const {
    std::vector<UiGraphic*> hits;
    const Vec2 p = canvas_to_local(canvas_point);
    std::vector<HitRect>& all = hit_rects();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (it->moved || it->resized) settle(*it);
        if (it->catches(p)) hits.push_back(it->graphic);
    }
    return hits;
}

UiGraphic* Canvas::raycast_top(Vec2 screen) const {
    return hit_at_local(canvas_to_local(screen_to_canvas(screen)));
}

const std::vector<UiGraphic*>& Canvas::graphics() const {
    const std::uint64_t version = scene().structure_version();
    if (graphics_version_ != version) {
        graphics_.clear();
        collect_graphics(transform(), *this, graphics_);
        graphics_version_ = version;
    }
    return graphics_;
}

UiGraphic* Canvas::raycast_top(Vec2 screen, std::vector<UiGraphic*>&) const {
    return raycast_top(screen);
}

// ---------------------------------------------------------------- UiRect

Canvas* UiRect::canvas() const {
    // Disabled and inactive canvases count too: only the tree's shape moves the answer.
    const std::uint64_t structure = scene().tree_version();
    if (canvas_structure_ != structure) {
        // What the parent rect found above it, unless this object holds one: a tree woken
        // from its top asks each parent just before its children.
        if (Canvas* own = get_component<Canvas>())
            canvas_ = own;
        else if (const UiRect* p = parent_rect())
            canvas_ = p->canvas();
        else
            canvas_ = object().get_component_in_parent<Canvas>();
        canvas_structure_ = structure;
    }
    return canvas_;
}

UiRect* UiRect::parent_rect() const {
    // Which rect the parent object holds changes only with a change of shape here (a move to
    // another parent) or on the parent (a component added, removed or switched).
    const Transform& t = transform();
    const Transform* up = t.parent();
    const ParentKey key{up, t.own_reshape(), up ? up->own_reshape() : 0};
    if (!parent_known_ || !(key == parent_key_)) {
        parent_ = up ? up->object().get_component<UiRect>() : nullptr;
        parent_key_ = key;
        parent_known_ = true;
    }
    return parent_;
}

void UiRect::parent_frame(Vec2& min, Vec2& size) const {
    UiRect* p = parent_rect();
    if (!p) {
        min = size = {};
        return;
    }
    // local_min() from the one size asked for.
    size = p->rect_size();
    min = mul(size, p->pivot_) * -1.0f;
    if (!in_safe_area_) return;
    if (const Canvas* c = canvas()) {
        const SafeInsets in = c->safe_insets();
        min = min + Vec2{in.left, in.bottom};
        size = size - Vec2{in.left + in.right, in.top + in.bottom};
    }
}

Vec2 UiRect::parent_size() const {
    Vec2 min, size;
    parent_frame(min, size);
    return size;
}

void UiRect::set_in_safe_area(bool on) {
    adopt_transform();
    in_safe_area_ = on;
    sizes_changed();
    apply_layout();
}

Vec2 UiRect::rect_size() const {
    // Switching objects on or off moves no size: the tree's shape and the size count do.
    const std::uint64_t structure = scene().tree_version();
    if (size_known_ && size_structure_ == structure && size_at_epoch_ == size_epoch_) return size_;
    // Some size or the tree changed somewhere since: this size stands unless its own inputs,
    // its parent rect or that rect's size changed. A rect in the safe area hangs on its
    // canvas as well and is worked out again.
    const UiRect* p = parent_rect();
    std::uint64_t parent_version = 0;
    if (p) {
        p->rect_size();
        parent_version = p->size_version_;
    }
    if (!size_known_ || in_safe_area_ || p != size_parent_ ||
        parent_version != size_parent_version_) {
        const Vec2 size = mul(anchor_max_ - anchor_min_, parent_size()) + size_delta_;
        // Bit for bit: only a new value moves the version the rects below compare.
        if (!size_known_ || std::memcmp(&size, &size_, sizeof size) != 0)
            size_version_ = ++size_versions_;
        size_ = size;
        size_known_ = true;
        size_parent_ = p;
        size_parent_version_ = parent_version;
    }
    size_structure_ = structure;
    size_at_epoch_ = size_epoch_;
    return size_;
}

Vec2 UiRect::local_min() const {
    return mul(rect_size(), pivot_) * -1.0f;
}

Vec2 UiRect::local_max() const {
    return mul(rect_size(), Vec2{1 - pivot_.x, 1 - pivot_.y});
}

void UiRect::local_bounds(Vec2& lo, Vec2& hi) const {
    const Vec2 size = rect_size();
    lo = mul(size, pivot_) * -1.0f;
    hi = mul(size, Vec2{1 - pivot_.x, 1 - pivot_.y});
}

Vec2 UiRect::reference_point() const {
    Vec2 min, size;
    parent_frame(min, size);
    return min + mul(lerp2(anchor_min_, anchor_max_, pivot_), size);
}

Vec2 UiRect::anchored_position() const {
    if (laid_out_) {
        Vec2 now = xy(transform().local_position());
        if (now != written_) {
            Vec2 ref = transform().parent() == written_parent_ ? written_ref_ : reference_point();
            return now - ref;
        }
    }
    return anchored_position_;
}

void UiRect::adopt_transform() {
    // Code that moved the Transform directly keeps that place: it becomes the anchored position.
    anchored_position_ = anchored_position();
}

bool UiRect::layout_holds() const {
    if (!laid_out_ || laid_rects_removed_ != rects_removed_) return false;
    const Transform& t = transform();
    if (t.changed_below_since(laid_since_)) return false;
    // Up to the canvas root: a rect's frame hangs on the rects above it, and none of them may
    // have moved to another parent (nor, as stamps cannot tell that from a move, moved at
    // all). What holds the canvas plays no part in its layout.
    const Canvas* c = canvas();
    const Transform* top = c ? &c->transform() : nullptr;
    for (const Transform* up = t.parent(); up; up = up->parent()) {
        if (up->own_stamp() > laid_since_) return false;
        if (up == top) break;
    }
    return true;
}

bool UiRect::holds_canvas() const {
    // Components come and go only with a change of shape of the object.
    // Either key holding is enough: switching the object on or off reshapes it, creating
    // objects elsewhere moves the tree.
    const std::uint64_t shape = transform().own_reshape();
    const std::uint64_t tree = scene().tree_version();
    if (!holds_canvas_known_ || (holds_canvas_shape_ != shape && holds_canvas_tree_ != tree)) {
        holds_canvas_ = get_component<Canvas>() != nullptr;
        holds_canvas_known_ = true;
    }
    holds_canvas_shape_ = shape;
    holds_canvas_tree_ = tree;
    return holds_canvas_;
}

void UiRect::apply_layout() {
    if (!holds_canvas()) {
        Transform& t = transform();
        // The frame in the parent moves only with a size or pivot (the size count), the
        // tree's shape or, in the safe area, the canvas's insets: a rect moved again and
        // again (a piece of confetti) adds its offset to the reference it worked out last.
        const std::uint64_t tree = scene().tree_version();
        const bool frame_holds = laid_out_ && !in_safe_area_ && ref_sizes_ == size_epoch_ &&
                                 ref_tree_ == tree && written_parent_ == t.parent();
        const Vec2 ref = frame_holds ? written_ref_ : reference_point();
        Vec2 pos = ref + anchored_position_;
        t.set_local_position({pos.x, pos.y, t.local_position().z});
        written_ = pos;
        written_ref_ = ref;
        written_parent_ = t.parent();
        ref_sizes_ = size_epoch_;
        ref_tree_ = tree;
        laid_out_ = true;
    }
    for (Transform* c : transform().children())
        if (UiRect* r = c->object().get_component<UiRect>()) r->layout();
    laid_since_ = Transform::read_stamp();
    laid_rects_removed_ = rects_removed_;
}

void UiRect::layout() {
    adopt_transform();
    apply_layout();
}

void UiRect::set_anchor_min(Vec2 v) {
    adopt_transform();
    anchor_min_ = v;
    sizes_changed();
    apply_layout();
}

void UiRect::set_anchor_max(Vec2 v) {
    adopt_transform();
    anchor_max_ = v;
    sizes_changed();
    apply_layout();
}

void UiRect::set_anchors(Vec2 min, Vec2 max) {
    adopt_transform();
    anchor_min_ = min;
    anchor_max_ = max;
    sizes_changed();
    apply_layout();
}

void UiRect::set_pivot(Vec2 v) {
    adopt_transform();
    pivot_ = v;
    ++size_epoch_;  // the rect's extent around its origin moved
    apply_layout();
}

void UiRect::set_anchored_position(Vec2 v) {
    anchored_position_ = v;
    apply_layout();
}

void UiRect::set_size_delta(Vec2 v) {
    adopt_transform();
    size_delta_ = v;
    sizes_changed();
    apply_layout();
}

void UiRect::set_frame(Vec2 anchor_min, Vec2 anchor_max, Vec2 size_delta, Vec2 anchored_position) {
    // What the setters adopt from a moved Transform is overwritten by the last of them.
    anchor_min_ = anchor_min;
    anchor_max_ = anchor_max;
    size_delta_ = size_delta;
    anchored_position_ = anchored_position;
    sizes_changed();
    apply_layout();
}

void UiRect::set_size(Vec2 size) {
    adopt_transform();
    size_delta_ = size - mul(anchor_max_ - anchor_min_, parent_size());
    sizes_changed();
    apply_layout();
}

Vec2 UiRect::offset_min() const {
    return anchored_position() - mul(size_delta_, pivot_);
}

Vec2 UiRect::offset_max() const {
    return anchored_position() + mul(size_delta_, Vec2{1 - pivot_.x, 1 - pivot_.y});
}

void UiRect::set_offsets(Vec2 min, Vec2 max) {
    size_delta_ = max - min;
    anchored_position_ = min + mul(size_delta_, pivot_);
    sizes_changed();
    apply_layout();
}

void UiRect::stretch_to_parent() {
    anchor_min_ = {0, 0};
    anchor_max_ = {1, 1};
    sizes_changed();
    set_offsets({0, 0}, {0, 0});
}

Vec3 UiRect::world_position() const {
    return transform().position();
}

std::array<Vec3, 4> UiRect::world_corners() const {
    Vec2 lo = local_min(), hi = local_max();
    const Transform& t = transform();
    return {t.transform_point({lo.x, lo.y, 0}), t.transform_point({lo.x, hi.y, 0}),
            t.transform_point({hi.x, hi.y, 0}), t.transform_point({hi.x, lo.y, 0})};
}

std::array<Vec2, 4> UiRect::canvas_corners() const {
    // Kept while nothing they are worked out from moved: a placement on the way up to the
    // canvas (where the canvas itself sits plays no part), a size or pivot (the size count),
    // the tree's shape or the canvas's size.
    const Canvas* c = canvas();
    std::uint64_t chain = 0;
    if (c) {
        const Transform* root = &c->transform();
        for (const Transform* t = &transform(); t && t != root; t = t->parent())
            chain = std::max(chain, t->own_stamp());
    } else {
        chain = transform().chain_stamp();
    }
    const CornersKey key{chain, size_epoch_, scene().structure_version(),
                         c ? c->size() : Canvas::kReferenceSize};
    if (corners_known_ && key == corners_key_) return corners_;
    Vec2 lo, hi;
    local_bounds(lo, hi);
    // Without a canvas, world space stands for canvas local space.
    Mat4 m = c ? c->canvas_matrix(transform()) : transform().world_matrix();
    corners_ = {local_to_canvas_point(c, m.transform_point({lo.x, lo.y, 0})),
                local_to_canvas_point(c, m.transform_point({lo.x, hi.y, 0})),
                local_to_canvas_point(c, m.transform_point({hi.x, hi.y, 0})),
                local_to_canvas_point(c, m.transform_point({hi.x, lo.y, 0}))};
    corners_key_ = key;
    corners_known_ = true;
    return corners_;
}

PixelRect UiRect::rect_in_canvas() const {
    std::array<Vec2, 4> c = canvas_corners();
    Vec2 lo = c[0], hi = c[0];
    for (Vec2 p : c) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool UiRect::contains_canvas_point(Vec2 canvas_point) const {
    const Canvas* c = canvas();
    Mat4 m = c ? c->canvas_matrix(transform()) : transform().world_matrix();
    Vec2 local;
    const Vec2 size = c ? c->size() : Canvas::kReferenceSize;
    const Vec2 p{canvas_point.x - size.x * 0.5f, size.y * 0.5f - canvas_point.y};
    if (!unproject(m, p, local)) return false;
    Vec2 lo = local_min(), hi = local_max();
    return local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y;
}

// ---------------------------------------------------------------- groups, gradient

void UiGroup::tell_watchers() {
    std::vector<Watch> told;
    told.swap(watchers_);
    for (const Watch& w : told)
        if (w.owner.alive()) w.watcher->group_changed(*this);
    told.clear();
    if (watchers_.empty()) watchers_.swap(told);  // keeps the room
}

float effective_alpha(const SceneObject& object) {
    float a = 1;
    for (const Transform* t = &object.transform(); t; t = t->parent())
        t->object().each_component<UiGroup>([&](UiGroup& g) {
            if (g.enabled()) a *= g.alpha();
        });
    return a;
}

bool groups_block_raycasts(const SceneObject& object) {
    bool blocks = true;
    for (const Transform* t = &object.transform(); t && blocks; t = t->parent())
        t->object().each_component<UiGroup>([&](UiGroup& g) {
            if (g.enabled() && !g.blocks_raycasts()) blocks = false;
        });
    return blocks;
}

bool groups_interactable(const SceneObject& object) {
    bool interactable = true;
    for (const Transform* t = &object.transform(); t && interactable; t = t->parent())
        t->object().each_component<UiGroup>([&](UiGroup& g) {
            if (g.enabled() && !g.interactable) interactable = false;
        });
    return interactable;
}

Color effective_color(const UiGraphic& graphic) {
    return graphic.color.with_alpha(graphic.color.a * effective_alpha(graphic.object()));
}

Color UiGradient::evaluate(float t) const {
    if (stops.empty()) return {1, 1, 1, 1};
    auto by_position = [](const Stop& a, const Stop& b) { return a.position < b.position; };
    // Stops are normally given in order; only an unordered list pays for a sorted copy.
    std::vector<Stop> copy;
    if (!std::is_sorted(stops.begin(), stops.end(), by_position)) {
        copy = stops;
        std::stable_sort(copy.begin(), copy.end(), by_position);
    }
    const std::vector<Stop>& sorted = copy.empty() ? stops : copy;
    t = clamp01(t);
    if (t <= sorted.front().position) return sorted.front().color;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        const Stop& a = sorted[i - 1];
        const Stop& b = sorted[i];
        if (t <= b.position) {
            float span = b.position - a.position;
            return span > 0 ? lerp(a.color, b.color, (t - a.position) / span) : b.color;
        }
    }
    return sorted.back().color;
}

// ---------------------------------------------------------------- UiEventSystem

namespace {

using Member = PointerHandler UiGraphic::*;

bool receives(const SceneObject& o) {
    return !o.is_destroyed() && o.active_in_hierarchy() && groups_interactable(o);
}

bool offers(const SceneObject& o, Member member) {
    if (!receives(o)) return false;
    bool found = false;
    o.each_component<UiGraphic>(
        [&](UiGraphic& g) { found = found || (g.is_active_and_enabled() && g.*member); });
    return found;
}

// The object itself or its nearest ancestor with a graphic that handles the event.
SceneObject* handler_for(SceneObject* from, Member member) {
    for (SceneObject* o = from; o; o = o->parent())
        if (offers(*o, member)) return o;
    return nullptr;
}

bool contains(const std::vector<Ref<SceneObject>>& v, const Ref<SceneObject>& r) {
    return std::find(v.begin(), v.end(), r) != v.end();
}

}  // namespace

// Most frames send nothing, so the event is worked out when a handler first is to get it; until
// a handler runs, nothing it is worked out from can have changed.
struct UiEventSystem::LazyEvent {
    UiEventSystem* system = nullptr;
    Scene* scene = nullptr;
    UiGraphic* top = nullptr;
    PointerEvent event;
    bool done = false;
    const PointerEvent& get();
};

const PointerEvent& UiEventSystem::LazyEvent::get() {
    if (!done) {
        // What catches the pointer has a rect, which keeps its canvas until the tree changes.
        const UiRect* r = top ? top->rect() : nullptr;
        Canvas* c = r     ? r->canvas()
                    : top ? top->object().get_component_in_parent<Canvas>()
                          : nullptr;
        if (!c) {
            const std::vector<Canvas*>& all = system->canvases(*scene);
            if (!all.empty()) c = all.back();
        }
        event.canvas_position =
            c ? c->screen_to_canvas(event.screen_position) : event.screen_position;
        done = true;
    }
    return event;
}

// Handlers may deactivate or destroy anything, themselves included: everything is re-read
// through Refs and each handler is called from a copy.
void UiEventSystem::send(const Ref<SceneObject>& target, Member member, LazyEvent& lazy) {
    SceneObject* o = target.get();
    if (!o) return;
    // An object holds a graphic or two: they are listed on the stack, so a drag frame
    // allocates nothing unless a handler is called (it is called from a copy).
    constexpr std::size_t kFew = 4;
    std::array<Ref<UiGraphic>, kFew> few;
    std::vector<Ref<UiGraphic>> more;
    std::size_t count = 0;
    bool handled = false;
    o->each_component<UiGraphic>([&](UiGraphic& g) {
        if (count < kFew)
            few[count] = Ref<UiGraphic>(g);
        else
            more.emplace_back(g);
        ++count;
        handled = handled || static_cast<bool>(g.*member);
    });
    // With no handler to call (most objects on a hover chain), whether the object takes
    // events need not be asked: nothing would be sent either way.
    if (!handled || !receives(*o)) return;
    bool ran = false;  // until a handler runs, nothing can change what was checked above
    for (std::size_t i = 0; i < count; ++i) {
        UiGraphic* g = (i < kFew ? few[i] : more[i - kFew]).get();
        SceneObject* owner = target.get();
        if (!g || !owner || (ran && !receives(*owner)) || !g->is_active_and_enabled()) continue;
        if (!(g->*member)) continue;
        const PointerEvent& event = lazy.get();
        PointerHandler fn = g->*member;
        ran = true;
        fn(event);
    }
}

UiEventSystem::UiEventSystem(Scene& scene) : scene_(&scene) {
    scene.add_input_system(this);
}

UiEventSystem::~UiEventSystem() {
    if (scene_) scene_->remove_input_system(this);
}

void UiEventSystem::scene_destroyed(Scene& scene) {
    if (scene_ == &scene) scene_ = nullptr;
    pointers_.clear();
}

void UiEventSystem::reset() {
    pointers_.clear();
}

UiGraphic* UiEventSystem::raycast_top(const Scene& scene, Vec2 screen) {
    std::vector<Canvas*> canvases = canvases_of(scene);
    for (auto it = canvases.rbegin(); it != canvases.rend(); ++it)
        if (UiGraphic* g = (*it)->raycast_top(screen)) return g;
    return nullptr;
}

std::vector<SceneObject*> UiEventSystem::hovered(int pointer_id) const {
    std::vector<SceneObject*> out;
    for (const PointerState& p : pointers_)
        if (p.id == pointer_id)
            for (const Ref<SceneObject>& r : p.hovered)
                if (SceneObject* o = r.get()) out.push_back(o);
    return out;
}

const std::vector<Canvas*>& UiEventSystem::canvases(const Scene& scene) {
    if (canvases_scene_ != &scene || canvases_version_ != scene.structure_version()) {
        canvases_of(scene, canvases_);
        canvases_scene_ = &scene;
        canvases_version_ = scene.structure_version();
    } else {
        // Sort orders are plain fields: keep the pile in order without walking the tree.
        for (std::size_t i = 1; i < canvases_.size(); ++i)
            for (std::size_t j = i;
                 j > 0 && canvases_[j]->sort_order < canvases_[j - 1]->sort_order; --j)
                std::swap(canvases_[j], canvases_[j - 1]);
    }
    return canvases_;
}

UiGraphic* UiEventSystem::top_at(const Scene& scene, Vec2 screen) {
    const std::vector<Canvas*>& all = canvases(scene);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (blocked_ && !(*it)->works_while_blocked) continue;
        // Handlers run later, so the canvas's own list can be read as it is.
        const Canvas& canvas = **it;
        if (UiGraphic* g =
                canvas.hit_at_local(canvas.canvas_to_local(canvas.screen_to_canvas(screen))))
            return g;
    }
    return nullptr;
}

SceneObject* UiEventSystem::pressed(int pointer_id) const {
    for (const PointerState& p : pointers_)
        if (p.id == pointer_id) return p.press_hit.get();
    return nullptr;
}

bool UiEventSystem::is_pointer_over_ui(int pointer_id) const {
    return !hovered(pointer_id).empty();
}

UiEventSystem::PointerState& UiEventSystem::add_state(int id) {
    for (PointerState& p : pointers_)
        if (p.id == id) return p;
    PointerState& p = pointers_.emplace_back();
    p.id = id;
    return p;
}

void UiEventSystem::let_go_all(Scene& scene) {
    for (std::size_t i = 0; i < pointers_.size(); ++i) {
        const PointerState& p = pointers_[i];
        if (!p.held && p.hovered.empty()) continue;
        Sample s;
        s.id = p.id;
        s.position = p.position;
        s.cancel = true;
        process(scene, s);
    }
}

void UiEventSystem::run(Scene& scene) {
    const Input& in = scene.input;
    // The screen may have changed shape since the last frame (a window resized): every
    // canvas takes it before any pointer is mapped.
    for (Canvas* c : canvases(scene))
        c->fit_screen();
    // The live canvases change with the blocking: a press made on one side of the change must
    // not click on the other.
    if (in.blocked() != blocked_) {
        let_go_all(scene);
        blocked_ = in.blocked();
    }

    const Input::Pointer pointer =
        blocked_ ? in.unblocked_pointer()
                 : Input::Pointer{in.pointer_down(), in.pointer_held(), in.pointer_up(),
                                  in.pointer_position(), in.pointer_press_position()};
    Sample primary;
    primary.id = 0;
    primary.position = pointer.position;
    primary.down = pointer.down;
    primary.up = pointer.up;
    primary.cancel = !blocked_ && in.pointer_cancelled();
    {
        PointerState& st = state_for(0);
        // The mouse hovers only once it has shown itself: a pointer that never moved is nowhere.
        if (primary.down || primary.up || pointer.held || primary.position != st.position)
            st.seen = true;
        primary.present = pointer.held || (mouse_hover && st.seen);
    }
    {
        PointerState& st = state_for(0);
        // A pointer that is nowhere, holds nothing and hovers nothing has no events to send:
        // an idle frame costs nothing here.
        const bool idle = !primary.present && !primary.down && !primary.up && !primary.cancel &&
                          !st.held && st.hovered.empty();
        if (idle) {
            st.position = primary.position;
        } else {
            press_where_made(scene, primary, pointer.press_position);
            process(scene, primary);
        }
    }

    std::vector<int>& live = live_;
    live.assign(1, 0);
    for (const Touch& t : in.touches()) {
        if (t.finger_id == 0) continue;  // the primary pointer, handled above
        live.push_back(t.finger_id);
        Sample s;
        s.id = t.finger_id;
        s.position = t.position;
        bool known = state_for(t.finger_id).held;
        s.down = t.phase == TouchPhase::Began || !known;  // a tap may begin and end in one frame
        s.up = t.phase == TouchPhase::Ended;
        s.cancel = t.phase == TouchPhase::Cancelled;
        s.present = !s.up && !s.cancel;
        if (s.cancel && !known) continue;
        if (t.phase == TouchPhase::Began || !known) press_where_made(scene, s, t.start_position);
        process(scene, s);
    }
    // Fingers that vanished without a release (input cleared): let go of them without a click.
    for (std::size_t i = 0; i < pointers_.size(); ++i) {
        PointerState& p = pointers_[i];
        if (std::find(live.begin(), live.end(), p.id) != live.end()) continue;
        if (p.held || !p.hovered.empty()) {
            Sample s;
            s.id = p.id;
            s.position = p.position;
            s.cancel = true;
            process(scene, s);
        }
    }
    std::erase_if(pointers_,
                  [](const PointerState& p) { return p.id != 0 && !p.held && p.hovered.empty(); });
}

void UiEventSystem::press_where_made(Scene& scene, Sample& s, Vec2 press_position) {
    // A press and a move in one frame: the press goes to what lies where it was made, the
    // move then follows as a move (a fast finger must not lose its first dot).
    if (!s.down || press_position == s.position) return;
    Sample press = s;
    press.position = press_position;
    press.up = press.cancel = false;
    press.present = true;
    process(scene, press);
    s.down = false;
}

void UiEventSystem::process(Scene& scene, const Sample& s) {
    // A handler may call reset(): the state is looked up again after handlers run.
    const int id = s.id;
    Vec2 delta = s.position - state_for(id).position;

    UiGraphic* top = nullptr;
    if (s.present || s.down || s.up) top = top_at(scene, s.position);

    LazyEvent ev;
    ev.system = this;
    ev.scene = &scene;
    ev.top = top;
    ev.event.pointer_id = id;
    ev.event.screen_position = s.position;
    ev.event.screen_delta = delta;

    Ref<SceneObject> hit = top ? Ref<SceneObject>(&top->object()) : Ref<SceneObject>();

    // Hover: exits innermost first, then enters outermost first. The same chain as before
    // (a pointer held still, or moving over one graphic) has none to send, and is compared
    // where it stands: the hit's object and its ancestors, innermost first.
    const auto same_chain = [top](const std::vector<Ref<SceneObject>>& was) {
        std::size_t i = 0;
        for (const SceneObject* o = top ? &top->object() : nullptr; o; o = o->parent(), ++i)
            if (i >= was.size() || !(was[i].handle() == o->handle())) return false;
        return i == was.size();
    };
    if (!same_chain(state_for(id).hovered)) {
        std::vector<Ref<SceneObject>>& now = now_;
        now.clear();
        if (top)
            for (SceneObject* o = &top->object(); o; o = o->parent())
                now.emplace_back(o);
        std::vector<Ref<SceneObject>>& before = before_;
        before = state_for(id).hovered;
        state_for(id).hovered = now;
        for (const Ref<SceneObject>& o : before)
            if (!contains(now, o)) send(o, &UiGraphic::on_pointer_exit, ev);
        for (auto it = now.rbegin(); it != now.rend(); ++it)
            if (!contains(before, *it)) send(*it, &UiGraphic::on_pointer_enter, ev);
    }

    if (s.down) {
        Ref<SceneObject> down_target = handler_for(hit.get(), &UiGraphic::on_pointer_down);
        {
            PointerState& st = state_for(id);
            st.held = true;
            st.press_hit = hit;
            st.up_target = handler_for(hit.get(), &UiGraphic::on_pointer_up);
            st.click_target = handler_for(hit.get(), &UiGraphic::on_pointer_click);
            st.drag_target = handler_for(hit.get(), &UiGraphic::on_drag);
        }
        send(down_target, &UiGraphic::on_pointer_down, ev);
    } else if (state_for(id).held && !s.up && !s.cancel && delta != Vec2{}) {
        send(state_for(id).drag_target, &UiGraphic::on_drag, ev);
    }

    if ((s.up || s.cancel) && state_for(id).held) {
        PointerState released = state_for(id);
        {
            PointerState& st = state_for(id);
            st.held = false;
            st.press_hit.reset();
            st.up_target.reset();
            st.click_target.reset();
            st.drag_target.reset();
        }
        send(released.up_target, &UiGraphic::on_pointer_up, ev);
        if (!s.cancel && released.click_target &&
            released.click_target == handler_for(hit.get(), &UiGraphic::on_pointer_click))
            send(released.click_target, &UiGraphic::on_pointer_click, ev);
    }

    if (!s.present) {
        std::vector<Ref<SceneObject>> before;
        before.swap(state_for(id).hovered);
        for (const Ref<SceneObject>& o : before)
            send(o, &UiGraphic::on_pointer_exit, ev);
    }
    state_for(id).position = s.position;
}

}  // namespace engine
