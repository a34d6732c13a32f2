#pragma once
// Turns draw-list shapes into coloured triangles. Pure geometry: the SDL backends hand the
// result to SDL_RenderGeometry as it is (Vertex has SDL_Vertex's layout).

#include <cstdint>
#include <vector>

#include "render/draw_list.hpp"

namespace render {

struct Vertex {
    float x = 0, y = 0;
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};

struct Rgba8 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool operator==(const Rgba8&) const = default;
};

Rgba8 to_rgba8(Color c);

class Mesh {
public:
    std::vector<Vertex> vertices;
    std::vector<int> indices;

    void clear() {
        vertices.clear();
        indices.clear();
    }
    bool empty() const { return indices.empty(); }
    int add(Vec2 p, Rgba8 c) {
        vertices.push_back({p.x, p.y, c.r, c.g, c.b, c.a, 0, 0});
        return static_cast<int>(vertices.size()) - 1;
    }
    void triangle(int a, int b, int c) {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
    void quad(int a, int b, int c, int d) {  // a b c d around the edge
        triangle(a, b, c);
        triangle(a, c, d);
    }
};

struct TessellateOptions {
    // A one-pixel fade at the edges of round and rotated shapes, so they do not look jagged.
    bool antialias = true;
};

// Appends the triangles of one shape command (Clear, Clip, ClipReset and Text add nothing).
void tessellate(const DrawList& list, const Command& command, Mesh& mesh,
                const TessellateOptions& options = {});

// Segment count of a round edge of this radius in pixels: smooth without wasting triangles.
int circle_segments(float radius_px);

}  // namespace render
