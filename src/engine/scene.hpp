#pragma once
// The scene: objects with transforms and components, and the frame that drives them.
//
// Order of one frame (Scene::tick):
//   input -> starts of newly enabled components -> fixed steps (fixed_update, physics with
//   trigger/collision callbacks) -> update -> resumed sequences -> animation evaluation ->
//   late_update; then the front end renders (on_pre_render/on_post_render of camera components)
//   and Scene::end_frame runs the deferred destroys and a requested scene load.

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/handle.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"
#include "engine/random.hpp"
#include "engine/sequence.hpp"
#include "engine/time.hpp"

namespace engine {

class Scene;
class SceneObject;
class Component;
class Collider;
struct Collision;

class Transform {
public:
    explicit Transform(SceneObject& owner) : object_(&owner) { touch(); }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    SceneObject& object() const { return *object_; }

    Vec3 local_position() const { return local_position_; }
    // Setting a placement to exactly what it is changes nothing, so what was worked out from
    // it stays (many components write their placement every frame).
    void set_local_position(Vec3 p) { assign(local_position_, p); }
    Quat local_rotation() const { return local_rotation_; }
    void set_local_rotation(Quat q) { assign(local_rotation_, q.normalized()); }
    Vec3 local_euler_angles() const { return local_rotation_.to_euler(); }
    void set_local_euler_angles(Vec3 degrees) { assign(local_rotation_, Quat::euler(degrees)); }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_scale(Vec3 s) { assign(local_scale_, s); }

    Vec3 position() const;
    void set_position(Vec3 world);
    Quat rotation() const;
    void set_rotation(Quat world);
    Vec3 euler_angles() const { return rotation().to_euler(); }
    void set_euler_angles(Vec3 degrees) { set_rotation(Quat::euler(degrees)); }
    Vec3 lossy_scale() const;

    Vec3 right() const { return rotation() * Vec3{1, 0, 0}; }
    Vec3 up() const { return rotation() * Vec3{0, 1, 0}; }
    Vec3 forward() const { return rotation() * Vec3{0, 0, 1}; }
    void translate(Vec3 world_delta) { set_position(position() + world_delta); }

    // Both kept until the placement (or, for the world matrix, an ancestor's) changes, and
    // handed out as the kept matrix: copy it to hold it past such a change.
    const Mat4& local_matrix() const {
        if (local_stamp_ != stamp_) {
            // A move alone (the usual change) keeps the columns the turn and scale gave.
            if (local_stamp_ != 0 &&
                std::memcmp(&local_turn_, &local_rotation_, sizeof local_turn_) == 0 &&
                std::memcmp(&local_size_, &local_scale_, sizeof local_size_) == 0) {
                local_.m[12] = local_position_.x;
                local_.m[13] = local_position_.y;
                local_.m[14] = local_position_.z;
            } else {
                local_ = Mat4::trs(local_position_, local_rotation_, local_scale_);
                local_turn_ = local_rotation_;
                local_size_ = local_scale_;
            }
            local_stamp_ = stamp_;
        }
        return local_;
    }
    const Mat4& world_matrix() const;
    // From this transform's space into `ancestor`'s (the product of the local matrices below
    // it), kept until a placement on the way changes; false when `ancestor` is not above.
    bool matrix_to(const Transform& ancestor, Mat4& out) const;
    Vec3 transform_point(Vec3 local) const { return world_matrix().transform_point(local); }
    Vec3 inverse_transform_point(Vec3 world) const {
        return world_inverse().transform_point(world);
    }

    Transform* parent() const { return parent_; }
    // Re-parents; with world_stays the world placement is kept, otherwise the local one.
    void set_parent(Transform* parent, bool world_stays = true);
    Transform* root();
    std::size_t child_count() const { return children_.size(); }
    Transform& child(std::size_t i) const { return *children_[i]; }
    const std::vector<Transform*>& children() const { return children_; }
    int sibling_index() const;
    void set_sibling_index(int index);
    void set_as_last_sibling() { set_sibling_index(static_cast<int>(children_of_parent().size())); }
    void set_as_first_sibling() { set_sibling_index(0); }
    bool is_child_of(const Transform& ancestor) const;

    // Change stamps: every change to a transform's local placement or parent takes a new,
    // larger stamp. Whatever was worked out from the world placement at stamp S (a collider's
    // world shape) still holds while chain_stamp() <= S.
    std::uint64_t chain_stamp() const {
        std::uint64_t s = stamp_;
        for (const Transform* p = parent_; p; p = p->parent_)
            s = p->stamp_ > s ? p->stamp_ : s;
        return s;
    }
    static std::uint64_t stamp_now() { return clock_; }
    // This transform's own stamp: its local placement or parent changed last then.
    std::uint64_t own_stamp() const { return stamp_; }
    // Whether this transform or any below it changed after `since`, a value read_stamp()
    // returned: a reader keeps what it worked out from a subtree until this says otherwise,
    // without walking it.
    bool changed_below_since(std::uint64_t since) const { return below_stamp_ > since; }
    // Whether the tree at or below this transform changed shape after `since` (a value
    // read_stamp() returned): an object added, removed, moved in the tree or switched on or
    // off, a component added, removed, enabled or disabled. own_reshape(): on this object.
    bool reshaped_below_since(std::uint64_t since) const { return reshaped_below_ > since; }
    std::uint64_t own_reshape() const { return reshaped_; }
    // Marks a change of shape here (the scene calls it with every structure change).
    void reshaped() {
        reshaped_ = reshaped_below_ = ++clock_;
        for (Transform* p = parent_; p && p->reshaped_below_ <= read_; p = p->parent_)
            p->reshaped_below_ = reshaped_;
    }
    static std::uint64_t read_stamp() {
        read_ = clock_;
        return clock_;
    }
    // Finds a descendant by a path of names, "Panel/Grid_1/Dot_3" (direct children first).
    Transform* find(std::string_view path) const;

private:
    friend class Scene;
    const std::vector<Transform*>& children_of_parent() const;
    void touch() {
        stamp_ = below_stamp_ = ++clock_;
        // Upward until an ancestor that already shows a change no reader has seen: above
        // it, every ancestor does too.
        for (Transform* p = parent_; p && p->below_stamp_ <= read_; p = p->parent_)
            p->below_stamp_ = stamp_;
    }
    // Bit for bit, so a sign of zero or a NaN is still written.
    template <class V>
    void assign(V& field, const V& value) {
        if (std::memcmp(&field, &value, sizeof(V)) == 0) return;
        field = value;
        touch();
    }
    inline static std::uint64_t clock_ = 0;  // one thread; stamps only grow
    inline static std::uint64_t read_ = 0;   // the clock at the last read_stamp()
    std::uint64_t stamp_ = 0;
    std::uint64_t below_stamp_ = 0;  // the newest stamp here and below, as readers need it
    std::uint64_t reshaped_ = 0, reshaped_below_ = 0;  // the same for changes of shape
    mutable std::uint64_t local_stamp_ = 0, world_clock_ = 0;
    // The inverse of the world matrix, kept as the world matrix is (placing a child in world
    // space asks for it every frame).
    const Mat4& world_inverse() const;
    mutable std::uint64_t world_inverse_clock_ = 0;
    // The 3x3 part of the world matrix the kept inverse was worked out from: while a change
    // (a camera carrying the interface moving) leaves it as it was, bit for bit, only the
    // inverse's translation is worked out again.
    mutable float inverse_of_[9] = {};
    mutable bool inverse_invertible_ = false;
    mutable Mat4 local_, world_, world_inverse_, to_ancestor_;
    mutable Quat local_turn_{};  // the turn and scale local_ was made from
    mutable Vec3 local_size_{};
    mutable const Transform* to_ancestor_of_ = nullptr;
    mutable std::uint64_t to_ancestor_clock_ = 0;
    SceneObject* object_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 local_position_{};
    Quat local_rotation_{};
    Vec3 local_scale_{1, 1, 1};
};

// Base of every component. Hooks are public so the scene can see which ones a type overrides:
// only components that override update/late_update/fixed_update/animate are visited for them.
class Component : public Handled {
public:
    Component() = default;
    virtual ~Component() = default;

    SceneObject& object() const { return *object_; }
    Transform& transform() const;
    Scene& scene() const;
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool is_active_and_enabled() const { return live_; }
    bool is_started() const { return started_; }
    // Its destroy was asked for (it goes at the end of the frame); look-ups pass it by.
    bool is_destroyed() const { return dead_; }
    // The dense number of the component's class (see detail::class_index), for systems that
    // keep a table by class; none for a component not added through add_component.
    bool has_class_index() const { return class_ != nullptr; }
    std::uint32_t class_index() const { return class_index_; }

    template <class T>
    T* get_component() const;

    // Timed sequences. They run while the component's object is active; deactivating the
    // object, destroying the component or stop_all_sequences() ends them.
    void start_sequence(Sequence sequence);
    void stop_all_sequences();
    int running_sequence_count() const;

    // Named operations that animation events and interface controls may call.
    void register_operation(std::string name, std::function<void()> fn);
    void register_operation(std::string name, std::function<void(int)> fn);
    bool has_operation(std::string_view name) const;
    // Calls the operation; returns false when this component offers none of that name.
    bool call_operation(std::string_view name, int argument = 0);

    // Sleeping: a component with nothing to do in a frame hook until some input of its
    // changes may leave that hook's frame list (sleep) and come back when the input changes
    // (wake). A sleeping hook is not called; everything else goes on as usual. Becoming
    // active and enabled again wakes every hook. Waking in the middle of a frame's pass over a
    // hook's list works as enabling does: a component after the one running is called in that
    // same pass (if it has started), one before it is not. Pass hook:: bits (update, late,
    // fixed, animate).
    void sleep(std::uint8_t hooks);
    void wake(std::uint8_t hooks);
    bool asleep(std::uint8_t hook) const { return (asleep_ & hook) != 0; }
    // Asleep on some hooks until the scene wakes them (Scene::nap).
    bool napping() const { return napping_; }

    virtual void on_create() {}
    // After every change of enabled(), live or not (on_enable/on_disable come only with a
    // change of liveness).
    virtual void on_enabled_changed() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void start() {}
    virtual void fixed_update() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void animate() {}  // engine facilities evaluated after sequences
    virtual void on_destroy() {}
    virtual void on_trigger_enter(Collider& /*other*/) {}
    virtual void on_collision_enter(const Collision& /*collision*/) {}
    virtual void on_pre_render() {}
    virtual void on_post_render() {}

private:
    friend class Scene;
    friend class SceneObject;
    struct Operation {
        std::string name;
        std::function<void()> plain;
        std::function<void(int)> with_int;
    };
    SceneObject* object_ = nullptr;
    std::vector<Operation> operations_;
    std::uint8_t hooks_ = 0;
    std::uint8_t asleep_ = 0;  // hooks put to sleep
    std::uint8_t listed_ = 0;  // the frame lists that hold it now
    bool napping_ = false;     // in the scene's list of naps
    bool enabled_ = true;
    bool created_ = false;
    bool live_ = false;  // on_enable has run and on_disable has not
    bool started_ = false;
    bool start_queued_ = false;
    bool dead_ = false;  // destroy requested or done
    // The component's own class, set when it is added, and its dense number: look-ups ask
    // "is it a T" once per class and then read one table entry (a failing dynamic_cast
    // compares type names).
    const std::type_info* class_ = nullptr;
    std::uint32_t class_index_ = 0;
    std::uint64_t order_ = 0;  // when it was added: the frame lists keep this order
    template <class T>
    friend T* component_as(Component* c);
};

namespace hook {
inline constexpr std::uint8_t kUpdate = 1, kLateUpdate = 2, kFixedUpdate = 4, kAnimate = 8,
                              kRender = 16;
// The hooks the frame runs from lists of live components only.
inline constexpr std::uint8_t kFrameHooks = kUpdate | kLateUpdate | kFixedUpdate | kAnimate;
}  // namespace hook

class SceneObject : public Handled {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject();

    Scene& scene() const { return *scene_; }
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string t) { tag_ = std::move(t); }
    bool compare_tag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void set_layer(int l) { layer_ = l; }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool active);
    bool is_destroyed() const { return dead_; }

    SceneObject* parent() const;
    // Creates a child object.
    SceneObject& create_child(std::string name);

    template <class T, class... Args>
    T& add_component(Args&&... args);
    template <class T>
    T* get_component() const;
    template <class T>
    std::vector<T*> get_components() const;
    // Calls f(T&) for each live component of type T, without building a list (per-frame code).
    template <class T, class F>
    void each_component(F&& f) const {
        for (const auto& c : components_)
            if (!c->dead_)
                if (auto* t = component_as<T>(c.get())) f(*t);
    }
    // Self first, then descendants depth-first; inactive ones only when asked.
    template <class T>
    T* get_component_in_children(bool include_inactive = false) const;
    template <class T>
    std::vector<T*> get_components_in_children(bool include_inactive = false) const;
    // Self first, then the ancestors.
    template <class T>
    T* get_component_in_parent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // A descendant by name (depth-first), or by a "a/b/c" path of names.
    SceneObject* find_descendant(std::string_view name) const;
    SceneObject* find(std::string_view path) const;
    // Path of names from the scene root, "Main Camera/Canvas/Draw Area".
    std::string path() const;

private:
    friend class Scene;
    friend class Transform;
    void attach_component(std::unique_ptr<Component> c, std::uint8_t hooks);
    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool building_ = false;
    bool dead_ = false;
    bool survives_load_ = false;
    std::size_t slot_ = 0;     // where the scene's list of objects holds it
    std::uint64_t batch_ = 0;  // the last batch of built objects it woke with
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Physics and other fixed-step systems plug in here (the engine's own physics does).
class FixedStepSystem {
public:
    virtual ~FixedStepSystem() = default;
    virtual void step(Scene& scene, float dt) = 0;
    // The scene is being destroyed: forget it (a system may outlive its scene).
    virtual void scene_destroyed(Scene& /*scene*/) {}
};

// A piece of the engine that runs once per frame at a fixed point of the frame.
class FrameSystem {
public:
    virtual ~FrameSystem() = default;
    virtual void run(Scene& scene) = 0;
    // The scene is being destroyed: forget it (a system may outlive its scene).
    virtual void scene_destroyed(Scene& /*scene*/) {}
};

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Time time;
    // Pause, slow motion and hit stops ask it; it sets `time.time_scale`.
    TimeScaleOwner time_owner{time};
    Input input;
    Random random;

    // --- objects
    SceneObject& create_object(std::string name, SceneObject* parent = nullptr);
    // Deferred to the end of the frame; with a delay, the end of the first frame after
    // `delay_seconds` of scaled time.
    void destroy(SceneObject& object, float delay_seconds = 0);
    void destroy(Component& component);
    // The object (moved to the root if needed) outlives scene loads.
    void keep_on_load(SceneObject& object);
    const std::vector<SceneObject*>& roots() const { return roots_; }
    std::size_t object_count() const;

    SceneObject* find_with_tag(std::string_view tag) const;  // active objects only
    std::vector<SceneObject*> find_all_with_tag(std::string_view tag) const;
    SceneObject* find(std::string_view name) const;  // active objects only, or a path
    template <class T>
    T* find_component() const;  // first on an active object

    // Building: objects created inside a build scope stay dormant (no on_create/on_enable)
    // until the outermost scope ends, so a recipe can finish wiring its tree first.
    class BuildScope {
    public:
        explicit BuildScope(Scene& s) : scene_(s) { ++scene_.build_depth_; }
        ~BuildScope() { scene_.end_build(); }
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        Scene& scene_;
    };

    // --- scene loads
    using SceneBuilder = std::function<void(Scene&)>;
    void set_scene_builder(int index, SceneBuilder builder);
    // Rebuilds the scene at the end of this frame; objects kept on load stay.
    void load_scene(int index);
    bool load_pending() const { return pending_load_ >= 0; }
    int loaded_scene() const { return loaded_scene_; }
    // Runs a builder now (start-up).
    void build_scene(int index);

    // --- frame
    // One frame of game logic: input, starts, fixed steps, update, sequences, animation, late.
    void tick(float unscaled_dt);
    // Render hooks of components that override on_pre_render/on_post_render, around the frame's
    // pictures; those on a camera's object run around that camera's picture instead
    // (Camera::call_pre_render / call_post_render).
    void pre_render();
    void post_render();
    // Deferred destroys and a pending scene load.
    void end_frame();

    void set_fixed_step_system(FixedStepSystem* system) { fixed_system_ = system; }
    FixedStepSystem* fixed_step_system() const { return fixed_system_; }
    // Systems that turn this frame's input into events (the interface's pointer events):
    // they run after input and starts, before the fixed steps and update.
    void add_input_system(FrameSystem* system);
    void remove_input_system(FrameSystem* system);

    // --- services: one instance per type, owned elsewhere (preferences, audio, haptics...)
    template <class T>
    void set_service(T* service) {
        services_[std::type_index(typeid(T))] = service;
    }
    template <class T>
    T* service() const {
        auto it = services_.find(std::type_index(typeid(T)));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second);
    }

    // Naps: a component with nothing to do in some hooks while the frame's scaled delta
    // stays as it is (and, for a facility whose every frame would only add the same step to
    // its time, until a known pass over the animate list) may sleep those hooks. The scene
    // wakes them at the start of the first frame whose delta differs from `delta` bit for
    // bit, and before animate pass number `wake_pass`, whichever comes first;
    // Component::wake of one of them and going out of play end the nap sooner. A facility
    // that skips its steps adds those it owes when it is read or woken (the same additions
    // in the same order, so the bits stay those of a frame-by-frame run). Naps under way all
    // run on one delta: a nap on another one is refused (false, and the component stays
    // listed).
    static constexpr std::uint64_t kNoPass = ~std::uint64_t{0};
    bool nap(Component& c, std::uint8_t hooks, float delta, std::uint64_t wake_pass = kNoPass);
    // A scene that refuses every nap keeps each facility listed and stepped frame by frame:
    // the run naps are checked against.
    void allow_naps(bool allow) { naps_allowed_ = allow; }
    // How many passes over the animate list have come to `c`'s place: those done, and the
    // one under way once it has reached `c` (or is at it). A napper owes the passes since
    // the count at which it last added its steps.
    std::uint64_t animate_passes_reached(const Component& c) const {
        return animate_passes_ - (running_ == &animate_list_ && c.order_ > cursor_order_ ? 1 : 0);
    }
    // Passes over the animate list begun so far.
    std::uint64_t animate_passes() const { return animate_passes_; }

    // Number of sequences alive (tests and diagnostics).
    std::size_t sequence_count() const;

    // Changes whenever the tree's shape or liveness may have changed: an object created,
    // destroyed, re-parented, re-ordered, activated or deactivated, a component added, removed,
    // enabled or disabled. Systems that keep lists drawn from the tree (the interface's canvases
    // and graphics) rebuild them only when it moves.
    std::uint64_t structure_version() const { return structure_version_; }
    void structure_changed() { ++structure_version_; }
    // Changes with the tree's shape alone: an object created, destroyed, re-parented or
    // re-ordered, a component added or removed; not with switching on or off. What is worked
    // out from which objects and components lie where (a rect's canvas and parent size) keeps
    // through the many activations of play.
    std::uint64_t tree_version() const { return tree_version_; }

private:
    const std::vector<Transform*>& transform_roots_cache() const;
    mutable std::vector<Transform*> root_transforms_;
    friend class SceneObject;
    friend class Component;
    friend class Transform;

    struct SequenceEntry {
        co::coroutine_handle<Sequence::promise_type> handle;
        Component* owner;
        bool cancelled = false;
        bool running = false;
    };
    struct DelayedDestroy {
        Ref<SceneObject> object;
        double at;
    };

    // A frame list: the live, started, awake components with one hook, in the order they were
    // added. Starts run before the passes, so a component added during a pass is not in it.
    struct FrameEntry {
        std::uint64_t order;
        Component* component;
    };
    struct FrameList {
        std::vector<FrameEntry> entries;
        std::uint8_t hook = 0;
        std::uint64_t changes = 0;  // bumped by every insert and erase
    };
    template <void (Component::*Hook)()>
    void run_list(FrameList& list);
    // Puts the component into, or takes it out of, the frame lists its state asks for.
    void relist(Component& c) {
        if (c.hooks_ & hook::kFrameHooks) relist_slow(c);
    }
    void relist_slow(Component& c);
    void list_insert(FrameList& list, Component& c);
    void list_erase(FrameList& list, Component& c);
    struct NapEntry {
        std::uint64_t wake_pass;
        Component* component;
        std::uint8_t hooks;
    };
    void wake_naps(bool all);  // all of them, or those due before the next animate pass
    void drop_nap(Component& c, std::uint8_t hooks);

    void end_build();
    void register_component(Component* c);
    void refresh_hierarchy(SceneObject& object);
    void set_hierarchy_state(SceneObject& object, bool active);
    void component_enable_transition(Component& c);
    void component_disable_transition(Component& c);
    void queue_start(Component& c);
    void run_starts();
    void run_sequences();
    void resume(std::size_t index);
    void cancel_sequences_of(const Component& c);
    void destroy_now(SceneObject& object);
    void kill_component(Component& c, bool call_hooks);
    void collect_subtree(SceneObject& object, std::vector<SceneObject*>& out);
    void compact();
    void remove_root(SceneObject& object);

    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<SceneObject*> roots_;
    FrameList update_list_{{}, hook::kUpdate}, late_list_{{}, hook::kLateUpdate},
        fixed_list_{{}, hook::kFixedUpdate}, animate_list_{{}, hook::kAnimate};
    // The pass under way: its list and the order of the component it is at. Lists change
    // under a pass as components go live or not; the pass goes on with the first entry after
    // that order.
    FrameList* running_ = nullptr;
    std::uint64_t cursor_order_ = 0;
    std::uint64_t next_order_ = 1;
    std::uint64_t animate_passes_ = 0;
    std::vector<NapEntry> naps_;
    std::uint64_t next_nap_wake_ = kNoPass;  // the least wake_pass in naps_
    float nap_delta_ = 0;                    // the delta every nap runs on
    bool naps_allowed_ = true;
    std::vector<Component*> render_list_;  // every component with render hooks, live or not
    std::vector<Component*> start_queue_, start_batch_;
    std::vector<SequenceEntry> sequences_;
    std::vector<Ref<SceneObject>> destroy_queue_;
    std::vector<Ref<Component>> component_destroy_queue_;
    std::vector<DelayedDestroy> delayed_destroys_;
    std::vector<SceneObject*> built_;
    std::unordered_map<int, SceneBuilder> builders_;
    std::unordered_map<std::type_index, void*> services_;
    FixedStepSystem* fixed_system_ = nullptr;
    std::vector<FrameSystem*> input_systems_;
    double fixed_accumulator_ = 0;
    std::uint64_t structure_version_ = 1;
    std::uint64_t tree_version_ = 1;
    void tree_changed() {
        ++tree_version_;
        ++structure_version_;
    }
    int build_depth_ = 0;
    std::uint64_t batches_ = 0;  // batches of built objects woken so far
    int pending_load_ = -1;
    int loaded_scene_ = -1;
    bool needs_compact_ = false;
    bool in_sequences_ = false;
    // Objects that died or lost a component since the last compact: only they are visited.
    std::vector<SceneObject*> to_compact_;
    std::uint8_t dead_hooks_ = 0;  // the hooks of components that died since then
    bool objects_died_ = false;    // and whether an object did
    std::size_t holes_ = 0;        // freed slots left in objects_
    std::vector<SceneObject*> compact_scratch_, dead_scratch_;
    // The copies set_hierarchy_state walks, one part per level of the walk.
    std::vector<Component*> walk_components_;
    std::vector<Transform*> walk_children_;
};

// Inline: every component asks for these, most of them every frame.
inline Transform& Component::transform() const {
    return object_->transform();
}
inline Scene& Component::scene() const {
    return object_->scene();
}

// ---- templates

template <class T>
T* Component::get_component() const {
    return object_->get_component<T>();
}

namespace detail {
template <class T>
constexpr std::uint8_t hooks_of() {
    std::uint8_t h = 0;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) h |= hook::kUpdate;
    if constexpr (!std::is_same_v<decltype(&T::late_update), void (Component::*)()>)
        h |= hook::kLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixed_update), void (Component::*)()>)
        h |= hook::kFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::animate), void (Component::*)()>)
        h |= hook::kAnimate;
    if constexpr (!std::is_same_v<decltype(&T::on_pre_render), void (Component::*)()> ||
                  !std::is_same_v<decltype(&T::on_post_render), void (Component::*)()>)
        h |= hook::kRender;
    return h;
}
}  // namespace detail

namespace detail {
// A dense number for each component class, counted from 0 in the order classes are first added.
std::uint32_t class_index(const std::type_info& cls);
}  // namespace detail

// `c` as a T, or null. The answer for each component class is worked out once and kept in a
// table by class number (the engine runs on one thread; the table only grows with the classes
// ever seen).
template <class T>
T* component_as(Component* c) {
    if (!c->class_) return dynamic_cast<T*>(c);
    static std::vector<std::uint8_t> known;  // 0 not asked yet, 1 a T, 2 not a T
    const std::uint32_t i = c->class_index_;
    if (i < known.size() && known[i]) return known[i] == 1 ? static_cast<T*>(c) : nullptr;
    T* t = dynamic_cast<T*>(c);
    if (i >= known.size()) known.resize(i + 1, 0);
    known[i] = t ? 1 : 2;
    return t;
}

template <class T, class... Args>
T& SceneObject::add_component(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    c->class_ = &typeid(T);
    static const std::uint32_t index = detail::class_index(typeid(T));
    c->class_index_ = index;
    T& ref = *c;
    attach_component(std::move(c), detail::hooks_of<T>());
    return ref;
}

template <class T>
T* SceneObject::get_component() const {
    for (const auto& c : components_)
        if (!c->dead_)
            if (auto* t = component_as<T>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::get_components() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (!c->dead_)
            if (auto* t = component_as<T>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::get_component_in_children(bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (T* t = get_component<T>()) return t;
    for (Transform* child : transform_.children())
        if (T* t = child->object().get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::get_components_in_children(bool include_inactive) const {
    std::vector<T*> out;
    if (!include_inactive && !active_in_hierarchy_) return out;
    for (T* t : get_components<T>())
        out.push_back(t);
    for (Transform* child : transform_.children())
        for (T* t : child->object().get_components_in_children<T>(include_inactive))
            out.push_back(t);
    return out;
}

template <class T>
T* SceneObject::get_component_in_parent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->object().get_component<T>()) return c;
    return nullptr;
}

// A component found among an object's descendants, inactive ones too, and kept: the tree is
// searched again only when the kept one is destroyed or no longer below the object. For a
// component the tree holds one of (the draw area under the camera), it answers what
// get_component_in_children<T>(true) answers, without walking the tree each time. What one
// keeper found is offered to the others of its class first: the fighters of a level all look
// for the one draw area, and a level load brings a fresh one for all of them.
template <class T>
class KeptInChildren {
public:
    T* get(const SceneObject& root) {
        T* t = kept_.get();
        if (!below(t, root)) {
            t = last_found().get();
            if (!below(t, root)) {
                t = root.get_component_in_children<T>(true);
                if (t) last_found() = Ref<T>(*t);
            }
            kept_ = t;
        }
        return t;
    }

private:
    static bool below(const T* t, const SceneObject& root) {
        return t && !t->is_destroyed() && t->transform().is_child_of(root.transform());
    }
    static Ref<T>& last_found() {
        static Ref<T> found;  // one thread, as the scene
        return found;
    }
    Ref<T> kept_;
};

template <class T>
T* Scene::find_component() const {
    for (const auto& o : objects_)
        if (o && !o->dead_ && o->active_in_hierarchy_)
            if (T* t = o->get_component<T>()) return t;
    return nullptr;
}

}  // namespace engine
