/*
 * Runs a tree of scene objects and their components, from creation through frame hooks to
 * destruction. Activity flows down the tree: refresh_hierarchy() works out whether an object is
 * active, set_hierarchy_state() passes a change on to its components and children, and relisting
 * keeps the lists that tick() walks in step. Transforms save their matrices and use stamps to tell
 * when a saved one is out of date. Destroying only queues: end_frame() runs the destroy hooks and
 * marks things dead, and compact() then frees them. Hooks may change the scene in the middle of a
 * walk, which is why so many loops work on copies, indexes or order numbers.
 */
#include "engine/scene.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/camera.hpp"
#include "engine/log.hpp"

namespace engine {

std::uint32_t detail::class_index(const std::type_info& cls) {
    // Asked once per class (the caller keeps the answer), so a plain list will do.
    static std::vector<const std::type_info*> classes;
    // Compared by value, not by address: one type can have several type_info objects when shared
    // libraries are involved. The position in the list is the answer, so entries must never be
    // removed or reordered.
    for (std::size_t i = 0; i < classes.size(); ++i)
        if (*classes[i] == cls) return static_cast<std::uint32_t>(i);
    classes.push_back(&cls);
    return static_cast<std::uint32_t>(classes.size() - 1);
}

// ---------------------------------------------------------------- Transform

const Mat4& Transform::world_matrix() const {
    if (!parent_) return local_matrix();
    // A clock of 0 means nothing is saved yet. Otherwise the saved matrix holds until something is
    // stamped later than it: saved at 12, a stamp of 12 reuses it and 13 rebuilds it. The
    // reference returned is to that saved matrix, so copy it if it must outlive a later move.
    if (world_clock_ == 0 || chain_stamp() > world_clock_) {
        world_ = parent_->world_matrix() * local_matrix();
        world_clock_ = clock_;
    }
    return world_;
}

// Inverting is the costly part and depends on the nine linear values alone, so those are
// remembered beside the result and the translation is handled apart.
const Mat4& Transform::world_inverse() const {
    if (world_inverse_clock_ == 0 || chain_stamp() > world_inverse_clock_) {
        const Mat4& w = world_matrix();
        const float linear[9] = {w.m[0], w.m[1], w.m[2], w.m[4], w.m[5],
                                 w.m[6], w.m[8], w.m[9], w.m[10]};
        // A plain move leaves these nine values the same bit for bit, and then the saved inverse
        // needs a new translation and nothing more. inverse_of_ means nothing before the first
        // inversion, hence the test for 0.
        if (world_inverse_clock_ == 0 || std::memcmp(linear, inverse_of_, sizeof linear) != 0) {
            world_inverse_ = Mat4{};
            inverse_invertible_ = w.invert_linear(world_inverse_);
            std::memcpy(inverse_of_, linear, sizeof linear);
        }
        // With no inverse the identity stands for it, whatever the translation.
        if (inverse_invertible_) world_inverse_.set_inverse_translation(w.translation());
        world_inverse_clock_ = clock_;
    }
    return world_inverse_;
}

// Gives the matrix from this transform's space to the ancestor's, or returns false and leaves
// `out` alone when `ancestor` is not above it. Passing the transform itself gives the identity.
// One product is saved, so asking for two ancestors in turn works it out again each time.
bool Transform::matrix_to(const Transform& ancestor, Mat4& out) const {
    // Only the placements below the ancestor count: what moves it or anything above it (a
    // camera carrying its canvas) leaves the product as it was.
    if (to_ancestor_of_ == &ancestor) {
        std::uint64_t s = 0;
        const Transform* at = this;
        for (; at && at != &ancestor; at = at->parent_)
            s = at->stamp_ > s ? at->stamp_ : s;
        // `at` is null when the walk ran past the root: this transform has left that ancestor, and
        // the saved product no longer applies.
        if (at && s <= to_ancestor_clock_) {
            out = to_ancestor_;
            return true;
        }
    }
    Mat4 m;
    for (const Transform* at = this; at; at = at->parent_) {
        if (at == &ancestor) {
            to_ancestor_ = out = m;
            to_ancestor_of_ = &ancestor;
            to_ancestor_clock_ = clock_;
            return true;
        }
        // Parents go on the left: for this under A under B under the ancestor, the loop ends with
        // B * A * this.
        m = at->local_matrix() * m;
    }
    return false;
}

// A transform's own rotation and scale do not move its origin, so the parent's matrix is enough.
Vec3 Transform::position() const {
    if (!parent_) return local_position_;
    return parent_->world_matrix().transform_point(local_position_);
}

// Stores the point as the parent sees it. Under a parent with no inverse (a scale of zero),
// world_inverse() is the identity, so the world point is stored unchanged as the local one.
void Transform::set_position(Vec3 world) {
    assign(local_position_, parent_ ? parent_->world_inverse().transform_point(world) : world);
}

// Multiplies the rotations up the chain and leaves scale out, so it can differ from the world
// matrix where a parent is scaled unevenly or mirrored.
Quat Transform::rotation() const {
    Quat q = local_rotation_;
    for (const Transform* p = parent_; p; p = p->parent_)
        q = p->local_rotation_ * q;
    return q;
}

// The conjugate undoes the parent's rotation only for unit quaternions; normalizing what is stored
// keeps that true as rounding errors add up.
void Transform::set_rotation(Quat world) {
    assign(local_rotation_,
           parent_ ? (parent_->rotation().conjugate() * world).normalized() : world.normalized());
}

// Multiplies the scales axis by axis and ignores the rotations between them: 2 under 3 gives 6. A
// skew from uneven scales under a rotation cannot be expressed here.
Vec3 Transform::lossy_scale() const {
    Vec3 s = local_scale_;
    for (const Transform* p = parent_; p; p = p->parent_)
        s = scale(s, p->local_scale_);
    return s;
}

// For a root the list is a scratch one that transform_roots_cache() refills at each call, so do
// not hold the reference across another call.
const std::vector<Transform*>& Transform::children_of_parent() const {
    return parent_ ? parent_->children_ : object_->scene().transform_roots_cache();
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

// A transform counts as a child of itself here. set_parent() relies on that to refuse making an
// object its own parent.
bool Transform::is_child_of(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

// Roots are kept as a list of objects in the scene, children as a list of transforms in the
// parent, hence the two searches. A destroyed root is no longer listed and gets the list's size.
int Transform::sibling_index() const {
    if (!parent_) {
        const auto& roots = object_->scene().roots();
        auto it = std::find(roots.begin(), roots.end(), object_);
        return static_cast<int>(it - roots.begin());
    }
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return static_cast<int>(it - parent_->children_.begin());
}

// The item is taken out before the index is clamped, so the index counts places among the others:
// in A B C, moving A to 1 gives B A C, and 99 puts it last.
void Transform::set_sibling_index(int index) {
    object_->scene().tree_changed();
    reshaped();
    if (!parent_) {
        auto& roots = object_->scene().roots_;
        roots.erase(std::find(roots.begin(), roots.end(), object_));
        index = std::clamp(index, 0, static_cast<int>(roots.size()));
        roots.insert(roots.begin() + index, object_);
        return;
    }
    auto& c = parent_->children_;
    c.erase(std::find(c.begin(), c.end(), this));
    index = std::clamp(index, 0, static_cast<int>(c.size()));
    c.insert(c.begin() + index, this);
}

// Moves the object to the end of the new parent's children, or of the roots for null. With
// `world_stays`, the local values are worked out again so that it keeps its place in the world.
void Transform::set_parent(Transform* parent, bool world_stays) {
    if (parent == parent_) return;
    if (parent && parent->is_child_of(*this)) {
        log_error("set_parent: an object cannot become a child of its own descendant");
        return;
    }
    // Read before the links change: all three are worked out through the old parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossy_scale();
    Scene& scene = object_->scene();
    scene.tree_changed();
    reshaped();  // where it leaves
    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::find(c.begin(), c.end(), this));
    } else {
        scene.remove_root(*object_);
    }
    parent_ = parent;
    // The local values are the same, but the world placement now hangs on another parent, so saved
    // matrices have to count as out of date.
    touch();
    if (parent_)
        parent_->children_.push_back(this);
    else
        scene.roots_.push_back(object_);
    reshaped();  // where it arrives
    if (world_stays) {
        // parent_ is already the new one, so these two setters convert into its space.
        set_position(wp);
        set_rotation(wr);
        Vec3 ps = parent_ ? parent_->lossy_scale() : Vec3{1, 1, 1};
        // A world scale of 6 under a parent of 3 becomes 2. A parent scale of about zero cannot be
        // divided out, so the world value is then kept as it is.
        auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : a; };
        // Written straight to the field, so the change has to be marked by hand with touch().
        local_scale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
        touch();
    }
    // Comes last, as the new parent may switch the object on or off, and the hooks this runs
    // should find the links and the placement finished.
    scene.refresh_hierarchy(*object_);
}

// Follows a path such as "a/b" through direct children, one level for each part. An empty path
// gives this transform. The first live child with a matching name is taken for good: if "b" is
// missing under it, a second "a" is not tried.
Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* c : cur->children_)
            if (c->object_->name() == part && !c->object_->is_destroyed()) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

// ---------------------------------------------------------------- Component

const std::string& Component::name() const {
    return object_->name();
}

// The flag alone is recorded when the object is inactive; set_hierarchy_state() reads it once the
// object becomes active. on_enabled_changed() runs after on_enable() or on_disable().
void Component::set_enabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (dead_) return;
    Scene& s = scene();
    s.structure_changed();
    object_->transform().reshaped();
    if (enabled_ && object_->active_in_hierarchy())
        s.component_enable_transition(*this);
    else if (!enabled_ && live_)
        s.component_disable_transition(*this);
    on_enabled_changed();
}

// Takes the component off the lists for the given frame hooks while it stays live. Sleeps add up
// until wake(), and component_enable_transition() clears them.
void Component::sleep(std::uint8_t hooks) {
    asleep_ |= hooks & hook::kFrameHooks;
    if (object_ && !dead_) scene().relist(*this);
}

void Component::wake(std::uint8_t hooks) {
    // The nap is dropped first, or its entry would later clear the sleep bits again, even for a
    // hook put back to sleep in the meantime.
    if (napping_) scene().drop_nap(*this, hooks);
    asleep_ &= static_cast<std::uint8_t>(~hooks);
    if (object_ && !dead_) scene().relist(*this);
}

// Takes over the coroutine and runs its first step at once, up to its first wait, before returning
// to the caller.
void Component::start_sequence(Sequence sequence) {
    auto h = sequence.release();
    if (!h) return;
    if (dead_ || !object_->active_in_hierarchy()) {
        // Like a finger on a hidden button: an inactive object runs no sequences.
        log_error("sequence not started: object \"" + object_->name() + "\" is inactive");
        // release() made this function the owner of the handle, so a refused sequence has to be
        // destroyed here.
        h.destroy();
        return;
    }
    Scene& s = scene();
    h.promise().scene = &s;
    // Listed before it is resumed, since resume() finds the sequence by its index and the first
    // step may already cancel it.
    s.sequences_.push_back({h, this});
    s.resume(s.sequences_.size() - 1);
}

void Component::stop_all_sequences() {
    scene().cancel_sequences_of(*this);
}

// Cancelled entries can stay in the list until the next sweep, so they are left out.
int Component::running_sequence_count() const {
    int n = 0;
    for (const auto& e : object_->scene().sequences_)
        if (e.owner == this && !e.cancelled) ++n;
    return n;
}

// An operation holds one of two functions, without or with an argument, and call_operation() picks
// by testing which is set.
void Component::register_operation(std::string name, std::function<void()> fn) {
    operations_.push_back({std::move(name), std::move(fn), {}});
}

void Component::register_operation(std::string name, std::function<void(int)> fn) {
    operations_.push_back({std::move(name), {}, std::move(fn)});
}

bool Component::has_operation(std::string_view name) const {
    for (const auto& op : operations_)
        if (op.name == name) return true;
    return false;
}

// The first operation with the name is run, so registering a name twice does not replace the
// earlier one. The argument is dropped when the operation takes none.
bool Component::call_operation(std::string_view name, int argument) {
    for (const auto& op : operations_)
        if (op.name == name) {
            if (op.plain)
                op.plain();
            else
                op.with_int(argument);
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- SceneObject

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(&scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

SceneObject* SceneObject::parent() const {
    return transform_.parent() ? &transform_.parent()->object() : nullptr;
}

SceneObject& SceneObject::create_child(std::string name) {
    return scene_->create_object(std::move(name), this);
}

// Changes this object's own flag; children keep theirs, and so return to their former state when
// it is switched on again. Under an inactive parent no hook runs now.
void SceneObject::set_active(bool active) {
    if (active == active_self_) return;
    active_self_ = active;
    scene_->refresh_hierarchy(*this);
}

// The owner and hooks are set before register_component() reads them. On an inactive object
// on_create() is put off until set_hierarchy_state() first switches the object on.
void SceneObject::attach_component(std::unique_ptr<Component> c, std::uint8_t hooks) {
    Component* raw = c.get();
    raw->object_ = this;
    raw->hooks_ = hooks;
    components_.push_back(std::move(c));
    scene_->tree_changed();
    transform_.reshaped();
    scene_->register_component(raw);
    if (active_in_hierarchy_) {
        raw->created_ = true;
        raw->on_create();
        // Asked again after on_create(), which may have disabled the component or switched its
        // object off.
        if (raw->enabled_ && !raw->dead_ && active_in_hierarchy_)
            scene_->component_enable_transition(*raw);
    }
}

// Looks at the direct children first, then through each child's whole subtree in turn. With
// children A and B, a match deep under A is therefore found before one directly under a child of
// B.
SceneObject* SceneObject::find_descendant(std::string_view name) const {
    for (Transform* c : transform_.children()) {
        SceneObject& o = c->object();
        if (!o.dead_ && o.name() == name) return &o;
    }
    for (Transform* c : transform_.children())
        if (SceneObject* found = c->object().find_descendant(name)) return found;
    return nullptr;
}

SceneObject* SceneObject::find(std::string_view path) const {
    Transform* t = transform_.find(path);
    return t ? &t->object() : nullptr;
}

std::string SceneObject::path() const {
    std::string p = name_;
    for (const SceneObject* o = parent(); o; o = o->parent())
        p = o->name_ + "/" + p;
    return p;
}

// ---------------------------------------------------------------- Scene

Scene::Scene() {
    update_list_.entries.reserve(1024);
    sequences_.reserve(64);
}

Scene::~Scene() {
    std::vector<FrameSystem*> systems;
    // Swapped out first, so a system that removes itself from the scene while being told does not
    // disturb this loop.
    systems.swap(input_systems_);
    for (FrameSystem* f : systems)
        f->scene_destroyed(*this);
    if (FixedStepSystem* f = std::exchange(fixed_system_, nullptr)) f->scene_destroyed(*this);
    // Tear down without hooks into half-destroyed neighbours: disable and destroy in order.
    for (auto& e : sequences_)
        if (e.handle) e.handle.destroy();
    sequences_.clear();
    // A copy, as destroy_now() takes each root out of roots_. One already destroyed by another's
    // hook is still allocated and is passed over.
    std::vector<SceneObject*> roots = roots_;
    for (SceneObject* r : roots)
        destroy_now(*r);
    objects_.clear();
}

const std::vector<Transform*>& Scene::transform_roots_cache() const {
    root_transforms_.clear();
    for (SceneObject* r : roots_)
        root_transforms_.push_back(&r->transform());
    return root_transforms_;
}

// Inside a build the object is set aside until end_build() wakes it; otherwise it takes its
// parent's state at once.
SceneObject& Scene::create_object(std::string name, SceneObject* parent) {
    objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    SceneObject& o = *objects_.back();
    // compact() frees an object through this number, so it must match the object's place in
    // objects_.
    o.slot_ = objects_.size() - 1;
    tree_changed();
    if (parent) {
        o.transform_.parent_ = &parent->transform_;
        parent->transform_.children_.push_back(&o.transform_);
    } else {
        roots_.push_back(&o);
    }
    o.transform_.reshaped();
    if (build_depth_ > 0) {
        o.building_ = true;
        built_.push_back(&o);
    } else {
        // There are no components yet, so no hooks have to run and setting the flag is enough.
        o.active_in_hierarchy_ = !parent || parent->active_in_hierarchy_;
    }
    return o;
}

// Builds may be nested, and nothing wakes until the outermost one ends. The list is swapped out
// since a hook may begin a build of its own.
void Scene::end_build() {
    if (--build_depth_ > 0) return;
    std::vector<SceneObject*> built;
    built.swap(built_);
    // Each marked with this batch's number, so telling a top from a child needs no search of
    // the batch (a hook may build and wake a batch of its own meanwhile).
    const std::uint64_t batch = ++batches_;
    // The marks are cleared for the whole batch before anything wakes: the hierarchy walk passes
    // over objects still marked as building, and a child would be missed.
    for (SceneObject* o : built) {
        o->building_ = false;
        o->batch_ = batch;
    }
    // Wake each built tree from its top; a child refreshes with its parent.
    for (SceneObject* o : built) {
        SceneObject* p = o->parent();
        bool parent_built = p && p->batch_ == batch;
        if (!parent_built && !o->dead_) refresh_hierarchy(*o);
    }
}

// The number gives the order of hooks between components. Frame lists are sorted by it, and the
// render list has the same order by appending. Frame lists are filled later, once the component is
// live and started.
void Scene::register_component(Component* c) {
    c->order_ = next_order_++;
    if (c->hooks_ & hook::kRender) render_list_.push_back(c);
}

void Scene::relist_slow(Component& c) {
    // Started only before the passes begin: a component added during a pass is not in it.
    const std::uint8_t want =
        c.live_ && c.started_ ? static_cast<std::uint8_t>(c.hooks_ & hook::kFrameHooks & ~c.asleep_)
                              : 0;
    // A nap ends when its component goes out of play: it was owed nothing while away.
    if (c.napping_ && !(c.live_ && c.started_)) drop_nap(c, hook::kFrameHooks);
    // The bits that differ are the lists to touch. Listed for update and animate but now asleep
    // for animate, the component leaves the animate list and nothing else is done.
    const std::uint8_t change = want ^ c.listed_;
    if (!change) return;
    c.listed_ = want;
    for (FrameList* list : {&update_list_, &late_list_, &fixed_list_, &animate_list_})
        if (change & list->hook) {
            if (want & list->hook)
                list_insert(*list, c);
            else
                list_erase(*list, c);
        }
}

static auto by_order = [](const auto& entry, std::uint64_t order) { return entry.order < order; };

// Keeps the list sorted by order_. The change count tells run_list() that its pointer and position
// are no longer good.
void Scene::list_insert(FrameList& list, Component& c) {
    auto& v = list.entries;
    // Most come live in the order they were added: at the end, without a search.
    auto at = v.empty() || v.back().order < c.order_
                  ? v.end()
                  : std::lower_bound(v.begin(), v.end(), c.order_, by_order);
    v.insert(at, FrameEntry{c.order_, &c});
    ++list.changes;
}

// The component must be in the list, as what the search finds is erased without a check; listed_
// keeps track of that.
void Scene::list_erase(FrameList& list, Component& c) {
    auto& v = list.entries;
    auto at = std::lower_bound(v.begin(), v.end(), c.order_, by_order);
    v.erase(at);
    ++list.changes;
}

// Bits instead of ==, so that 0 and -0 count as different and a NaN equals itself.
static bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Puts hooks to sleep until the animate pass numbered `wake_pass`. Refused while naps are off, and
// for a component that is dead, not live or not started.
bool Scene::nap(Component& c, std::uint8_t hooks, float delta, std::uint64_t wake_pass) {
    hooks &= hook::kFrameHooks;
    if (!naps_allowed_ || !hooks || c.dead_ || !c.live_ || !c.started_) return false;
    if (c.napping_) drop_nap(c, hook::kFrameHooks);
    // One frame length is shared by all naps: the first sets it, and one asking for another is
    // refused. tick() compares each frame with this single value.
    if (naps_.empty())
        nap_delta_ = delta;
    else if (!same_bits(delta, nap_delta_))
        return false;
    naps_.push_back({wake_pass, &c, hooks});
    next_nap_wake_ = std::min(next_nap_wake_, wake_pass);
    c.napping_ = true;
    c.sleep(hooks);
    return true;
}

// Forgets the nap but leaves the asleep_ bits as they are; clearing those is up to the caller, as
// wake() does.
void Scene::drop_nap(Component& c, std::uint8_t hooks) {
    for (std::size_t i = 0; i < naps_.size(); ++i)
        if (naps_[i].component == &c) {
            if (!(naps_[i].hooks & hooks)) return;  // woken in a hook the nap does not hold
            // The last entry fills the gap, so the list has no order to rely on.
            naps_[i] = naps_.back();
            naps_.pop_back();
            break;
        }
    c.napping_ = false;
    // next_nap_wake_ may now be early: an early look finds nothing due and sets it again.
    if (naps_.empty()) next_nap_wake_ = kNoPass;
}

void Scene::wake_naps(bool all) {
    // The number of the pass about to run, as animate_passes_ counts those begun. After 9 passes
    // this is 10: a nap until 10 ends now and one until 11 goes on.
    const std::uint64_t pass = animate_passes_ + 1;
    // Naps are few: one look over them all.
    std::uint64_t next = kNoPass;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < naps_.size(); ++i) {
        const NapEntry e = naps_[i];
        if (all || e.wake_pass <= pass) {
            // Cleared before relist(), so that relist_slow() cannot call drop_nap() and reorder
            // naps_ under this loop.
            e.component->napping_ = false;
            e.component->asleep_ &= static_cast<std::uint8_t>(~e.hooks);
            relist(*e.component);
        } else {
            // Kept entries slide down in place; `kept` is never ahead of `i`, so no unread entry
            // is overwritten.
            naps_[kept++] = e;
            next = std::min(next, e.wake_pass);
        }
    }
    naps_.resize(kept);
    next_nap_wake_ = next;
}

// Runs one hook on each listed component by order number. The hook may insert or erase entries, so
// the place is remembered as the order last visited, not as an index.
template <void (Component::*Hook)()>
void Scene::run_list(FrameList& list) {
    running_ = &list;
    cursor_order_ = 0;
    const FrameEntry* entries = list.entries.data();
    std::size_t n = list.entries.size(), next = 0;
    std::uint64_t changes = list.changes;
    while (next < n) {
        // A copy, as the hook may make the vector move its entries.
        const FrameEntry e = entries[next++];
        cursor_order_ = e.order;
        (e.component->*Hook)();
        if (list.changes != changes) [[unlikely]] {
            // One the pass has gone by (or the one it is at, back again) waits for the next
            // pass; one after it is visited in this one.
            changes = list.changes;
            entries = list.entries.data();
            n = list.entries.size();
            // With orders 3, 5, 8 and the pass at 5, erasing 3 leaves 5, 8 and the search gives
            // index 1, which is 8. The old index 2 would have skipped it.
            next = static_cast<std::size_t>(
                std::upper_bound(entries, entries + n, cursor_order_,
                                 [](std::uint64_t order, const FrameEntry& entry) {
                                     return order < entry.order;
                                 }) -
                entries);
        }
    }
    running_ = nullptr;
}

// Works out the state from the object's own flag and its parent's state, and does nothing when it
// is unchanged, so calling it again is harmless.
void Scene::refresh_hierarchy(SceneObject& object) {
    if (object.building_) return;
    SceneObject* parent = object.parent();
    bool should = object.active_self_ && (!parent || parent->active_in_hierarchy_) &&
                  !(parent && parent->building_);
    if (should != object.active_in_hierarchy_) set_hierarchy_state(object, should);
}

// Sets the flag, then tells the object's components, then its children, so hooks run from the top
// of the tree down. A dead object cannot be switched on again.
void Scene::set_hierarchy_state(SceneObject& object, bool active) {
    if (object.dead_ && active) return;
    object.active_in_hierarchy_ = active;
    structure_changed();
    object.transform_.reshaped();
    // Hooks may add or remove components and children: walk copies. They are kept on stacks
    // shared by the whole walk (a hook may start a walk of its own above this one's part),
    // read by position, as the stacks may grow meanwhile.
    std::vector<Component*>& comps = walk_components_;
    const std::size_t first_comp = comps.size();
    for (auto& c : object.components_)
        comps.push_back(c.get());
    const std::size_t comp_end = comps.size();
    // The end is fixed before any hook runs, and the copied pointers stay good because components
    // and objects are not freed before compact().
    for (std::size_t i = first_comp; i < comp_end; ++i) {
        Component* c = comps[i];
        if (c->dead_) continue;
        if (active) {
            // A hook switched the object off again. The walk that did so has already disabled the
            // components that were live, so the rest must not be enabled.
            if (!object.active_in_hierarchy_) break;
            if (!c->created_) {
                // Set before the call, so a walk started from inside on_create() does not create
                // the component twice.
                c->created_ = true;
                c->on_create();
            }
            if (c->enabled_ && !c->dead_ && object.active_in_hierarchy_)
                component_enable_transition(*c);
        } else if (c->live_) {
            component_disable_transition(*c);
        }
    }
    comps.resize(first_comp);
    std::vector<Transform*>& children = walk_children_;
    const std::size_t first_child = children.size();
    children.insert(children.end(), object.transform_.children_.begin(),
                    object.transform_.children_.end());
    const std::size_t child_end = children.size();
    for (std::size_t i = first_child; i < child_end; ++i) {
        SceneObject& child = children[i]->object();
        if (child.building_) continue;
        // The object's state is read again, as a component hook above may have switched it off.
        bool should = active && child.active_self_ && object.active_in_hierarchy_;
        if (should != child.active_in_hierarchy_) set_hierarchy_state(child, should);
    }
    children.resize(first_child);
}

// A component that has started before is back on its frame lists before on_enable() runs. A new
// one is listed only after run_starts() has started it, and start() runs once in its life.
void Scene::component_enable_transition(Component& c) {
    if (c.live_) return;
    c.live_ = true;
    c.asleep_ = 0;  // whatever it slept on may have changed while it was away
    relist(c);
    structure_changed();
    c.object_->transform_.reshaped();
    c.on_enable();
    if (c.live_ && !c.started_) queue_start(c);
}

// Off the frame lists before on_disable() runs. Disabling one component on an object that stays
// active leaves its sequences running.
void Scene::component_disable_transition(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    relist(c);
    structure_changed();
    c.object_->transform_.reshaped();
    // Sequences belong to an active object: they end when it goes inactive.
    if (!c.object_->active_in_hierarchy_) cancel_sequences_of(c);
    c.on_disable();
}

void Scene::queue_start(Component& c) {
    // Switching off and on again before the start must not queue the component twice.
    if (c.start_queued_) return;
    c.start_queued_ = true;
    start_queue_.push_back(&c);
}

void Scene::run_starts() {
    // Starts may enable further components; those start in this same pass, before any update.
    while (!start_queue_.empty()) {
        // New starts land in the emptied queue, so the batch being walked does not grow; the outer
        // loop then takes them up.
        start_batch_.swap(start_queue_);
        for (Component* c : start_batch_) {
            // Cleared even when the component is skipped below, so one that was switched off in
            // the meantime can be queued again when it is next enabled.
            c->start_queued_ = false;
            if (c->dead_ || c->started_ || !c->live_) continue;
            // Set before relist(), which lists started components only. It then gets its update in
            // this same frame.
            c->started_ = true;
            relist(*c);
            c->start();
        }
        start_batch_.clear();
    }
}

// Waits other than unscaled ones follow scaled time, so they stand still while time_scale is 0.
double sequence_clock(const Scene& scene, SequenceWait::Kind kind) {
    return kind == SequenceWait::Kind::Unscaled ? scene.time.unscaled_time : scene.time.time;
}

std::uint64_t sequence_frame(const Scene& scene) {
    return scene.time.frame_count;
}

std::size_t Scene::sequence_count() const {
    std::size_t n = 0;
    for (const auto& e : sequences_)
        if (!e.cancelled) ++n;
    return n;
}

// Runs one step of a sequence and destroys it when it has finished or was cancelled during the
// step. The entry stays, with an empty handle, until a sweep, so indexes hold.
void Scene::resume(std::size_t index) {
    SequenceEntry& e = sequences_[index];
    auto h = e.handle;
    // Tells cancel_sequences_of() not to destroy a coroutine that is in the middle of a step.
    e.running = true;
    h.resume();
    // The vector may have grown while the sequence ran: index again.
    SequenceEntry& after = sequences_[index];
    after.running = false;
    if (h.done() || after.cancelled) {
        h.destroy();
        after.handle = {};
        after.cancelled = true;
    }
}

void Scene::run_sequences() {
    // While this is set, cancel_sequences_of() erases nothing, so the indexes in the loop below
    // stay right.
    in_sequences_ = true;
    // Sequences started during this pass have had their first step already and are left for the
    // next frame.
    const std::size_t n = sequences_.size();
    for (std::size_t i = 0; i < n; ++i) {
        SequenceEntry& e = sequences_[i];
        if (e.cancelled || !e.handle) continue;
        const SequenceWait& w = e.handle.promise().wait;
        // With after_frame 10, the sequence goes on in frame 11 at the earliest, even if its time
        // has come.
        if (time.frame_count <= w.after_frame) continue;
        if (w.kind != SequenceWait::Kind::NextFrame && sequence_clock(*this, w.kind) < w.until)
            continue;
        resume(i);
    }
    in_sequences_ = false;
    // Drop finished entries, keeping the order of the others.
    sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(),
                                    [](const SequenceEntry& e) { return !e.handle; }),
                     sequences_.end());
}

void Scene::cancel_sequences_of(const Component& c) {
    for (auto& e : sequences_) {
        if (e.owner != &c || e.cancelled) continue;
        e.cancelled = true;
        // A sequence that stops its own component's sequences finishes its current step;
        // it is destroyed when it suspends.
        if (!e.running && e.handle) {
            e.handle.destroy();
            e.handle = {};
        }
    }
    // Inside run_sequences() the sweep is left to the end of that pass.
    if (!in_sequences_) {
        sequences_.erase(std::remove_if(sequences_.begin(), sequences_.end(),
                                        [](const SequenceEntry& e) { return !e.handle; }),
                         sequences_.end());
    }
}

// Runs one frame in a fixed order: clocks, input, starts, input systems, fixed steps, update,
// sequences, animate and late update. What the hooks destroy stays until end_frame().
void Scene::tick(float unscaled_dt) {
    if (unscaled_dt < 0) unscaled_dt = 0;
    // Only scaled time is capped. With a maximum of 0.1, a stall of 2 seconds moves unscaled time
    // by 2 and scaled time by 0.1 at a scale of 1.
    float dt = std::min(unscaled_dt, time.maximum_delta_time);
    time.unscaled_delta_time = unscaled_dt;
    time.unscaled_time += unscaled_dt;
    time_owner.advance();  // a hit stop ends in real time, so this frame already runs freely
    time.delta_time = dt * time.time_scale;
    time.time += time.delta_time;
    ++time.frame_count;
    // Naps were granted for frames of one length; a frame of another length ends them all before
    // any hook runs.
    if (!naps_.empty() && !same_bits(time.delta_time, nap_delta_)) wake_naps(true);

    input.begin_frame();
    run_starts();
    for (std::size_t i = 0; i < input_systems_.size(); ++i)
        input_systems_[i]->run(*this);

    // Fixed steps follow scaled time.
    fixed_accumulator_ += time.delta_time;
    int steps = 0;
    // Fixed hooks read the step length from delta_time, so the frame's own value is kept here and
    // put back after each step.
    const float frame_dt = time.delta_time;
    // With steps of 0.02 and 0.05 saved up, two steps run and about 0.01 is carried over. A step
    // length of 0 or less turns fixed steps off.
    while (time.fixed_delta_time > 0 && fixed_accumulator_ >= time.fixed_delta_time && steps < 8) {
        fixed_accumulator_ -= time.fixed_delta_time;
        ++steps;
        time.in_fixed_step = true;
        time.delta_time = time.fixed_delta_time;
        run_list<&Component::fixed_update>(fixed_list_);
        if (fixed_system_) fixed_system_->step(*this, time.fixed_delta_time);
        time.in_fixed_step = false;
        time.delta_time = frame_dt;
    }
    // Time left after eight steps is thrown away, or one slow frame would load the next ones with
    // more and more steps.
    if (steps == 8) fixed_accumulator_ = 0;

    run_list<&Component::update>(update_list_);
    if (!sequences_.empty()) run_sequences();
    // Checked after update and sequences, right before the pass the naps are counted in, so a nap
    // that is due gets its animate() in this frame.
    if (animate_passes_ + 1 >= next_nap_wake_) wake_naps(false);
    ++animate_passes_;
    run_list<&Component::animate>(animate_list_);
    run_list<&Component::late_update>(late_list_);
}

// A camera's own components hook its picture alone (Camera::call_pre_render, run by the
// renderer around it): run here as well, a switch meant for that camera would hold for every
// picture of the frame.
static bool on_a_camera(const Component& c) {
    return c.object().get_component<Camera>() != nullptr;
}

void Scene::pre_render() {
    // The count is fixed first: components added by a hook wait for the next picture, and the list
    // shrinks only in compact(). Being live is enough here, even before start() has run.
    for (std::size_t i = 0, n = render_list_.size(); i < n; ++i)
        if (render_list_[i]->live_ && !on_a_camera(*render_list_[i]))
            render_list_[i]->on_pre_render();
}

void Scene::post_render() {
    for (std::size_t i = 0, n = render_list_.size(); i < n; ++i)
        if (render_list_[i]->live_ && !on_a_camera(*render_list_[i]))
            render_list_[i]->on_post_render();
}

// Queues the object for end_frame(). A delay runs on scaled time, so it stands still in a pause,
// and the object stays in play meanwhile. Queuing it twice does no harm, as destroy_now() passes
// over the dead.
void Scene::destroy(SceneObject& object, float delay_seconds) {
    if (object.dead_) return;
    if (delay_seconds > 0) {
        delayed_destroys_.push_back({Ref<SceneObject>(object), time.time + delay_seconds});
        return;
    }
    destroy_queue_.push_back(Ref<SceneObject>(object));
}

void Scene::destroy(Component& component) {
    if (component.dead_) return;
    component_destroy_queue_.push_back(Ref<Component>(component));
}

void Scene::keep_on_load(SceneObject& object) {
    SceneObject* root = &object;
    // A load looks at the roots alone when it decides what survives, so a child has to leave its
    // parent to be kept; its place in the world stays.
    if (object.parent()) {
        object.transform().set_parent(nullptr, true);
    }
    root->survives_load_ = true;
}

std::size_t Scene::object_count() const {
    std::size_t n = 0;
    for (const auto& o : objects_)
        if (o && !o->dead_) ++n;
    return n;
}

SceneObject* Scene::find_with_tag(std::string_view tag) const {
    // Goes in order of creation and passes over holes, dead objects and inactive ones.
    for (const auto& o : objects_)
        if (o && !o->dead_ && o->active_in_hierarchy_ && o->tag_ == tag) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Scene::find_all_with_tag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects_)
        if (o && !o->dead_ && o->active_in_hierarchy_ && o->tag_ == tag) out.push_back(o.get());
    return out;
}

// The two forms differ. A path with a slash starts at the roots and finds inactive objects too,
// trying each root of that name; a plain name is looked up at any depth, but among active objects
// only.
SceneObject* Scene::find(std::string_view name) const {
    if (name.find('/') != std::string_view::npos) {
        std::size_t slash = name.find('/');
        std::string_view first = name.substr(0, slash);
        for (SceneObject* r : roots_)
            if (!r->dead_ && r->name() == first) {
                if (SceneObject* found = r->find(name.substr(slash + 1))) return found;
            }
        return nullptr;
    }
    for (const auto& o : objects_)
        if (o && !o->dead_ && o->active_in_hierarchy_ && o->name() == name) return o.get();
    return nullptr;
}

void Scene::remove_root(SceneObject& object) {
    auto it = std::find(roots_.begin(), roots_.end(), &object);
    if (it != roots_.end()) roots_.erase(it);
}

// Lists each object before its children, which sets the order of the hooks in destroy_now().
void Scene::collect_subtree(SceneObject& object, std::vector<SceneObject*>& out) {
    out.push_back(&object);
    for (Transform* t : object.transform_.children_)
        collect_subtree(t->object(), out);
}

// Switches the component off, ends its sequences, runs its destroy hook and marks it dead. The
// memory stays until compact(), so pointers held by a running loop stay good.
void Scene::kill_component(Component& c, bool call_hooks) {
    if (c.dead_) return;
    tree_changed();
    c.object_->transform_.reshaped();
    // destroy_now() has already disabled the components it passes in, so live_ is false for them
    // and on_disable() does not run twice.
    if (call_hooks && c.live_) {
        c.live_ = false;
        relist(c);
        c.on_disable();
    }
    c.live_ = false;
    relist(c);
    cancel_sequences_of(c);
    // Pairs with on_create(): a component whose object was never active gets neither hook.
    if (call_hooks && c.created_) c.on_destroy();
    c.dead_ = true;
    c.live_ = false;  // even if its destroy hook enabled it again
    relist(c);
    needs_compact_ = true;
    dead_hooks_ |= c.hooks_;
    to_compact_.push_back(c.object_);
}

// Kills the object and everything below it, in two passes over the subtree. Only the top is
// unlinked from its parent, as the rest goes with it.
void Scene::destroy_now(SceneObject& object) {
    if (object.dead_) return;
    tree_changed();
    object.transform_.reshaped();
    std::vector<SceneObject*> subtree;
    collect_subtree(object, subtree);
    // Disable everything first, then destroy: a destroy hook never sees a live sibling vanish.
    for (SceneObject* o : subtree)
        for (auto& c : o->components_)
            if (c->live_ && !c->dead_) {
                c->live_ = false;
                relist(*c);
                cancel_sequences_of(*c);
                c->on_disable();
            }
    for (SceneObject* o : subtree) {
        o->active_in_hierarchy_ = false;
        for (auto& c : o->components_)
            kill_component(*c, true);
        o->dead_ = true;
        to_compact_.push_back(o);
    }
    objects_died_ = true;
    if (Transform* p = object.transform_.parent_) {
        auto& ch = p->children_;
        ch.erase(std::find(ch.begin(), ch.end(), &object.transform_));
        object.transform_.parent_ = nullptr;
    } else {
        remove_root(object);
    }
    needs_compact_ = true;
}

// Takes dead components out of the lists that can still hold them before freeing anything, since
// those lists are plain pointers.
void Scene::compact() {
    tree_changed();
    auto dead_component = [](Component* c) { return c->dead_; };
    // The frame lists let go of a component as it stops being live; the render list holds
    // the dead until here, and only if one with render hooks died.
    if (dead_hooks_ & hook::kRender)
        render_list_.erase(std::remove_if(render_list_.begin(), render_list_.end(), dead_component),
                           render_list_.end());
    dead_hooks_ = 0;
    // A component that died before its start is still queued; run_starts() would otherwise read
    // freed memory.
    start_queue_.erase(std::remove_if(start_queue_.begin(), start_queue_.end(), dead_component),
                       start_queue_.end());
    std::vector<SceneObject*>& listed = compact_scratch_;
    listed.swap(to_compact_);
    std::sort(listed.begin(), listed.end());
    // An object is noted once for each component it lost and once for its own death, so the same
    // pointer can come up several times.
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    for (SceneObject* o : listed) {
        if (o->dead_) continue;  // freed below, components and all
        auto& comps = o->components_;
        comps.erase(std::remove_if(comps.begin(), comps.end(),
                                   [](const std::unique_ptr<Component>& c) { return c->dead_; }),
                    comps.end());
    }
    // Only listed objects can be dead. Each is freed from its own slot, in the order of the
    // list, as a pass over it would free them (their handles' slots are reused in that order);
    // the holes left are closed, keeping the order of creation, once they are a quarter of the
    // list, so a death costs no pass over every object. Every reader of the list passes holes.
    if (objects_died_) {
        std::vector<SceneObject*>& dead = dead_scratch_;
        dead.clear();
        for (SceneObject* o : listed)
            if (o->dead_) dead.push_back(o);
        std::sort(dead.begin(), dead.end(),
                  [](const SceneObject* a, const SceneObject* b) { return a->slot_ < b->slot_; });
        for (SceneObject* o : dead)
            objects_[o->slot_].reset();
        holes_ += dead.size();
        dead.clear();
        // With 100 places, 25 holes are left alone (100 is not more than 100) and 26 are closed.
        if (holes_ * 4 > objects_.size()) {
            objects_.erase(std::remove(objects_.begin(), objects_.end(), nullptr), objects_.end());
            // The objects have moved down, so their numbers must follow, or a later death would
            // free the wrong one.
            for (std::size_t i = 0; i < objects_.size(); ++i)
                objects_[i]->slot_ = i;
            holes_ = 0;
        }
    }
    objects_died_ = false;
    listed.clear();
    to_compact_.clear();  // nothing listed while freeing may outlive it
    needs_compact_ = false;
}

// Carries out what the frame put off: delayed destroys that are due, then the queues, then a scene
// load, then the freeing of memory.
void Scene::end_frame() {
    if (!delayed_destroys_.empty()) {
        for (auto& d : delayed_destroys_)
            if (d.object && time.time >= d.at) destroy_queue_.push_back(d.object);
        // The same test as above, so what was just queued goes, along with entries whose object
        // died some other way.
        delayed_destroys_.erase(
            std::remove_if(delayed_destroys_.begin(), delayed_destroys_.end(),
                           [&](const DelayedDestroy& d) { return !d.object || time.time >= d.at; }),
            delayed_destroys_.end());
    }
    // Destroy hooks may destroy more: keep going until the queues are empty.
    while (!destroy_queue_.empty() || !component_destroy_queue_.empty()) {
        std::vector<Ref<Component>> comps;
        // Swapped out so that what a hook queues goes to the next round and not into the list
        // being walked.
        comps.swap(component_destroy_queue_);
        for (auto& r : comps)
            if (Component* c = r.get()) kill_component(*c, true);
        std::vector<Ref<SceneObject>> objs;
        objs.swap(destroy_queue_);
        for (auto& r : objs)
            if (SceneObject* o = r.get()) destroy_now(*o);
    }
    if (pending_load_ >= 0) {
        int index = pending_load_;
        // Cleared first, so a load asked for by a hook or by the builder is kept for the next
        // end_frame().
        pending_load_ = -1;
        std::vector<SceneObject*> roots = roots_;
        for (SceneObject* r : roots)
            if (!r->survives_load_) destroy_now(*r);
        // Delays still running are forgotten at a load, including those of objects that survive
        // it.
        delayed_destroys_.clear();
        // The old scene's memory is freed before the new one is built, so the two do not add up.
        compact();
        build_scene(index);
    }
    if (needs_compact_) compact();
}

// The scene keeps a plain pointer and does not own the system: it must be removed before it goes
// away. If the scene goes first, the system hears of it through scene_destroyed().
void Scene::add_input_system(FrameSystem* system) {
    input_systems_.push_back(system);
}

void Scene::remove_input_system(FrameSystem* system) {
    input_systems_.erase(std::remove(input_systems_.begin(), input_systems_.end(), system),
                         input_systems_.end());
}

void Scene::set_scene_builder(int index, SceneBuilder builder) {
    builders_[index] = std::move(builder);
}

// Only notes the number; end_frame() does the work. The last valid call in a frame wins, and an
// unknown number leaves an earlier request standing.
void Scene::load_scene(int index) {
    if (!builders_.count(index)) {
        log_error("load_scene: no scene number " + std::to_string(index));
        return;
    }
    pending_load_ = index;
}

// Builds at once on top of whatever is in the scene; clearing the old one is done by end_frame().
// The number is set first, so the builder already sees itself as the loaded scene.
void Scene::build_scene(int index) {
    auto it = builders_.find(index);
    if (it == builders_.end()) {
        log_error("load_scene: no scene number " + std::to_string(index));
        return;
    }
    loaded_scene_ = index;
    SceneBuilder builder = it->second;  // a builder may replace itself
    builder(*this);
}

}  // namespace engine
