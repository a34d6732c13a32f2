#pragma once
// Tessellation that keeps each shape's triangles from one frame to the next: a shape command
// the same as last frame's, field for field and point for point, costs a copy of its
// triangles instead of being worked out again. For painters that tessellate every command
// of every frame (WebGL).

#include <cstdint>
#include <vector>

#include "render/draw_list.hpp"
#include "render/tessellate.hpp"

namespace render {

// Every field a painter reads, bit for bit (a sign of zero or a NaN counts as a change); the
// points, stops and text a command refers to are compared apart.
bool same_fields(const Command& a, const Command& b);

class KeptMesh {
public:
    // Starts a frame into `mesh`, which is emptied: what it held (last frame's triangles)
    // is kept to copy from.
    void begin_frame(Mesh& mesh, const TessellateOptions& options);
    // Appends the triangles of one shape command, as tessellate() makes them.
    void add(const DrawList& list, const Command& command, Mesh& mesh);

    // Shapes of the frame so far copied and worked out.
    std::size_t copied() const { return copied_; }
    std::size_t made() const { return made_; }

private:
    // A shape command as tessellated, and where its triangles lie in that frame's mesh.
    struct Kept {
        Command command;               // with no offsets into the list's arrays
        std::uint32_t data_first = 0;  // its points or stops, in points_ or stops_
        std::uint32_t vertex_first = 0, vertex_count = 0, index_first = 0, index_count = 0;
    };
    bool same(const Kept& k, const DrawList& list, const Command& c) const;
    // Last frame's (previous_) and this frame's.
    std::vector<Kept> previous_, kept_;
    std::vector<PathPoint> previous_points_, points_;
    std::vector<GradientStop> previous_stops_, stops_;
    Mesh previous_mesh_;
    TessellateOptions options_;
    bool options_kept_ = false;  // last frame's triangles were made with options_
    std::size_t cursor_ = 0;     // the next of last frame's shapes to match
    std::size_t copied_ = 0, made_ = 0;
};

}  // namespace render
