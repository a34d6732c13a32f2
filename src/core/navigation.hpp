#pragma once
// Walking on the floor around obstacles: a navigation mesh built once from a scene's walkable
// floor and its solid boxes, and agents that walk to a destination on it.
//
// The mesh is a fine grid over the floor, planned with A* and straightened, the same in every
// build (the desktop, the command and the browser), so a mode plays alike in all of them.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/scene.hpp"

namespace core {

using engine::Quat;
using engine::Vec3;

// A box in the world: its centre, half edge lengths along its own axes, and its rotation.
struct NavBox {
    Vec3 center;
    Vec3 half;
    Quat rotation;
};

struct NavBuildInput {
    NavBox floor;                   // its top face is the walkable ground
    std::vector<NavBox> obstacles;  // solid: nobody walks through or onto them
    float agent_radius = 0.4f;      // the mesh keeps this far from every wall
    float agent_height = 1.8f;
    float cell_size = 0.1f;  // the planning resolution, world units
};

class NavMesh {
public:
    virtual ~NavMesh() = default;
    // The corners of the shortest way from `from` to `to`, both taken to the nearest point of
    // the mesh; the last corner is the reachable point nearest to `to`. False when `from` is
    // nowhere near the mesh.
    virtual bool find_path(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const = 0;
    // Where a straight step from `from` toward `to` ends on the mesh: it slides along a wall
    // instead of crossing it. The height is kept.
    virtual Vec3 move_along(Vec3 from, Vec3 to) const = 0;
};

// Null with `error` set when the input cannot make a mesh (no floor, a floor too small).
std::unique_ptr<NavMesh> build_nav_mesh(const NavBuildInput& input, std::string& error);

// On the floor object (its box collider is the ground): the mesh of the scene, built once from
// the floor and the solid box colliders of `obstacles` and everything beneath it.
class NavMeshSurface : public engine::Component {
public:
    engine::Ref<engine::SceneObject> obstacles;
    float agent_radius = 0.4f;
    float cell_size = 0.1f;

    // Built on the first call; null (reported once) when the scene cannot make one.
    const NavMesh* mesh();
    void start() override { mesh(); }

private:
    std::unique_ptr<NavMesh> mesh_;
    bool tried_ = false;
};

// Walks its object to a destination on the scene's mesh, at `speed`, turning to face the way it
// walks. Switched off, it stands and reports no velocity.
class NavAgent : public engine::Component {
public:
    float speed = 3.5f;              // world units per second
    float stopping_distance = 0.5f;  // it stops this close to the destination
    float radius = 0.4f;             // agents keep twice this apart
    bool update_rotation = true;

    // False when there is no mesh or no way from here.
    bool set_destination(Vec3 destination);
    bool has_path() const { return !corners_.empty(); }
    Vec3 destination() const { return destination_; }
    Vec3 velocity() const { return velocity_; }

    ~NavAgent() override;
    void update() override;
    void on_enable() override;
    void on_disable() override;

private:
    const NavMesh* mesh();
    static std::vector<NavAgent*>& live();
    engine::Ref<NavMeshSurface> surface_;
    bool plan();
    std::vector<Vec3> corners_;
    std::size_t next_ = 0;
    Vec3 destination_{};
    Vec3 velocity_{};
    float replan_in_ = 0;
};

}  // namespace core
