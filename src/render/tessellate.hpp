#pragma once
// Turns draw-list shapes into coloured triangles. Pure geometry: the SDL backends hand the
// result to SDL_RenderGeometry as it is (Vertex has SDL_Vertex's layout).

#include <cstdint>
#include <span>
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
    // Smooth edges on round and rotated shapes, so they do not look jagged: a one-pixel fade
    // in the triangles here; the software painter gives the same shapes each edge pixel's
    // exact coverage instead (see outline()).
    bool antialias = true;
};

// Appends the triangles of one shape command (Clear, Clip, ClipReset and Text add nothing).
void tessellate(const DrawList& list, const Command& command, Mesh& mesh,
                const TessellateOptions& options = {});

// The edges of one shape as closed contours, for a painter that works out each pixel's exact
// coverage instead of fading a fringe (the software painter). Contours are added with a sign:
// +1 fills, -1 cuts a hole (a ring's inside). Pieces of one shape that overlap (a polyline's
// segments and joins) all add +1; the painter counts any pixel they cover once.
struct Outline {
    struct Contour {
        std::uint32_t first = 0, count = 0;
        float sign = 1;
    };
    std::vector<Vec2> points;
    std::vector<Contour> contours;
    Rgba8 color;
    // A gradient: the colour at a point is ramp[t * (ramp.size() - 1)], where t is
    // ramp_plane (a, b, c) as a * x + b * y + c, clamped to 0..1.
    bool gradient = false;
    std::vector<Rgba8> ramp;
    float ramp_plane[3] = {0, 0, 0};
    // An upright rectangle on the pixel-centre rule (crisp, as the triangle painter draws it)
    // rather than with edge coverage: plain rectangles, and the strips of a plain frame.
    struct Box {
        float x = 0, y = 0, w = 0, h = 0;
    };
    std::vector<Box> boxes;

    void clear() {
        points.clear();
        contours.clear();
        boxes.clear();
        ramp.clear();
        gradient = false;
        color = {};
    }
    bool empty() const { return contours.empty() && boxes.empty(); }
    void add_contour(std::span<const Vec2> pts, float sign = 1);
};

// The outline of one shape command. False when the shape is left to the triangles: polygons
// (edge-sharp everywhere, so polygons that tile meet without a seam) and polylines whose colour
// changes from point to point (a fading trail).
bool outline(const DrawList& list, const Command& command, Outline& out);

// Segment count of a round edge of this radius in pixels: smooth without wasting triangles.
int circle_segments(float radius_px);

}  // namespace render
