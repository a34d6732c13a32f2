#include "engine/physics.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

namespace {

// Resting contacts stay "in contact" within this gap, so a body settling on the ground does not
// flicker between touching and not touching.
constexpr float kContactSkin = 0.01f;
// Impacts slower than this do not bounce: keeps resting bodies from jittering.
constexpr float kBounceThreshold = 1.0f;
constexpr int kResolveIterations = 4;
// A dynamic body slower than kSleepSpeed that moved no more than kSleepDrift would carry it in
// a step, for kSleepTime, while nothing it touches moved, falls asleep. (A resting stack keeps
// a little of each step's fall in its velocity, which the contacts take back again.)
constexpr float kSleepSpeed = 0.05f;
constexpr float kSleepDrift = 0.001f;
constexpr float kSleepTime = 0.5f;

Vec3 abs3(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
float comp(Vec3 v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}
void set_comp(Vec3& v, int i, float value) {
    (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = value;
}
Vec3 axis(int i) {
    Vec3 v;
    set_comp(v, i, 1);
    return v;
}

// A collider's shape in world space, with the half size of its world bounds.
struct Shape {
    ColliderShape kind = ColliderShape::Box;
    Vec3 center;
    Quat rotation;
    Vec3 half;  // box: half extents along the box's own axes
    float radius = 0;
    Vec3 bounds_half;

    Vec3 aabb_half() const { return bounds_half; }
};

Vec3 bounds_half_of(const Shape& s) {
    if (s.kind == ColliderShape::Sphere) return {s.radius, s.radius, s.radius};
    Vec3 out;
    for (int j = 0; j < 3; ++j)
        out += abs3(s.rotation * axis(j)) * comp(s.half, j);
    return out;
}

Shape shape_now(const Collider& c) {
    const Transform& t = c.transform();
    Shape s;
    s.kind = c.shape();
    s.center = t.transform_point(c.center());
    s.rotation = t.rotation();
    Vec3 ls = abs3(t.lossy_scale());
    if (c.shape() == ColliderShape::Sphere) {
        s.radius = std::fabs(c.radius()) * std::max({ls.x, ls.y, ls.z});
    } else {
        s.half = abs3(scale(c.size(), ls)) * 0.5f;
    }
    s.bounds_half = bounds_half_of(s);
    return s;
}

}  // namespace

// A few words are compared word by word, kept inline, where memcmp is a call; a whole shape
// is compared by memcmp, which stops at the first word that differs.
template <class V>
[[gnu::always_inline]] inline bool same_bits(const V& a, const V& b) {
    static_assert(sizeof(V) % sizeof(std::uint32_t) == 0);
    constexpr std::size_t n = sizeof(V) / sizeof(std::uint32_t);
    if constexpr (n > 4) {
        return std::memcmp(&a, &b, sizeof(V)) == 0;
    } else {
        std::uint32_t wa[n], wb[n];
        std::memcpy(wa, &a, sizeof(V));
        std::memcpy(wb, &b, sizeof(V));
        std::uint32_t diff = 0;
        for (std::size_t i = 0; i < n; ++i)
            diff |= wa[i] ^ wb[i];
        return diff == 0;
    }
}

struct ColliderShapeCache {
    static Shape get(const Collider& c) {
        Collider::ShapeCache& k = c.cache_;
        const Transform& t = c.transform();
        const std::uint64_t stamp = t.chain_stamp();
        const bool fields = k.valid && k.shape == c.shape_ && k.center == c.center_ &&
                            k.size == c.size_ && k.radius == c.radius_;
        if (fields && stamp <= k.stamp) return cached(k);
        // A top-level object that only moved (a body pushed along) keeps its shape; the centre
        // is the same last sum a full working-out ends with, so it comes out the same.
        if (fields && k.top && !t.parent() && same_bits(k.rotation, t.local_rotation()) &&
            same_bits(k.scale, t.local_scale())) {
            k.world_center = k.offset + t.local_position();
            k.stamp = Transform::stamp_now();
            k.serial = ++serials_;
            return cached(k);
        }
        Shape s = shape_now(c);
        k = {Transform::stamp_now(),
             c.shape_,
             c.center_,
             c.size_,
             c.radius_,
             s.center,
             s.half,
             s.bounds_half,
             s.rotation,
             s.radius,
             ++serials_,
             true,
             false,
             {},
             {}};
        if (!t.parent()) {
            const Mat4& m = t.local_matrix();
            const Vec3 l = c.center_;
            k.offset = {m.m[0] * l.x + m.m[4] * l.y + m.m[8] * l.z,
                        m.m[1] * l.x + m.m[5] * l.y + m.m[9] * l.z,
                        m.m[2] * l.x + m.m[6] * l.y + m.m[10] * l.z};
            k.scale = t.local_scale();
            // Kept only when it sums back to the centre exactly as worked out.
            k.top = same_bits(k.offset + t.local_position(), s.center);
        }
        return s;
    }
    // Whether the shape the cache held as `serial` still holds: nothing it was worked out from
    // changed, and it was not worked out again since.
    // (A serial is only given with a valid shape; fields are compared bit for bit, which is
    // stricter than get() and so only ever sends a collider there.)
    static bool still(const Collider& c, std::uint64_t serial) {
        return c.transform().chain_stamp() <= c.cache_.stamp && fields_still(c, serial);
    }
    // Whether no transform the shape was worked out from changed since.
    static bool placed(const Collider& c) { return c.transform().chain_stamp() <= c.cache_.stamp; }
    // The same, for a collider whose transforms are known not to have changed since the shape
    // was last seen to hold.
    static bool fields_still(const Collider& c, std::uint64_t serial) {
        const Collider::ShapeCache& k = c.cache_;
        return k.serial == serial && k.shape == c.shape_ && same_bits(k.center, c.center_) &&
               same_bits(k.size, c.size_) && same_bits(k.radius, c.radius_);
    }
    // Which working-out the cache holds; 0 is never one.
    static std::uint64_t serial(const Collider& c) { return c.cache_.valid ? c.cache_.serial : 0; }

private:
    static Shape cached(const Collider::ShapeCache& k) {
        Shape s;
        s.kind = k.shape;
        s.center = k.world_center;
        s.rotation = k.rotation;
        s.half = k.half;
        s.radius = k.world_radius;
        s.bounds_half = k.aabb_half;
        return s;
    }
    inline static std::uint64_t serials_ = 0;
};

namespace {

Shape world_shape(const Collider& c) {
    return ColliderShapeCache::get(c);
}

struct Contact {
    float depth = -std::numeric_limits<float>::infinity();  // > 0 overlapping
    Vec3 normal{0, 1, 0};                                   // unit, from b towards a
    Vec3 point;
};

Contact sphere_sphere(const Shape& a, const Shape& b) {
    Contact c;
    Vec3 d = a.center - b.center;
    float dist = d.length();
    c.depth = a.radius + b.radius - dist;
    c.normal = dist > 1e-6f ? d / dist : Vec3{0, 1, 0};
    c.point = b.center + c.normal * b.radius;
    return c;
}

// Sphere a against oriented box b.
Contact sphere_box(const Shape& a, const Shape& b) {
    Contact c;
    Quat inv = b.rotation.conjugate();
    Vec3 local = inv * (a.center - b.center);
    Vec3 clamped{std::clamp(local.x, -b.half.x, b.half.x), std::clamp(local.y, -b.half.y, b.half.y),
                 std::clamp(local.z, -b.half.z, b.half.z)};
    Vec3 d = local - clamped;
    float dist = d.length();
    if (dist > 1e-6f) {
        c.depth = a.radius - dist;
        c.normal = b.rotation * (d / dist);
        c.point = b.center + b.rotation * clamped;
        return c;
    }
    // Centre inside the box: leave through the nearest face.
    int best = 0;
    float best_gap = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        float gap = comp(b.half, i) - std::fabs(comp(local, i));
        if (gap < best_gap) best_gap = gap, best = i;
    }
    float sign = comp(local, best) >= 0 ? 1.0f : -1.0f;
    Vec3 face = local;
    set_comp(face, best, sign * comp(b.half, best));
    c.depth = a.radius + best_gap;
    c.normal = b.rotation * (axis(best) * sign);
    c.point = b.center + b.rotation * face;
    return c;
}

// Boxes are compared by their world bounds: exact for boxes turned in quarter turns, which is
// how the game's scenery and fighters stand.
Contact box_box(const Shape& a, const Shape& b) {
    Contact c;
    Vec3 ha = a.aabb_half(), hb = b.aabb_half();
    Vec3 d = a.center - b.center;
    int best = 0;
    float best_depth = std::numeric_limits<float>::infinity();
    Vec3 point;
    for (int i = 0; i < 3; ++i) {
        float overlap = comp(ha, i) + comp(hb, i) - std::fabs(comp(d, i));
        if (overlap < best_depth) best_depth = overlap, best = i;
        float lo = std::max(comp(a.center, i) - comp(ha, i), comp(b.center, i) - comp(hb, i));
        float hi = std::min(comp(a.center, i) + comp(ha, i), comp(b.center, i) + comp(hb, i));
        set_comp(point, i, (lo + hi) * 0.5f);
    }
    c.depth = best_depth;
    c.normal = axis(best) * (comp(d, best) >= 0 ? 1.0f : -1.0f);
    c.point = point;
    return c;
}

Contact contact(const Shape& a, const Shape& b) {
    bool sa = a.kind == ColliderShape::Sphere, sb = b.kind == ColliderShape::Sphere;
    if (sa && sb) return sphere_sphere(a, b);
    if (sa) return sphere_box(a, b);
    if (sb) {
        Contact c = sphere_box(b, a);
        c.normal = -c.normal;
        return c;
    }
    return box_box(a, b);
}

bool aabbs_near(const Shape& a, const Shape& b, float margin) {
    Vec3 ha = a.aabb_half(), hb = b.aabb_half();
    Vec3 d = abs3(a.center - b.center);
    return d.x <= ha.x + hb.x + margin && d.y <= ha.y + hb.y + margin &&
           d.z <= ha.z + hb.z + margin;
}

std::uint64_t key_of(Handle h) {
    return (static_cast<std::uint64_t>(h.index) << 32) | h.generation;
}

bool valid_layer(int layer) {
    return layer >= 0 && layer < 32;
}

RigidBody* live_body(const Collider& c) {
    RigidBody* b = c.attached_rigid_body();
    return b && b->is_active_and_enabled() ? b : nullptr;
}

float inverse_mass(const RigidBody* b) {
    return b && b->is_dynamic() && !b->is_sleeping() ? 1.0f / b->mass : 0.0f;
}

Vec3 body_velocity(const RigidBody* b) {
    return b && b->is_dynamic() ? b->velocity : Vec3{};
}

Vec3 unfrozen(Vec3 v, std::uint8_t constraints) {
    if (constraints & kFreezePositionX) v.x = 0;
    if (constraints & kFreezePositionY) v.y = 0;
    if (constraints & kFreezePositionZ) v.z = 0;
    return v;
}

template <class Call>
void send_to(SceneObject& object, Call&& call) {
    // Copy first: a handler may add or destroy components.
    std::vector<Ref<Component>> targets;
    for (const auto& c : object.components())
        targets.emplace_back(c.get());
    for (const auto& r : targets)
        if (Component* c = r.get(); c && c->is_active_and_enabled()) call(*c);
}

// The objects told about a collider's contacts: its own, and its rigid body's when that sits on
// an ancestor.
template <class Call>
void send_to_side(Collider& collider, Call&& call) {
    Ref<SceneObject> body_object;
    if (RigidBody* b = collider.attached_rigid_body(); b && &b->object() != &collider.object())
        body_object = Ref<SceneObject>(b->object());
    send_to(collider.object(), call);
    if (SceneObject* o = body_object.get()) send_to(*o, call);
}

}  // namespace

// ---- Collider

std::vector<Collider*>& Collider::registry() {
    // Never freed: components may outlive static destruction in a global scene.
    static auto* colliders = new std::vector<Collider*>;
    return *colliders;
}

Collider::Collider() {
    registry().push_back(this);
    ++registry_changes_;
}

Collider::~Collider() {
    auto& r = registry();
    r.erase(std::find(r.begin(), r.end(), this));
    ++registry_changes_;
}

void Collider::set_shape(ColliderShape s) {
    shape_ = s;
    ++edits_;
}

void Collider::set_center(Vec3 c) {
    center_ = c;
    ++edits_;
}

void Collider::set_size(Vec3 s) {
    size_ = s;
    ++edits_;
}

void Collider::set_radius(float r) {
    radius_ = r;
    ++edits_;
}

Collider& Collider::set_box(Vec3 box_size, Vec3 box_center) {
    shape_ = ColliderShape::Box;
    size_ = box_size;
    center_ = box_center;
    ++edits_;
    return *this;
}

Collider& Collider::set_sphere(float sphere_radius, Vec3 sphere_center) {
    shape_ = ColliderShape::Sphere;
    radius_ = sphere_radius;
    center_ = sphere_center;
    ++edits_;
    return *this;
}

RigidBody* Collider::attached_rigid_body() const {
    // Every component added or removed and every parent change marks a reshape where it
    // happens: while none did on the way up since the body was found, it is still the one.
    std::uint64_t chain = 0;
    for (const Transform* t = &transform(); t; t = t->parent())
        chain = std::max(chain, t->own_reshape());
    if (body_stamp_ == 0 || chain > body_stamp_) {
        body_ = object().get_component_in_parent<RigidBody>();
        body_stamp_ = Transform::stamp_now();
    }
    return body_;
}

Vec3 Collider::world_center() const {
    return world_shape(*this).center;
}

float Collider::world_radius() const {
    return world_shape(*this).radius;
}

Vec3 Collider::world_half_extents() const {
    return world_shape(*this).half;
}

Bounds Collider::bounds() const {
    Shape s = world_shape(*this);
    Vec3 h = s.aabb_half();
    return {s.center - h, s.center + h};
}

Vec3 Collider::closest_point(Vec3 world) const {
    Shape s = world_shape(*this);
    if (s.kind == ColliderShape::Sphere) {
        Vec3 d = world - s.center;
        if (d.length() <= s.radius) return world;
        return s.center + d.normalized() * s.radius;
    }
    Vec3 local = s.rotation.conjugate() * (world - s.center);
    Vec3 clamped{std::clamp(local.x, -s.half.x, s.half.x), std::clamp(local.y, -s.half.y, s.half.y),
                 std::clamp(local.z, -s.half.z, s.half.z)};
    return s.center + s.rotation * clamped;
}

std::optional<Collider::RayHit> Collider::raycast(const Ray& ray, float max_distance) const {
    Vec3 dir = ray.direction.normalized();
    if (dir.sqr_length() == 0 || max_distance < 0) return std::nullopt;
    Shape s = world_shape(*this);
    if (s.kind == ColliderShape::Sphere) {
        Vec3 oc = ray.origin - s.center;
        float b = dot(oc, dir);
        float c = dot(oc, oc) - s.radius * s.radius;
        if (c <= 0) return std::nullopt;  // starts inside
        float disc = b * b - c;
        if (disc < 0) return std::nullopt;
        float t = -b - std::sqrt(disc);
        if (t < 0 || t > max_distance) return std::nullopt;
        Vec3 p = ray.point_at(t);
        return RayHit{t, (p - s.center).normalized()};
    }
    Quat inv = s.rotation.conjugate();
    Vec3 o = inv * (ray.origin - s.center);
    Vec3 d = inv * dir;
    if (std::fabs(o.x) <= s.half.x && std::fabs(o.y) <= s.half.y && std::fabs(o.z) <= s.half.z)
        return std::nullopt;  // starts inside
    float t_enter = -std::numeric_limits<float>::infinity();
    float t_exit = std::numeric_limits<float>::infinity();
    Vec3 normal;
    for (int i = 0; i < 3; ++i) {
        float oi = comp(o, i), di = comp(d, i), hi = comp(s.half, i);
        if (std::fabs(di) < 1e-9f) {
            if (oi < -hi || oi > hi) return std::nullopt;
            continue;
        }
        float t1 = (-hi - oi) / di, t2 = (hi - oi) / di;
        float n_sign = -1;  // entering through the -axis face
        if (t1 > t2) std::swap(t1, t2), n_sign = 1;
        if (t1 > t_enter) {
            t_enter = t1;
            normal = axis(i) * n_sign;
        }
        t_exit = std::min(t_exit, t2);
    }
    if (t_enter > t_exit || t_enter < 0 || t_enter > max_distance) return std::nullopt;
    return RayHit{t_enter, s.rotation * normal};
}

// ---- RigidBody

std::vector<RigidBody*>& RigidBody::registry() {
    // Never freed: components may outlive static destruction in a global scene.
    static auto* bodies = new std::vector<RigidBody*>;
    return *bodies;
}

RigidBody::RigidBody() {
    registry().push_back(this);
}

RigidBody::~RigidBody() {
    auto& r = registry();
    r.erase(std::find(r.begin(), r.end(), this));
}

void RigidBody::move_position(Vec3 world) {
    pending_position_ = world;
    wake_up();
}

bool RigidBody::rest_holds(Vec3 gravity) const {
    const Rest& r = rest_;
    if (!same_bits(r.velocity, velocity) || !same_bits(r.gravity, gravity) ||
        !same_bits(r.mass, mass) || !same_bits(r.drag, drag) || r.use_gravity != use_gravity ||
        r.is_kinematic != is_kinematic || r.can_sleep != can_sleep ||
        r.constraints != constraints || pending_position_ || r.edits != Collider::edits_ ||
        r.layer != object().layer())
        return false;
    // Moved, reparented, or a collider or object added, removed or switched in its tree or on
    // the way up.
    const Transform& t = transform();
    if (t.reshaped_below_since(r.stamp)) return false;
    for (const Transform* p = &t; p; p = p->parent())
        if (p->own_stamp() > r.stamp || p->own_reshape() > r.stamp) return false;
    // What it rests on moved, went away or stopped taking part.
    for (const auto& [on, layer] : resting_on_) {
        const Collider* c = on.get();
        if (!c || !c->in_simulation() || c->object().layer() != layer ||
            c->transform().chain_stamp() > r.stamp)
            return false;
    }
    return true;
}

void RigidBody::add_force(Vec3 force, ForceMode mode) {
    wake_up();
    float inv = mass > 0 ? 1.0f / mass : 0.0f;
    switch (mode) {
        case ForceMode::Force:
            accumulated_force_ += force * inv;
            break;
        case ForceMode::Acceleration:
            accumulated_force_ += force;
            break;
        case ForceMode::Impulse:
            accumulated_dv_ += force * inv;
            break;
        case ForceMode::VelocityChange:
            accumulated_dv_ += force;
            break;
    }
}

// ---- PhysicsWorld

PhysicsWorld::~PhysicsWorld() {
    if (!scene_) return;
    if (scene_->fixed_step_system() == this) scene_->set_fixed_step_system(nullptr);
    if (scene_->service<PhysicsWorld>() == this) scene_->set_service<PhysicsWorld>(nullptr);
}

void PhysicsWorld::attach(Scene& scene) {
    scene_ = &scene;
    scene.set_fixed_step_system(this);
    scene.set_service<PhysicsWorld>(this);
}

void PhysicsWorld::ignore_layer_collision(int a, int b, bool ignore) {
    if (!valid_layer(a) || !valid_layer(b)) return;
    ++contact_edits_;
    if (ignore) {
        ignore_[a] |= 1u << b;
        ignore_[b] |= 1u << a;
        forget_layer_pair(a, b);
    } else {
        ignore_[a] &= ~(1u << b);
        ignore_[b] &= ~(1u << a);
    }
}

bool PhysicsWorld::layer_collision_ignored(int a, int b) const {
    if (!valid_layer(a) || !valid_layer(b)) return false;
    return (ignore_[a] >> b) & 1u;
}

void PhysicsWorld::forget_layer_pair(int a, int b) {
    for (auto it = contacts_.begin(); it != contacts_.end();) {
        Collider* ca = it->second.a.get();
        Collider* cb = it->second.b.get();
        bool drop = !ca || !cb;
        if (!drop) {
            int la = ca->object().layer(), lb = cb->object().layer();
            drop = (la == a && lb == b) || (la == b && lb == a);
            // A body resting on the other side falls from the next step.
            if (drop)
                for (Collider* c : {ca, cb})
                    if (RigidBody* body = c->attached_rigid_body()) body->wake_up();
        }
        it = drop ? contacts_.erase(it) : std::next(it);
    }
}

namespace {
constexpr std::uint32_t kNoPlace = 0xffffffffu;
}  // namespace

struct PhysicsWorld::Entry {
    Collider* collider;
    RigidBody* body;
    // The highest transform below the collider's root on its way up, and that root (null when
    // the collider's own object is the root): while neither the anchor's tree nor the root
    // itself changed, no transform the shape is worked out from did.
    const Transform* anchor;
    const Transform* root;
    Shape shape;
    std::uint64_t shape_serial;  // the collider's shape cache the shape was copied from; 0: none
    float low_x, reach_x;        // the shape's span along the sweep
    std::uint32_t place;         // where it stands in the sweep's order; kNoPlace: new
    std::uint64_t shaped;        // the step that last worked its shape out
};

// The colliders under one top-level object: while nothing in its tree moved, none of theirs
// did, and the step passes them by without looking at each.
struct Tree {
    const Transform* top;
    std::uint32_t begin, end;  // its entries' numbers in Scratch::by_tree
};

constexpr std::uint8_t kUnknown = 0, kApart = 1, kTouching = 2;
// Up to this many bodies, the broad phase holds each body's span against every collider's.
constexpr std::size_t kScanBodies = 8;

struct PhysicsWorld::Event {
    Ref<Collider> a, b;
    bool trigger;
    Vec3 point, normal, relative_velocity;  // normal from b towards a; velocity a minus b
};

struct PhysicsWorld::SolidPair {
    Collider* a;
    Collider* b;
    RigidBody* body_a;
    RigidBody* body_b;
    // The shape this step found for a side without a body: nothing pushes scenery, nor what
    // hangs below it, so it holds through the resolving.
    const Shape* fixed_a;
    const Shape* fixed_b;
    Contact found;  // what the pair's test found, from the shapes the resolving starts with
    std::uint32_t quiet_at;  // the number of pushes when it last needed none
};

struct PhysicsWorld::Scratch {
    const Scene* scene = nullptr;  // the one `entries` were gathered from
    std::uint64_t structure = 0;   // its structure version then
    std::uint64_t colliders = 0;   // Collider::registry_changes_ then
    std::vector<Entry> entries;
    std::vector<Event> events;
    std::vector<SolidPair> solids;
    std::vector<std::uint32_t> moved;    // entries whose shape changed this step
    std::uint64_t seen = 0;              // the transform stamp read at the last shape pass
    bool anchors_known = false;          // `seen` holds for every entry's anchor
    std::uint64_t edits = 0;             // Collider::edits_ at the last shape pass
    std::uint64_t contact_edits = 0;     // contact_edits_ at the end of the last step
    std::vector<std::uint32_t> by_tree;  // entries grouped by their top-level object
    // The top-level objects of every collider of the scene, in the simulation or not.
    std::vector<const Transform*> watched;
    std::vector<Tree> trees;
    // The last pairs and what was found of them, while the new ones are gathered.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> old_pairs;
    std::vector<std::uint8_t> old_states;
    // Pairs of dynamic bodies touching this step.
    std::vector<std::pair<RigidBody*, RigidBody*>> linked;
    std::vector<std::uint32_t> bodied;  // the entries with a body, in order
    std::vector<RigidBody*> awake;      // the dynamic bodies stepped, in registry order
    // The pairs of the last step that tested them whose outcome a still scene can change:
    // those touching, with their contacts, and those on layers ignored (no contact).
    std::vector<std::pair<std::uint32_t, ContactState*>> watch;
    bool ordered = false;  // the sweep's order holds for the entries
};

PhysicsWorld::PhysicsWorld() : scratch_(std::make_unique<Scratch>()) {}

PhysicsWorld::PhysicsWorld(Scene& scene) : scratch_(std::make_unique<Scratch>()) {
    attach(scene);
}

void PhysicsWorld::scene_destroyed(Scene& scene) {
    if (scene_ == &scene) scene_ = nullptr;
    contacts_.clear();
    ++contact_edits_;
    scratch_->scene = nullptr;
    scratch_->entries.clear();
}

void PhysicsWorld::step(Scene& scene, float dt) {
    scene_ = &scene;

    // 1. Move the bodies. The dynamic ones stepped are the only ones that may fall asleep at
    // the end: the rest sleep already, or were woken during the step and start again at rest.
    std::vector<RigidBody*>& awake = scratch_->awake;
    awake.clear();
    for (RigidBody* b : RigidBody::registry()) {
        if (!b->is_active_and_enabled() || &b->scene() != &scene) continue;
        if (b->sleeping_) {
            if (b->rest_holds(gravity)) continue;
            b->wake_up();
        }
        Transform& t = b->transform();
        b->step_from_ = t.position();
        if (b->pending_position_) {
            t.set_position(*b->pending_position_);
            b->pending_position_.reset();
        }
        if (b->is_dynamic()) {
            awake.push_back(b);
            Vec3 accel = b->accumulated_force_;
            if (b->use_gravity) accel += gravity;
            b->velocity += accel * dt + b->accumulated_dv_;
            if (b->drag > 0) b->velocity = b->velocity * (1.0f / (1.0f + b->drag * dt));
            b->velocity = unfrozen(b->velocity, b->constraints);
            if (b->velocity.sqr_length() > 0) t.set_position(t.position() + b->velocity * dt);
        }
        b->accumulated_force_ = {};
        b->accumulated_dv_ = {};
    }

    // 2. Find the pairs in contact.
    ++step_count_;
    std::vector<Entry>& entries = scratch_->entries;
    std::vector<Event>& events = scratch_->events;
    std::vector<SolidPair>& solids = scratch_->solids;
    events.clear();
    solids.clear();
    // The colliders taking part, in registry order, with their bodies. Both come and go only
    // with the scene's structure and the colliders there are; while those stand, the last
    // step's list holds, and a still collider keeps its shape and its place in the sweep.
    bool same = scratch_->scene == &scene;
    bool changed = !same;
    bool gather = !same || scratch_->colliders != Collider::registry_changes_;
    if (!gather && scratch_->structure != scene.structure_version()) {
        // The structure changed somewhere; it concerns the colliders only if it changed a
        // tree one of them hangs in, taking part or not.
        for (const Transform* top : scratch_->watched)
            if (top->reshaped_below_since(scratch_->seen)) {
                gather = true;
                break;
            }
        if (!gather) scratch_->structure = scene.structure_version();
    }
    if (gather) {
        std::size_t n = 0;
        std::vector<const Transform*>& watched = scratch_->watched;
        watched.clear();
        for (Collider* c : Collider::registry()) {
            if (&c->scene() != &scene) continue;
            const Transform* top = &c->transform();
            while (top->parent())
                top = top->parent();
            if (watched.empty() || watched.back() != top) watched.push_back(top);
            if (!c->in_simulation()) continue;
            if (same && n < entries.size() && entries[n].collider == c) {
                ++n;
                continue;
            }
            if (same) entries.resize(n), same = false;
            entries.push_back({c, nullptr, nullptr, nullptr, {}, 0, 0, 0, kNoPlace, 0});
            ++n;
        }
        if (n != entries.size()) entries.resize(n), same = false;
        std::sort(watched.begin(), watched.end(), std::less<const Transform*>());
        watched.erase(std::unique(watched.begin(), watched.end()), watched.end());
        scratch_->scene = &scene;
        scratch_->structure = scene.structure_version();
        scratch_->colliders = Collider::registry_changes_;
        // The sweep leaves out pairs of static scenery: a side that gains or loses its body
        // changes what it finds.
        bool regroup = !same || scratch_->by_tree.size() != entries.size();
        for (Entry& e : entries) {
            RigidBody* body = live_body(*e.collider);
            if ((body != nullptr) != (e.body != nullptr)) changed = true;
            e.body = body;
            const Transform* anchor = &e.collider->transform();
            while (anchor->parent() && anchor->parent()->parent())
                anchor = anchor->parent();
            if (anchor != e.anchor || anchor->parent() != e.root) regroup = true;
            e.anchor = anchor;
            e.root = anchor->parent();
        }
        std::vector<std::uint32_t>& bodied = scratch_->bodied;
        bodied.clear();
        for (std::uint32_t i = 0; i < entries.size(); ++i)
            if (entries[i].body) bodied.push_back(i);
        // Parents may have changed with the structure: this pass checks every shape in full.
        scratch_->anchors_known = false;
        // The trees, each a run of entries; the same entries under the same tops keep theirs.
        if (regroup) {
            std::vector<std::uint32_t>& by_tree = scratch_->by_tree;
            by_tree.resize(entries.size());
            for (std::uint32_t i = 0; i < by_tree.size(); ++i)
                by_tree[i] = i;
            auto top = [&](std::uint32_t i) {
                return entries[i].root ? entries[i].root : entries[i].anchor;
            };
            std::sort(by_tree.begin(), by_tree.end(), [&](std::uint32_t a, std::uint32_t b) {
                const Transform *ta = top(a), *tb = top(b);
                return ta != tb ? std::less<const Transform*>()(ta, tb) : a < b;
            });
            scratch_->trees.clear();
            for (std::uint32_t k = 0; k < by_tree.size(); ++k) {
                if (k == 0 || top(by_tree[k]) != scratch_->trees.back().top)
                    scratch_->trees.push_back({top(by_tree[k]), k, k});
                scratch_->trees.back().end = k + 1;
            }
        }
    }
    changed = changed || !same;
    // The exact test below has the final word; the sweep only has to keep every pair it might
    // accept, so its reach is a little longer.
    constexpr float kSweepSlack = 2 * kContactSkin + 1e-4f;
    std::vector<std::uint32_t>& moved = scratch_->moved;
    moved.clear();
    bool reshaped = false;  // some shape was worked out to new bits
    // Placements are told by their trees' stamps: a collider whose trees did not change since
    // the last pass, nor its fields, keeps its shape without walking up its parents.
    // A tree none of whose transforms moved holds no shape that did, unless a shape's fields
    // were written, which every write tells.
    const std::uint64_t since = scratch_->seen;
    const bool anchors_known = scratch_->anchors_known;
    // With no field written since the last pass, every shape that was found holding then still
    // has its fields: only whether it was worked out again since is left to ask.
    const bool edited = scratch_->edits != Collider::edits_;
    const bool all = !anchors_known || edited;
    scratch_->seen = Transform::read_stamp();
    scratch_->anchors_known = true;
    scratch_->edits = Collider::edits_;
    Entry* const listed = entries.data();
    const std::uint32_t* const by_tree = scratch_->by_tree.data();
    const Tree* const trees = scratch_->trees.data();
    const std::size_t tree_count = scratch_->trees.size();
    // The next tree to look into from `t` on: the search is kept to a loop of its own, as most
    // steps find no tree changed.
    auto next_tree = [&](std::size_t t) {
        if (all) return t;
        // Four at a time without a branch each, then one by one to the changed one.
        auto changed_at = [&](std::size_t k) {
            return static_cast<unsigned>(trees[k].top->changed_below_since(since));
        };
        for (; t + 4 <= tree_count; t += 4)
            if (changed_at(t) | changed_at(t + 1) | changed_at(t + 2) | changed_at(t + 3)) break;
        while (t < tree_count && !changed_at(t))
            ++t;
        return t;
    };
    for (std::size_t t = next_tree(0); t < tree_count; t = next_tree(t + 1)) {
        const Tree& tree = trees[t];
        for (std::uint32_t k = tree.begin; k < tree.end; ++k) {
            const std::uint32_t i = by_tree[k];
            Entry& e = listed[i];
            const Collider& c = *e.collider;
            if (e.shape_serial != 0) {
                const bool placed_still = anchors_known && !e.anchor->changed_below_since(since) &&
                                          !(e.root && e.root->own_stamp() > since);
                if (!edited ? ColliderShapeCache::serial(c) == e.shape_serial &&
                                  (placed_still || ColliderShapeCache::placed(c))
                    : placed_still ? ColliderShapeCache::fields_still(c, e.shape_serial)
                                   : ColliderShapeCache::still(c, e.shape_serial))
                    continue;
            }
            // Worked out again to the same bits (a body put back where it was), it did not move.
            const Shape shape = ColliderShapeCache::get(c);
            if (e.shape_serial == 0 || !same_bits(shape, e.shape))
                e.shaped = step_count_, reshaped = true;
            e.shape = shape;
            e.shape_serial = ColliderShapeCache::serial(c);
            const float low = e.shape.center.x - e.shape.bounds_half.x;
            // A shape at no number meets nothing; first in the order, it is never swept into.
            const float low_x = low == low ? low : -std::numeric_limits<float>::infinity();
            const float reach_x = e.shape.center.x + e.shape.bounds_half.x + kSweepSlack;
            // The broad phase reads only the span: a body pushed back to where it rested moves
            // nothing. (A new entry changes the list, which finds every pair again anyway.)
            if (same_bits(low_x, e.low_x) && same_bits(reach_x, e.reach_x)) continue;
            e.low_x = low_x;
            e.reach_x = reach_x;
            moved.push_back(i);
        }
    }
    changed = changed || !moved.empty();

    // Broad phase: a pair is kept when the shapes' spans along x overlap and one side has a
    // body (static scenery never reports). The exact test below has the final word. The pairs
    // are then taken in registry order, as a test of every pair would take them, so contacts
    // and their callbacks come in the same order; nothing moved finds the last step's pairs.
    std::vector<std::uint32_t>& order = order_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs = pairs_;
    if (changed) {
        const std::vector<std::uint32_t>& bodied = scratch_->bodied;
        // With few bodies, each one's span is held against every other: a level's scenery,
        // long ground slabs and fighters standing on them, overlaps itself everywhere, and a
        // sweep walks all those pairs only to drop them. With many, the sweep pays.
        const bool scan = bodied.size() <= kScanBodies;
        if (!scan) {
            if (!same || !scratch_->ordered || order.size() != entries.size()) {
                order.resize(entries.size());
                for (std::uint32_t i = 0; i < order.size(); ++i)
                    order[i] = i;
                std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                    return entries[a].low_x < entries[b].low_x;
                });
                for (std::uint32_t p = 0; p < order.size(); ++p)
                    entries[order[p]].place = p;
            } else {
                // A shape that moved within its neighbours keeps its place; otherwise the
                // order, nearly sorted, is mended by an insertion sort, which is linear then.
                bool sorted = true;
                for (std::uint32_t i : moved) {
                    const std::uint32_t p = entries[i].place;
                    const float x = entries[i].low_x;
                    if ((p > 0 && x < entries[order[p - 1]].low_x) ||
                        (p + 1 < order.size() && entries[order[p + 1]].low_x < x)) {
                        sorted = false;
                        break;
                    }
                }
                if (!sorted) {
                    for (std::size_t a = 1; a < order.size(); ++a) {
                        const std::uint32_t i = order[a];
                        const float x = entries[i].low_x;
                        std::size_t b = a;
                        for (; b > 0 && x < entries[order[b - 1]].low_x; --b)
                            order[b] = order[b - 1];
                        order[b] = i;
                    }
                    for (std::uint32_t p = 0; p < order.size(); ++p)
                        entries[order[p]].place = p;
                }
            }
        }
        scratch_->ordered = !scan;
        // What was found of the pairs found again is kept (the entries are the same ones).
        std::vector<std::pair<std::uint32_t, std::uint32_t>>& old_pairs = scratch_->old_pairs;
        std::vector<std::uint8_t>& old_states = scratch_->old_states;
        old_pairs.swap(pairs);
        old_states.swap(pair_states_);
        if (!same) old_pairs.clear(), old_states.clear();
        pairs.clear();
        if (scan) {
            const std::uint32_t n = static_cast<std::uint32_t>(entries.size());
            for (const std::uint32_t i : bodied) {
                const float low = entries[i].low_x, reach = entries[i].reach_x;
                for (std::uint32_t j = 0; j < n; ++j) {
                    const Entry& o = entries[j];
                    if (!(o.low_x <= reach && low <= o.reach_x) || j == i) continue;
                    // A pair of two bodies is kept from the first of them.
                    if (o.body && j < i) continue;
                    pairs.emplace_back(std::min(i, j), std::max(i, j));
                }
            }
            // From a single body they come in order already.
            if (bodied.size() > 1) std::sort(pairs.begin(), pairs.end());
        } else {
            for (std::size_t a = 0; a < order.size(); ++a) {
                const std::uint32_t i = order[a];
                const float reach = entries[i].reach_x;
                const bool body = entries[i].body != nullptr;
                for (std::size_t b = a + 1; b < order.size() && entries[order[b]].low_x <= reach;
                     ++b) {
                    const std::uint32_t j = order[b];
                    if (!body && !entries[j].body) continue;  // static scenery never reports
                    pairs.emplace_back(std::min(i, j), std::max(i, j));
                }
            }
            std::sort(pairs.begin(), pairs.end());
        }
        pair_states_.assign(pairs.size(), kUnknown);
        for (std::size_t p = 0, q = 0; p < pairs.size() && q < old_pairs.size();) {
            if (old_pairs[q] < pairs[p]) {
                ++q;
            } else {
                if (old_pairs[q] == pairs[p]) pair_states_[p] = old_states[q++];
                ++p;
            }
        }
    }
    // Forgotten contacts or switched layers leave what the last tests found unknown.
    const bool states_hold = scratch_->contact_edits == contact_edits_;

    // A side is still when its shape was not worked out again this step and it has no
    // dynamic body: a pair of two still sides finds what it found last time.
    // A sleeping body is as still as scenery: nothing moved it since it fell asleep, or it
    // would have woken; its shape is worked out again once after the push it fell asleep with.
    auto still = [&](const Entry& e) {
        if (e.body && e.body->sleeping_) return true;
        return e.shaped != step_count_ && !(e.body && e.body->is_dynamic());
    };
    std::vector<std::pair<RigidBody*, RigidBody*>>& linked = scratch_->linked;
    linked.clear();
    // With the same pairs, no shape worked out anew and no body awake to move, every side is
    // still, and each pair finds what it found last time: the apart ones stay apart, the
    // touching ones touch. Only what no stamp tells can differ: a layer (the pair may have
    // become ignored, or no longer be), or a touching pair's trigger flag. The step looks at
    // those pairs alone; all its contacts stay, so nothing is forgotten, pushed or heard.
    std::vector<std::pair<std::uint32_t, ContactState*>>& watch = scratch_->watch;
    bool quiet = states_hold && !changed && !reshaped && awake.empty();
    for (std::size_t w = 0; quiet && w < watch.size(); ++w) {
        const auto [i, j] = pairs[watch[w].first];
        const Collider& a = *entries[i].collider;
        const Collider& b = *entries[j].collider;
        const bool ignored = layer_collision_ignored(a.object().layer(), b.object().layer());
        if (const ContactState* known = watch[w].second)
            quiet = !ignored && known->trigger == (a.is_trigger || b.is_trigger);
        else
            quiet = ignored;
    }
    if (!quiet) watch.clear();
    for (std::size_t p = 0; !quiet && p < pairs.size(); ++p) {
        const auto [i, j] = pairs[p];
        std::uint8_t& state = pair_states_[p];
        const std::uint8_t found = state;
        state = kUnknown;
        {
            const Entry& ea = entries[i];
            const Entry& eb = entries[j];
            if (!ea.body && !eb.body) continue;  // static scenery never reports
            if (ea.body && ea.body == eb.body) continue;
            if (&ea.collider->object() == &eb.collider->object()) continue;
            if (layer_collision_ignored(ea.collider->object().layer(),
                                        eb.collider->object().layer())) {
                watch.emplace_back(static_cast<std::uint32_t>(p), nullptr);
                continue;
            }
            const bool both_still = states_hold && found != kUnknown && still(ea) && still(eb);
            if (both_still && found == kApart) {
                state = kApart;
                continue;
            }
            if (!aabbs_near(ea.shape, eb.shape, kContactSkin)) {
                state = kApart;
                continue;
            }

            bool trigger = ea.collider->is_trigger || eb.collider->is_trigger;
            PairKey key{key_of(ea.collider->handle()), key_of(eb.collider->handle())};
            if (key.second < key.first) std::swap(key.first, key.second);
            auto known = contacts_.find(key);
            bool was_touching = known != contacts_.end();
            if (both_still && was_touching && known->second.trigger == trigger) {
                known->second.step = step_count_;
                state = kTouching;
                watch.emplace_back(static_cast<std::uint32_t>(p), &known->second);
                continue;
            }

            Contact c = contact(ea.shape, eb.shape);
            float threshold = (!trigger && was_touching) ? -kContactSkin : 0.0f;
            const bool touching = c.depth > threshold;
            if (!trigger) {
                // Something moved against a sleeping body, or away from under it.
                if ((touching && !(still(ea) && still(eb))) || (was_touching && !touching)) {
                    for (RigidBody* b : {ea.body, eb.body})
                        if (b && b->sleeping_) wake_in_step(*b);
                }
                // What a body rests on decides whether it may sleep: a moved side keeps it
                // awake, a dynamic one sleeps with it.
                if (touching) {
                    const bool da = ea.body && ea.body->is_dynamic();
                    const bool db = eb.body && eb.body->is_dynamic();
                    if (da && db)
                        linked.emplace_back(ea.body, eb.body);
                    else if (da && eb.shaped == step_count_)
                        ea.body->disturbed_ = step_count_;
                    else if (db && ea.shaped == step_count_)
                        eb.body->disturbed_ = step_count_;
                }
            }
            if (!touching) {
                state = kApart;
                continue;
            }
            state = kTouching;

            if (was_touching) {
                known->second.step = step_count_;
            } else {
                known = contacts_
                            .emplace(key,
                                     ContactState{Ref<Collider>(ea.collider),
                                                  Ref<Collider>(eb.collider), trigger, step_count_})
                            .first;
            }
            watch.emplace_back(static_cast<std::uint32_t>(p), &known->second);
            if (!was_touching)
                events.push_back({Ref<Collider>(ea.collider), Ref<Collider>(eb.collider), trigger,
                                  c.point, c.normal,
                                  body_velocity(ea.body) - body_velocity(eb.body)});
            if (!trigger && (inverse_mass(ea.body) > 0 || inverse_mass(eb.body) > 0))
                solids.push_back({ea.collider, eb.collider, ea.body, eb.body,
                                  ea.body ? nullptr : &ea.shape, eb.body ? nullptr : &eb.shape, c,
                                  ~0u});
        }
    }
    // Pairs no longer touching, or whose collider went away, are forgotten here; a body that
    // slept on one wakes. (The pairs watched touch: theirs stay.)
    if (!quiet)
        std::erase_if(contacts_, [&](const auto& kv) {
            if (kv.second.step == step_count_) return false;
            for (const Ref<Collider>& side : {kv.second.a, kv.second.b})
                if (Collider* c = side.get())
                    if (RigidBody* b = c->attached_rigid_body(); b && b->sleeping_)
                        wake_in_step(*b);
            return true;
        });
    scratch_->contact_edits = contact_edits_;

    // 3. Push dynamic bodies out of what they hit.
    // A pair found needing no push needs none again until something is pushed.
    std::uint32_t pushes = 0;
    for (int iteration = 0; iteration < kResolveIterations; ++iteration) {
        bool moved = false;
        for (SolidPair& p : solids) {
            if (p.quiet_at == pushes) continue;
            // Until the first push, every shape is the one the pair's test read.
            Contact c = pushes == 0 ? p.found
                                    : contact(p.fixed_a ? *p.fixed_a : world_shape(*p.a),
                                              p.fixed_b ? *p.fixed_b : world_shape(*p.b));
            float ia = inverse_mass(p.body_a), ib = inverse_mass(p.body_b);
            float sum = ia + ib;
            if (c.depth <= 0 || sum <= 0) {
                p.quiet_at = pushes;
                continue;
            }
            ++pushes;
            if (ia > 0) {
                Transform& t = p.body_a->transform();
                t.set_position(t.position() +
                               unfrozen(c.normal * (c.depth * ia / sum), p.body_a->constraints));
            }
            if (ib > 0) {
                Transform& t = p.body_b->transform();
                t.set_position(t.position() -
                               unfrozen(c.normal * (c.depth * ib / sum), p.body_b->constraints));
            }
            moved = true;
            float approach = dot(body_velocity(p.body_a) - body_velocity(p.body_b), c.normal);
            if (approach < 0) {
                float e = (p.a->bounciness + p.b->bounciness) * 0.5f;
                if (-approach < kBounceThreshold) e = 0;
                float impulse = -(1.0f + e) * approach / sum;
                if (ia > 0)
                    p.body_a->velocity = unfrozen(p.body_a->velocity + c.normal * (impulse * ia),
                                                  p.body_a->constraints);
                if (ib > 0)
                    p.body_b->velocity = unfrozen(p.body_b->velocity - c.normal * (impulse * ib),
                                                  p.body_b->constraints);
            }
        }
        if (!moved) break;
    }

    // 4. Bodies still for long enough fall asleep, each group in touch at once.
    if (!awake.empty()) fall_asleep(dt);

    // 5. Tell both sides. Handlers may destroy or deactivate anything, so every target is looked
    // up again through its handle.
    for (const Event& e : events) {
        // A contact whose collider an earlier handler switched off is dropped; once under way,
        // both sides hear it even if the first one switches itself off (a one-shot trigger).
        Collider* ca = e.a.get();
        Collider* cb = e.b.get();
        if (!ca || !cb || !ca->in_simulation() || !cb->in_simulation()) continue;
        for (int side = 0; side < 2; ++side) {
            const Ref<Collider>& self_ref = side == 0 ? e.a : e.b;
            const Ref<Collider>& other_ref = side == 0 ? e.b : e.a;
            Collider* self = self_ref.get();
            if (!self || !other_ref) continue;
            if (e.trigger) {
                send_to_side(*self, [&](Component& c) {
                    if (Collider* other = other_ref.get()) c.on_trigger_enter(*other);
                });
            } else {
                float sign = side == 0 ? 1.0f : -1.0f;
                send_to_side(*self, [&](Component& c) {
                    Collider* other = other_ref.get();
                    Collider* me = self_ref.get();
                    if (!other || !me) return;
                    Collision hit;
                    hit.collider = other;
                    hit.rigid_body = other->attached_rigid_body();
                    hit.this_collider = me;
                    hit.point = e.point;
                    hit.normal = e.normal * sign;
                    hit.relative_velocity = e.relative_velocity * sign;
                    c.on_collision_enter(hit);
                });
            }
        }
    }
}

void PhysicsWorld::wake_in_step(RigidBody& b) const {
    b.wake_up();
    b.disturbed_ = step_count_;  // it skipped this step's moving: still counts from the next
}

void PhysicsWorld::fall_asleep(float dt) {
    constexpr float kSleepSpeed2 = kSleepSpeed * kSleepSpeed;
    const float reach = kSleepDrift * dt;
    const float reach2 = reach * reach;
    const std::vector<RigidBody*>& awake = scratch_->awake;
    for (RigidBody* b : awake) {
        const bool calm = b->can_sleep && b->disturbed_ != step_count_ &&
                          b->velocity.sqr_length() < kSleepSpeed2 &&
                          (b->position() - b->step_from_).sqr_length() < reach2;
        b->calm_time_ = calm ? b->calm_time_ + dt : 0.0f;
    }
    // Bodies in touch sleep together, when the least calm of them is ready: one alone would be
    // woken again by the others' rounding.
    std::vector<std::pair<RigidBody*, RigidBody*>>& linked = scratch_->linked;
    for (std::size_t pass = 0, changed = 1; changed && pass <= linked.size(); ++pass) {
        changed = 0;
        for (auto [a, b] : linked) {
            if (a->calm_time_ == b->calm_time_) continue;
            a->calm_time_ = b->calm_time_ = std::min(a->calm_time_, b->calm_time_);
            changed = 1;
        }
    }
    std::uint64_t stamp = 0;
    for (RigidBody* b : awake) {
        if (b->calm_time_ < kSleepTime) continue;
        if (stamp == 0) stamp = Transform::read_stamp();
        b->sleeping_ = true;
        // The colliders it touches, to wake it as soon as one moves or goes.
        b->resting_on_.clear();
        for (const auto& [key, contact] : contacts_) {
            Collider* a = contact.a.get();
            Collider* o = contact.b.get();
            if (!a || !o || contact.trigger) continue;
            if (a->attached_rigid_body() == b)
                b->resting_on_.emplace_back(Ref<Collider>(*o), o->object().layer());
            if (o->attached_rigid_body() == b)
                b->resting_on_.emplace_back(Ref<Collider>(*a), a->object().layer());
        }
        b->rest_ = {b->velocity,        gravity,      b->mass,        b->drag, b->use_gravity,
                    b->is_kinematic,    b->can_sleep, b->constraints, stamp,   Collider::edits_,
                    b->object().layer()};
    }
}

bool PhysicsWorld::queryable(const Collider& c, std::uint32_t layer_mask, bool hit_triggers) const {
    if (!c.in_simulation()) return false;
    if (scene_ && &c.scene() != scene_) return false;
    if (!(layer_bit(c.object().layer()) & layer_mask)) return false;
    return hit_triggers || !c.is_trigger;
}

std::vector<RaycastHit> PhysicsWorld::raycast_all(Vec3 origin, Vec3 direction, float max_distance,
                                                  std::uint32_t layer_mask,
                                                  bool hit_triggers) const {
    std::vector<RaycastHit> hits;
    Ray ray{origin, direction.normalized()};
    if (ray.direction.sqr_length() == 0) return hits;
    for (Collider* c : Collider::registry()) {
        if (!queryable(*c, layer_mask, hit_triggers)) continue;
        if (auto h = c->raycast(ray, max_distance))
            hits.push_back({c, ray.point_at(h->distance), h->normal, h->distance});
    }
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance < b.distance;
    });
    return hits;
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float max_distance,
                                                std::uint32_t layer_mask, bool hit_triggers) const {
    auto hits = raycast_all(origin, direction, max_distance, layer_mask, hit_triggers);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

std::vector<Collider*> PhysicsWorld::overlap_sphere(Vec3 center, float radius,
                                                    std::uint32_t layer_mask,
                                                    bool hit_triggers) const {
    std::vector<Collider*> out;
    Shape probe;
    probe.kind = ColliderShape::Sphere;
    probe.center = center;
    probe.radius = radius;
    probe.bounds_half = bounds_half_of(probe);
    for (Collider* c : Collider::registry()) {
        if (!queryable(*c, layer_mask, hit_triggers)) continue;
        Shape s = world_shape(*c);
        if (!aabbs_near(probe, s, 0)) continue;
        if (contact(probe, s).depth >= 0) out.push_back(c);
    }
    return out;
}

}  // namespace engine
