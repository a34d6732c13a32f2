/*
 * Validates build requests, turns scene colliders into them, and walks agents along the corners a
 * mesh returns. A surface builds its mesh on first demand. An agent finds that surface, plans into
 * corners_, and each update spends one frame's travel on those corners before move_along confines
 * the step to standable ground. Enabled agents share one process-wide list, which they use to push
 * overlapping neighbours apart.
 */
#include "core/navigation.hpp"

#include <algorithm>
#include <cmath>

#include "core/nav_backends.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"

namespace core {

namespace detail {

// The low three bits of k pick the signs of x, y and z: k = 5 gives (+x, -y, +z) in the box's own
// frame.
void box_corners(const NavBox& box, Vec3 out[8]) {
    for (int k = 0; k < 8; ++k) {
        Vec3 local{k & 1 ? box.half.x : -box.half.x, k & 2 ? box.half.y : -box.half.y,
                   k & 4 ? box.half.z : -box.half.z};
        out[k] = box.center + box.rotation * local;
    }
}

}  // namespace detail

std::unique_ptr<NavMesh> build_nav_mesh(const NavBuildInput& input, std::string& error) {
    if (!(input.floor.half.x > 0 && input.floor.half.z > 0)) {
        error = "the floor has no area to walk on";
        return nullptr;
    }
    // Negated comparisons refuse NaN along with zero and negatives. The grid divides by cell_size,
    // so this has to come before the build.
    if (!(input.agent_radius > 0) || !(input.cell_size > 0) || !(input.agent_height > 0)) {
        error = "the agent's radius and height and the cell size must be above 0";
        return nullptr;
    }
    return detail::build_grid_mesh(input, error);
}

namespace {

NavBox box_of(const engine::Collider& c) {
    const engine::Transform& t = c.transform();
    NavBox b;
    b.center = c.world_center();
    if (c.shape() == engine::ColliderShape::Box) {
        b.half = c.world_half_extents();
        b.rotation = t.rotation();
    } else {
        // A ball blocks the way as the box around it.
        float r = c.world_radius();
        b.half = {r, r, r};
    }
    return b;
}

}  // namespace

const NavMesh* NavMeshSurface::mesh() {
    if (tried_) return mesh_.get();
    // Set before building, so a failure sticks too: later calls return null without logging again,
    // and colliders moved afterwards don't alter the mesh.
    tried_ = true;
    // agent_height keeps its default of 1.8, as the surface has no field for it.
    NavBuildInput in;
    in.agent_radius = agent_radius;
    in.cell_size = cell_size;
    engine::Collider* ground = get_component<engine::Collider>();
    if (!ground) {
        engine::log_error(object().path() + ": NavMeshSurface needs a box collider as its floor");
        return nullptr;
    }
    in.floor = box_of(*ground);
    if (engine::SceneObject* root = obstacles.get()) {
        for (engine::Collider* c : root->get_components_in_children<engine::Collider>()) {
            if (c == ground || c->is_trigger || !c->in_simulation()) continue;
            in.obstacles.push_back(box_of(*c));
        }
    }
    std::string error;
    mesh_ = build_nav_mesh(in, error);
    if (!mesh_) engine::log_error(object().path() + ": no navigation mesh: " + error);
    return mesh_.get();
}

const NavMesh* NavAgent::mesh() {
    // While no surface has been found, each call searches again, so one may appear after the
    // agent.
    if (!surface_) surface_ = engine::Ref<NavMeshSurface>(scene().find_component<NavMeshSurface>());
    return surface_ ? surface_->mesh() : nullptr;
}

std::vector<NavAgent*>& NavAgent::live() {
    static std::vector<NavAgent*> agents;
    return agents;
}

void NavAgent::on_enable() {
    live().push_back(this);
}

bool NavAgent::set_destination(Vec3 destination) {
    destination_ = destination;
    // A failed plan leaves corners_ empty, so update() idles and does not retry until a new call
    // here.
    return plan();
}

bool NavAgent::plan() {
    corners_.clear();
    next_ = 0;
    replan_in_ = 0.25f;
    const NavMesh* m = mesh();
    if (!m) return false;
    if (!m->find_path(transform().position(), destination_, corners_)) {
        corners_.clear();
        return false;
    }
    return true;
}

NavAgent::~NavAgent() {
    auto& agents = live();
    // on_disable() may have removed the agent already; erasing an empty range does nothing. The
    // list holds bare pointers, so none may outlive its agent.
    agents.erase(std::remove(agents.begin(), agents.end(), this), agents.end());
}

void NavAgent::on_disable() {
    velocity_ = {};
    auto& agents = live();
    agents.erase(std::remove(agents.begin(), agents.end(), this), agents.end());
}

void NavAgent::update() {
    // Cleared first so that each early return reports standing still. The dt check below also
    // guards the division by dt further down.
    velocity_ = {};
    const float dt = scene().time.delta_time;
    if (corners_.empty() || dt <= 0) return;
    const NavMesh* m = mesh();
    if (!m) return;
    // Pushed off its line by its neighbours, it plans again now and then from where it is.
    replan_in_ -= dt;
    if (replan_in_ <= 0 && !plan()) return;

    const Vec3 pos = transform().position();
    auto flat = [](Vec3 v) { return Vec3{v.x, 0, v.z}; };
    // Read after the replan, which may have replaced corners_. It can differ from destination_
    // when that is out of reach.
    const Vec3 goal = corners_.back();
    if (flat(goal - pos).length() <= stopping_distance) {
        corners_.clear();
        return;
    }
    float budget = speed * dt;
    Vec3 step{};
    // Corners passed within this frame's step are taken on the way.
    while (next_ < corners_.size() && budget > 0) {
        Vec3 to = flat(corners_[next_] - (pos + step));
        float d = to.length();
        // With a budget of 0.07 and a corner 0.03 away, 0.03 goes to reaching it and 0.04 toward
        // the next. Only the last corner is shortened by stopping_distance.
        if (next_ + 1 == corners_.size()) d = std::max(0.0f, d - stopping_distance);
        if (d > budget) {
            step = step + to * (budget / to.length());
            budget = 0;
        } else {
            if (d > 0) step = step + to * (d / to.length());
            budget -= d;
            if (next_ + 1 == corners_.size()) break;
            ++next_;
        }
    }
    // Keep clear of the other agents: each moves itself out of the others' way.
    for (NavAgent* other : live()) {
        // The list spans scenes, so agents of other scenes are skipped.
        if (other == this || &other->scene() != &scene()) continue;
        Vec3 apart = flat(pos - other->transform().position());
        float d = apart.length();
        float want = radius + other->radius;
        if (d >= want) continue;
        Vec3 dir = d > 1e-4f ? apart * (1.0f / d) : Vec3{1, 0, 0};
        // Two radii of 0.4 at distance 0.7 overlap by 0.1; with speed * dt = 0.07 the push from
        // this neighbour is capped at 0.07.
        step = step + dir * std::min(want - d, speed * dt);
    }
    Vec3 target = pos + step;
    Vec3 moved = m->move_along(pos, {target.x, pos.y, target.z});
    moved.y = pos.y;
    // Taken from the move actually made, so an agent held by a wall reports zero and keeps its
    // facing.
    velocity_ = (moved - pos) * (1.0f / dt);
    transform().set_position(moved);
    if (update_rotation && (velocity_.x * velocity_.x + velocity_.z * velocity_.z) > 1e-6f) {
        // The x, z argument order makes yaw 0 face +z and yaw 90 face +x.
        float yaw = std::atan2(velocity_.x, velocity_.z) * engine::kRadToDeg;
        transform().set_rotation(Quat::euler(0, yaw, 0));
    }
}

}  // namespace core
