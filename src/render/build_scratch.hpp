#pragma once
// Working lists of build_draw_list, kept in the DrawList so steady frames reuse them.

#include <cstdint>
#include <vector>

#include "engine/math.hpp"
#include "render/draw_list.hpp"

namespace engine {
class Component;
class Canvas;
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

struct BuildScratch {
    std::vector<WorldItem> world;
    std::vector<CanvasItem> canvases;
    std::vector<engine::Vec2> points;
    std::vector<engine::Vec3> points3;
    std::vector<GradientStop> stops;
};

}  // namespace render
