#pragma once
// Working lists of build_draw_list, kept in the DrawList so steady frames reuse them.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/ui.hpp"
#include "render/draw_list.hpp"

namespace engine {
class Component;
class Canvas;
class Scene;
class SceneObject;
class Visual;
}  // namespace engine

namespace render {

struct WorldItem {
    enum class Kind : std::uint8_t { Visual, Trail, Particles, Canvas };
    Kind kind = Kind::Visual;
    const engine::Component* component = nullptr;
    float depth = 0;
    // Squared distance off the line of sight: of two at one depth (slabs of the ground side by
    // side), the one farther to the side is painted first, as it lies behind the other.
    float lateral = 0;
    int sort_order = 0;
    std::uint32_t sequence = 0;  // scene order, to keep ties stable
    int after_canvas = -1;       // in front of a placed canvas: drawn after that canvas
};

struct CanvasItem {
    const engine::Canvas* canvas = nullptr;
    float depth = 0;  // placed canvases: depth of their plane; others: 0
    bool placed = false;
    std::uint32_t sequence = 0;
};

// What one element drew in the build it was last drawn in: its inputs bit for bit (a plain
// struct of 4-byte fields: the same inputs draw the same shapes), the name and gradient
// stops they stand for by content, and where its shapes lie in that build's list.
struct ShapeMemo {
    static constexpr std::size_t kKeyBytes = 256;
    std::uint64_t generation = 0;  // the list's content it was drawn into; 0 none
    std::size_t key_size = 0;
    alignas(8) unsigned char key[kKeyBytes];
    std::string name;
    std::vector<engine::UiGradient::Stop> stops;
    DrawList::Mark from, to;
};

// One object of a canvas tree as the interface pass reads it: its drawn components, found
// once per change to the scene's tree instead of every frame.
struct UiNode {
    const engine::Transform* transform = nullptr;
    const engine::UiRect* rect = nullptr;  // the last one, as a walk of the components finds
    const engine::UiImage* image = nullptr;
    const engine::UiText* text = nullptr;
    const engine::UiGradient* gradient = nullptr;
    std::uint32_t parent = 0;                          // index of its parent; the root's own
    std::uint32_t groups_first = 0, groups_end = 0;    // enabled groups, in `UiTree::groups`
    std::uint32_t effects_first = 0, effects_end = 0;  // trails and bursts, in `effects`
};

// The active objects of one canvas, depth first, as of one version of the scene's tree.
struct UiTree {
    const engine::Canvas* canvas = nullptr;
    engine::Handle handle;  // the canvas's own, so a new canvas at the same address differs
    std::uint64_t structure = 0;
    std::vector<UiNode> nodes;
    std::vector<const engine::UiGroup*> groups;
    std::vector<const engine::Component*> effects;
};

// An object the world pass gathers from, with its drawn components, depth first from the
// scene's roots as of one version of the scene's tree (objects under a canvas are the
// canvas's to draw).
struct WorldNode {
    const engine::SceneObject* object = nullptr;
    const engine::Canvas* canvas = nullptr;
    const engine::Visual* visual = nullptr;
    std::uint32_t effects_first = 0, effects_end = 0;  // trails and bursts, in component order
};

struct NodeFrame {
    engine::Mat4 m;  // the node's local space to canvas local space
    float alpha = 1;
};

struct BuildScratch {
    // The world's objects, kept while the scene's tree keeps its shape: the scene, its
    // version and its first root's handle tell it is the same tree.
    const engine::Scene* world_scene = nullptr;
    std::uint64_t world_structure = 0;
    engine::Handle world_root;
    std::vector<WorldNode> world_nodes;
    std::vector<const engine::Component*> world_effects;
    std::vector<UiTree> trees;
    std::vector<NodeFrame> node_frames;
    std::vector<WorldItem> world;
    std::vector<CanvasItem> canvases;
    std::vector<engine::Vec2> points;
    std::vector<engine::Vec3> points3;
    std::vector<GradientStop> stops;
    // One per element drawn through a memo, in drawing order; a tree that changed shape only
    // misses until the elements line up again.
    std::vector<ShapeMemo> memos;
    std::size_t next_memo = 0;
};

}  // namespace render
