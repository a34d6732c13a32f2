#pragma once
// Working lists of build_draw_list, kept in the DrawList so steady frames reuse them.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/math.hpp"
#include "engine/ui.hpp"
#include "render/draw_list.hpp"

namespace engine {
class AnimationController;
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
    bool outlined = true;        // its object may carry an Outline
    // Figures: the animation that poses it, on its object, above or else below it.
    const engine::AnimationController* animator = nullptr;
};

struct CanvasItem {
    const engine::Canvas* canvas = nullptr;
    float depth = 0;  // placed canvases: depth of their plane; others: 0
    bool placed = false;
    std::uint32_t sequence = 0;
};

// Where an element's shapes lie in the build they were last drawn (or copied) into.
struct KeptSpan {
    std::uint64_t generation = 0;  // the list's content they lie in; 0 none
    DrawList::Mark from, to;
};

// Bit for bit, four bytes at a time: the keys below are plain 4-byte fields, compared on
// every element of every frame, too short to be worth a call to memcmp.
template <std::size_t Bytes>
[[gnu::always_inline]] inline bool same_words(const void* a, const void* b) {
    static_assert(Bytes % 4 == 0);
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    auto word = [](const unsigned char* p) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        return w;
    };
    std::uint64_t diff = 0;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        ((diff |= word(x + I * 8) ^ word(y + I * 8)), ...);
    }
    (std::make_index_sequence<Bytes / 8>{});
    if constexpr (Bytes % 8 != 0) {
        std::uint32_t u, v;
        std::memcpy(&u, x + Bytes - 4, 4);
        std::memcpy(&v, y + Bytes - 4, 4);
        diff |= u ^ v;
    }
    return diff == 0;
}

template <class T>
[[gnu::always_inline]] inline bool same_words(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return same_words<sizeof(T)>(&a, &b);
}

// Two strings by content, without a call for the short names sprites have: words that
// overlap in the middle cover any length up to 16.
inline bool same_text(const std::string& a, const std::string& b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    if (n >= 8) {
        if (n > 16) return std::memcmp(x, y, n) == 0;
        std::uint64_t u0, u1, v0, v1;
        std::memcpy(&u0, x, 8);
        std::memcpy(&v0, y, 8);
        std::memcpy(&u1, x + n - 8, 8);
        std::memcpy(&v1, y + n - 8, 8);
        return ((u0 ^ v0) | (u1 ^ v1)) == 0;
    }
    if (n >= 4) {
        std::uint32_t u0, u1, v0, v1;
        std::memcpy(&u0, x, 4);
        std::memcpy(&v0, y, 4);
        std::memcpy(&u1, x + n - 4, 4);
        std::memcpy(&v1, y + n - 4, 4);
        return ((u0 ^ v0) | (u1 ^ v1)) == 0;
    }
    unsigned diff = 0;
    for (std::size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(x[i] ^ y[i]);
    return diff == 0;
}

// What one element drew in the build it was last drawn in: its inputs bit for bit (a plain
// struct of 4-byte fields: the same inputs draw the same shapes), what they stand for by
// content (a name, a trail's points), and where its shapes lie in that build's list.
struct ShapeMemo {
    static constexpr std::size_t kKeyBytes = 256;
    std::size_t key_size = 0;
    alignas(8) unsigned char key[kKeyBytes];
    std::string bytes;
    std::vector<engine::UiGradient::Stop> stops;
    KeptSpan span;
};

// An image's inputs other than its matrix and the canvas's mapping, which its tree checks
// for all its images at once: its rect's extent, and how it looks.
struct ImageLook {
    float alpha;
    Color color;
    float corner_radius, fill_amount;
    int fill_method, fill_origin, fill_clockwise, gradient;
    std::uint32_t stops;
};
struct ImageInputs {
    Vec2 lo, hi;
    ImageLook look;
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

// What a node worked out when its tree was drawn last: its matrix into canvas-local space,
// and its image's inputs and shapes.
struct UiNodeState {
    const engine::Transform* transform = nullptr;  // the node it was worked out for
    engine::Mat4 m;
    float alpha = 1;
    bool moved = true;  // this build: m is not the one the kept shapes were drawn with
    ImageInputs image{};
    std::string sprite;
    std::vector<engine::UiGradient::Stop> stops;
    KeptSpan span;
};

// The active objects of one canvas, depth first, as of one version of the scene's tree.
struct UiTree {
    const engine::Canvas* canvas = nullptr;
    engine::Handle handle;  // the canvas's own, so a new canvas at the same address differs
    std::uint64_t structure = 0;
    std::vector<UiNode> nodes;
    std::vector<const engine::UiGroup*> groups;
    std::vector<const engine::Component*> effects;
    // Parallel to `nodes`. The matrices hold as of `stamp` (Transform::stamp_now() when the
    // tree was last drawn) unless `carried`: taken over from the tree before a change of shape
    // by node, so each is checked against one worked out afresh before it counts.
    std::vector<UiNodeState> state;
    std::uint64_t stamp = 0;
    std::uint64_t sizes = 0;  // UiRect::size_count() then
    bool carried = true;
    // The mapping onto the target the kept shapes were drawn with.
    PixelRect viewport;
    Vec2 canvas_size;
    bool on_screen = false;
};

// An object the world pass gathers from, with its drawn components, depth first from the
// scene's roots as of one version of the scene's tree (objects under a canvas are the
// canvas's to draw).
struct WorldNode {
    const engine::SceneObject* object = nullptr;
    const engine::Canvas* canvas = nullptr;
    const engine::Visual* visual = nullptr;
    bool outlined = false;                                  // carries an Outline
    const engine::AnimationController* animator = nullptr;  // as WorldItem::animator
    std::uint32_t effects_first = 0, effects_end = 0;       // trails and bursts, in component order
};

// The projection and fog every world shape depends on, as a memo's key holds them.
struct ViewInputs {
    engine::Vec3 eye;
    engine::Quat to_view;
    float tan_half, aspect, near_clip;
    PixelRect picture;
    Vec2 target;
    Color fog_color;
    int fog_mode;  // -1: no fog
    float fog_start, fog_end, fog_density;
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
    std::vector<UiNodeState> old_state;  // a tree's states while it is made again
    std::vector<WorldItem> world;
    std::vector<CanvasItem> canvases;
    std::vector<engine::Vec2> points;
    std::vector<engine::Vec3> points3;
    // The view of the last build, and a count that moves whenever it changes: a world memo
    // keeps the count instead of the whole view.
    ViewInputs view{};
    std::uint64_t view_epoch = 1;
    std::vector<GradientStop> stops;
    // One per element drawn through a memo, in drawing order; a tree that changed shape only
    // misses until the elements line up again.
    std::vector<ShapeMemo> memos;
    std::size_t next_memo = 0;
};

}  // namespace render
