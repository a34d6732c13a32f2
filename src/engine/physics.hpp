#pragma once
// Rigid bodies, box and sphere colliders, trigger and collision events, ray casts.
//
// Rules (those of common game engines):
// - A pair of colliders is considered only when both are enabled on active objects, they do not
//   belong to the same rigid body (or object), and their layers are not set to ignore each other.
// - A pair produces events only when at least one side has a rigid body (on the collider's
//   object or an ancestor). Colliders without one are static scenery.
// - If either collider is a trigger the pair is a trigger pair: on_trigger_enter(other) once
//   when they start to overlap, not again while they stay overlapping, again after separating.
// - Otherwise it is a solid pair: on_collision_enter once at first contact; the penetration is
//   resolved by pushing the non-kinematic bodies out along the axis of least overlap and
//   removing their velocity into the surface. Kinematic bodies and static colliders never move.
// - Events go to the live components of each collider's object and, when the collider's rigid
//   body sits on an ancestor, to that body's object too.
// - A pair whose collider is destroyed, deactivated, disabled or newly ignored is forgotten: the
//   next overlap is a new enter.
// - A dynamic body that stays still for half a second, on nothing that moves, sleeps: it holds
//   its place exactly (a resting body would otherwise sink and be pushed back by rounding every
//   step) until a field or setter of its body, its transforms, its colliders, its tree, the
//   world's gravity or what it rests on changes, or an awake body runs into it.
// Events are collected during the step and sent after it, so a handler may destroy or
// deactivate anything.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "engine/camera.hpp"
#include "engine/handle.hpp"
#include "engine/math.hpp"
#include "engine/scene.hpp"

namespace engine {

class RigidBody;

inline constexpr std::uint32_t kAllLayers = 0xffffffffu;
inline constexpr std::uint32_t layer_bit(int layer) {
    return (layer >= 0 && layer < 32) ? (1u << layer) : 0u;
}
// Pointer rays and pointer-over tests pass through objects on this layer (a dragged object
// is never hit by the pointer that drags it); queries asking with the default mask below do.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr std::uint32_t kDefaultRaycastLayers = ~layer_bit(kIgnoreRaycastLayer);

// An axis-aligned box in world space.
struct Bounds {
    Vec3 min, max;
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 size() const { return max - min; }
    bool contains(Vec3 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z &&
               p.z <= max.z;
    }
    bool intersects(const Bounds& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
               min.z <= o.max.z && max.z >= o.min.z;
    }
};

enum class ColliderShape { Box, Sphere };

// A collision volume in its object's local space, scaled by the object's world scale.
class Collider : public Component {
public:
    bool is_trigger = false;
    float bounciness = 0;  // 0 absorbs an impact, 1 bounces back fully (pair uses the mean)

    Collider();
    // The shape's fields are set through these, so the step knows which colliders to shape
    // again without comparing every one of them at every step.
    ColliderShape shape() const { return shape_; }
    Vec3 center() const { return center_; }   // local offset of the shape
    Vec3 size() const { return size_; }       // box: full edge lengths, local units
    float radius() const { return radius_; }  // sphere: local units, scaled by the largest axis
    void set_shape(ColliderShape s);
    void set_center(Vec3 c);
    void set_size(Vec3 s);
    void set_radius(float r);
    Collider& set_box(Vec3 box_size, Vec3 box_center = {});
    Collider& set_sphere(float sphere_radius, Vec3 sphere_center = {});
    Collider& set_trigger(bool trigger) {
        is_trigger = trigger;
        return *this;
    }

    // The rigid body this collider moves with: on its object or the nearest ancestor.
    RigidBody* attached_rigid_body() const;
    // World bounds of the shape (of the rotated box for boxes).
    Bounds bounds() const;
    // World centre of the shape.
    Vec3 world_center() const;
    // Sphere: world radius. Box: world half extents along the box's own axes.
    float world_radius() const;
    Vec3 world_half_extents() const;
    // The point of the shape nearest to a world point (the point itself when inside).
    Vec3 closest_point(Vec3 world) const;
    // The distance along the ray to the shape's surface, with the surface normal; nothing when
    // the ray misses, starts inside, or the hit is farther than max_distance.
    struct RayHit {
        float distance;
        Vec3 normal;
    };
    std::optional<RayHit> raycast(const Ray& ray, float max_distance) const;

    ~Collider() override;
    // Enabled and on an active object: takes part in physics.
    bool in_simulation() const { return is_active_and_enabled(); }

private:
    friend class PhysicsWorld;
    friend struct ColliderShapeCache;
    friend class RigidBody;
    static std::vector<Collider*>& registry();
    // Bumped whenever a collider is made or destroyed, so a kept list of them is known good.
    inline static std::uint64_t registry_changes_ = 0;
    // Bumped by every write of a shape field: while it stands, no collider's fields changed.
    inline static std::uint64_t edits_ = 0;
    ColliderShape shape_ = ColliderShape::Box;
    Vec3 center_{};
    Vec3 size_{1, 1, 1};
    float radius_ = 0.5f;
    // The world shape as last worked out, with what it was worked out from: a collider whose
    // transforms and fields did not change since is not shaped again (scenery never moves).
    struct ShapeCache {
        std::uint64_t stamp = 0;
        ColliderShape shape = ColliderShape::Box;
        Vec3 center, size;
        float radius = 0;
        Vec3 world_center, half, aabb_half;
        Quat rotation;
        float world_radius = 0;
        std::uint64_t serial = 0;  // each working-out takes a new one
        bool valid = false;
        // On a top-level object: the world centre less the object's position, summed as the
        // world matrix sums it, and the scale it was worked out at.
        bool top = false;
        Vec3 offset, scale;
    };
    mutable ShapeCache cache_;
    // The attached body as found at a transform stamp (bodies come and go only with components
    // and parents, whose changes take newer stamps where they happen).
    mutable RigidBody* body_ = nullptr;
    mutable std::uint64_t body_stamp_ = 0;
};

enum class ForceMode {
    Force,          // mass-scaled, continuous (per second)
    Acceleration,   // continuous, ignores mass
    Impulse,        // mass-scaled, instant
    VelocityChange  // instant, ignores mass
};

// Freeze flags, combined with |.
enum RigidBodyConstraints : std::uint8_t {
    kFreezeNone = 0,
    kFreezePositionX = 1,
    kFreezePositionY = 2,
    kFreezePositionZ = 4,
    kFreezePosition = 7,
    kFreezeRotationX = 8,
    kFreezeRotationY = 16,
    kFreezeRotationZ = 32,
    kFreezeRotation = 56,
    kFreezeAll = 63
};

// A body moved by the physics step. Rotation is never simulated, so the rotation freeze flags
// only record intent; the position flags hold the body still along those world axes.
class RigidBody : public Component {
public:
    float mass = 1;
    bool use_gravity = true;
    bool is_kinematic = false;  // moved only by its transform or move_position
    float drag = 0;             // linear damping per second
    Vec3 velocity{};
    std::uint8_t constraints = kFreezeNone;
    // A dynamic body that stays still for a while sleeps: the step leaves it where it is until
    // something that could move it changes (see PhysicsWorld::step).
    bool can_sleep = true;

    // Moves the body to a world position at the next physics step (kinematic bodies are moved
    // this way; dynamic ones are teleported).
    void move_position(Vec3 world);
    void add_force(Vec3 force, ForceMode mode = ForceMode::Force);
    void add_impulse(Vec3 impulse) { add_force(impulse, ForceMode::Impulse); }
    Vec3 position() const { return transform().position(); }
    bool is_dynamic() const { return !is_kinematic && mass > 0; }
    bool is_sleeping() const { return sleeping_; }
    // Steps the body again from the next step on, as if it had never slept.
    void wake_up() {
        sleeping_ = false;
        calm_time_ = 0;
    }

    RigidBody();
    ~RigidBody() override;

private:
    friend class PhysicsWorld;
    static std::vector<RigidBody*>& registry();
    Vec3 accumulated_force_{};  // Force / Acceleration, as acceleration, for the next step
    Vec3 accumulated_dv_{};     // Impulse / VelocityChange, as velocity change
    std::optional<Vec3> pending_position_;
    // Sleeping: what the body was put to sleep with. While every field, the world's gravity,
    // its transforms and its tree stand as they were, stepping it would change nothing but
    // the rounding of its rest.
    struct Rest {
        Vec3 velocity, gravity;
        float mass = 0, drag = 0;
        bool use_gravity = false, is_kinematic = false, can_sleep = false;
        std::uint8_t constraints = 0;
        std::uint64_t stamp = 0;  // a Transform::read_stamp() value taken as it fell asleep
        std::uint64_t edits = 0;  // Collider::edits_ then: a reshaped collider wakes it
        int layer = 0;
    };
    bool rest_holds(Vec3 gravity) const;
    bool sleeping_ = false;
    float calm_time_ = 0;          // how long it has stayed still, awake
    Vec3 step_from_{};             // its position as the step began
    std::uint64_t disturbed_ = 0;  // the last step it touched something that moved it
    Rest rest_;
    // What it touched as it fell asleep, with that object's layer then.
    std::vector<std::pair<Ref<Collider>, int>> resting_on_;
};

// Passed to on_collision_enter of the components on one side; "other" is the far side.
// Pointers are valid during the callback only.
struct Collision {
    Collider* collider = nullptr;       // the other collider
    RigidBody* rigid_body = nullptr;    // the other collider's body, or null for static scenery
    Collider* this_collider = nullptr;  // the receiving side's collider
    Vec3 point;                         // world contact point
    Vec3 normal;                        // unit, from the other collider towards this one
    Vec3 relative_velocity;             // this side's velocity minus the other's, before contact
    SceneObject& object() const { return collider->object(); }
    Transform& transform() const { return collider->transform(); }
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point;
    Vec3 normal;
    float distance = 0;
    RigidBody* rigid_body() const { return collider ? collider->attached_rigid_body() : nullptr; }
    Transform& transform() const { return collider->transform(); }
};

class PhysicsWorld : public FixedStepSystem {
public:
    Vec3 gravity{0, -9.81f, 0};
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;
    // A world that goes before its scene unplugs itself.
    ~PhysicsWorld() override;

    PhysicsWorld();
    // Same as attach(scene).
    explicit PhysicsWorld(Scene& scene);
    // Makes this the scene's physics: its fixed-step system and its PhysicsWorld service, and
    // the scene the queries search.
    void attach(Scene& scene);
    Scene* scene() const { return scene_; }
    static PhysicsWorld* of(const Scene& scene) { return scene.service<PhysicsWorld>(); }

    // One fixed step: integrate bodies, find contacts, resolve, then send the events.
    void step(Scene& scene, float dt) override;
    void scene_destroyed(Scene& scene) override;

    // Layer-pair switches for layers 0..31. Ignoring a pair forgets its current contacts.
    void ignore_layer_collision(int a, int b, bool ignore = true);
    bool layer_collision_ignored(int a, int b) const;

    // Queries over enabled colliders on active objects of the attached (or last stepped) scene.
    // The direction need not be unit length. A ray that starts inside a collider does not hit it.
    std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float max_distance,
                                      std::uint32_t layer_mask = kAllLayers,
                                      bool hit_triggers = true) const;
    std::optional<RaycastHit> raycast(const Ray& ray, float max_distance,
                                      std::uint32_t layer_mask = kAllLayers,
                                      bool hit_triggers = true) const {
        return raycast(ray.origin, ray.direction, max_distance, layer_mask, hit_triggers);
    }
    // Every hit, nearest first.
    std::vector<RaycastHit> raycast_all(Vec3 origin, Vec3 direction, float max_distance,
                                        std::uint32_t layer_mask = kAllLayers,
                                        bool hit_triggers = true) const;
    // Colliders touching or inside a sphere.
    std::vector<Collider*> overlap_sphere(Vec3 center, float radius,
                                          std::uint32_t layer_mask = kAllLayers,
                                          bool hit_triggers = true) const;

    // Pairs currently in contact (tests and diagnostics).
    std::size_t contact_count() const { return contacts_.size(); }
    // Forgets every contact (a scene reload starts afresh).
    void clear_contacts() {
        contacts_.clear();
        ++contact_edits_;
    }

private:
    using PairKey = std::pair<std::uint64_t, std::uint64_t>;
    struct ContactState {
        Ref<Collider> a, b;
        bool trigger = false;
        std::uint64_t step = 0;  // the last step that saw the pair touching
    };
    void forget_layer_pair(int a, int b);
    // Wakes a sleeping body found touched during a step.
    void wake_in_step(RigidBody& b) const;
    // Puts to sleep the bodies stepped this step that stayed still for long enough.
    void fall_asleep(float dt);

    bool queryable(const Collider& c, std::uint32_t layer_mask, bool hit_triggers) const;

    Scene* scene_ = nullptr;
    std::uint32_t ignore_[32] = {};
    std::map<PairKey, ContactState> contacts_;
    // Bumped when contacts are forgotten or layer pairs switched outside a step: what pairs of
    // still colliders were last found is then not known to hold.
    std::uint64_t contact_edits_ = 0;
    std::uint64_t step_count_ = 0;
    // Working lists of a step, kept so a steady step allocates nothing. Their element types
    // live in the source file; a vector of an incomplete type is not portable C++.
    struct Entry;
    struct Event;
    struct SolidPair;
    struct Scratch;
    std::unique_ptr<Scratch> scratch_;
    std::vector<std::uint32_t> order_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs_;
    // What the last test of each pair found (kUnknown, kApart, kTouching): a pair of two still
    // sides finds the same again and is not tested.
    std::vector<std::uint8_t> pair_states_;
};

}  // namespace engine
