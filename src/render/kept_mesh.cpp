/*
 * Spares tessellation work by copying a shape's triangles out of last frame's mesh when its
 * command is unchanged. begin_frame moves the caller's mesh, with the records describing it, to
 * the previous side; add looks near cursor_ for a matching record, copies or tessellates, then
 * leaves a record for the next frame. Those records are offsets into the mesh, so a frame starts
 * with begin_frame, then calls add in drawing order, and the mesh must come back next time as add
 * left it.
 */
#include "render/kept_mesh.hpp"

#include <cstring>
#include <limits>
#include <span>
#include <utility>

namespace render {

namespace {

// Bit for bit, so a sign of zero or a NaN counts as a change.
template <class T>
bool same_bits(const T& a, const T& b) {
    // Padding inside T is compared too; a difference there only costs making the shape again.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool has_points(CommandKind k) {
    return k == CommandKind::Polyline || k == CommandKind::Polygon;
}

// Stands in vertex_count for a shape that may not be copied. Its record stays in the list, so the
// positions cursor_ counts still line up.
constexpr std::uint32_t kNotKept = std::numeric_limits<std::uint32_t>::max();

}  // namespace

// The offsets first and text_first, and text_count, are left out. A new field that affects the
// triangles must be added here, or stale ones would be copied.
bool same_fields(const Command& a, const Command& b) {
    return a.kind == b.kind && a.gradient_direction == b.gradient_direction && a.align == b.align &&
           a.bold == b.bold && a.closed == b.closed && a.count == b.count &&
           a.text_gradient == b.text_gradient && same_bits(a.color, b.color) &&
           same_bits(a.color2, b.color2) && same_bits(a.center, b.center) &&
           same_bits(a.size, b.size) && same_bits(a.rotation, b.rotation) &&
           same_bits(a.corner_radius, b.corner_radius) && same_bits(a.thickness, b.thickness) &&
           same_bits(a.inner_ratio, b.inner_ratio) && same_bits(a.start_angle, b.start_angle) &&
           same_bits(a.sweep, b.sweep) && same_bits(a.rect, b.rect) &&
           same_bits(a.text_size, b.text_size) && same_bits(a.outline_width, b.outline_width) &&
           same_bits(a.outline_color, b.outline_color);
}

void KeptMesh::begin_frame(Mesh& mesh, const TessellateOptions& options) {
    // The records and their point and stop arrays change sides together with the mesh, so
    // data_first, vertex_first and index_first still fit the arrays they were made for.
    std::swap(mesh.vertices, previous_mesh_.vertices);
    std::swap(mesh.indices, previous_mesh_.indices);
    mesh.clear();
    previous_.swap(kept_);
    previous_points_.swap(points_);
    previous_stops_.swap(stops_);
    kept_.clear();
    points_.clear();
    stops_.clear();
    // Must be tested before options_ is overwritten. When antialias changes, the whole frame is
    // tessellated anew.
    options_kept_ = options.antialias == options_.antialias;
    options_ = options;
    cursor_ = 0;
    copied_ = made_ = 0;
}

bool KeptMesh::same(const Kept& k, const DrawList& list, const Command& c) const {
    if (k.vertex_count == kNotKept || !same_fields(k.command, c)) return false;
    if (has_points(c.kind)) {
        // An empty span may hold a null pointer, which memcmp must not be given even for zero
        // bytes.
        const auto now = list.points(c);
        return now.empty() || std::memcmp(previous_points_.data() + k.data_first, now.data(),
                                          now.size_bytes()) == 0;
    }
    if (c.kind == CommandKind::Gradient) {
        const auto now = list.stops(c);
        return now.empty() || std::memcmp(previous_stops_.data() + k.data_first, now.data(),
                                          now.size_bytes()) == 0;
    }
    return true;
}

void KeptMesh::add(const DrawList& list, const Command& c, Mesh& mesh) {
    const auto vertex_first = static_cast<std::uint32_t>(mesh.vertices.size());
    const auto index_first = static_cast<std::uint32_t>(mesh.indices.size());
    // Shapes come in the same order frame after frame: last frame's next one, or the one
    // after it when a shape was taken out in between, or the one before when one was put in.
    const Kept* hit = nullptr;
    if (options_kept_) {
        // With A B C last frame and A C now, C misses at 1 and hits at 2. With A X B C now, X
        // misses and moves the cursor to 2, so B is found one back, at 1.
        const std::size_t tries[3] = {cursor_, cursor_ + 1, cursor_ - 1};  // the last wraps at 0
        for (const std::size_t k : tries)
            if (k < previous_.size() && same(previous_[k], list, c)) {
                hit = &previous_[k];
                cursor_ = k;
                break;
            }
    }
    // A shape that changed stands where its last frame's self stood.
    ++cursor_;
    bool reusable = true;
    if (hit) {
        const auto* v = previous_mesh_.vertices.data() + hit->vertex_first;
        mesh.vertices.insert(mesh.vertices.end(), v, v + hit->vertex_count);
        // Indices count from the start of the whole mesh. A shape that began at vertex 40 and now
        // begins at 52 has its index 41 become 53; the shift is signed because a shape can also
        // move down.
        const int shift = static_cast<int>(vertex_first) - static_cast<int>(hit->vertex_first);
        const auto* i = previous_mesh_.indices.data() + hit->index_first;
        mesh.indices.resize(index_first + hit->index_count);
        int* out = mesh.indices.data() + index_first;
        for (std::uint32_t n = 0; n < hit->index_count; ++n)
            out[n] = i[n] + shift;
        ++copied_;
    } else {
        tessellate(list, c, mesh, options_);
        // Triangles are copied by moving their own vertices: a shape whose triangles reached
        // back to vertices before its own is made afresh each time.
        for (std::size_t n = index_first; n < mesh.indices.size(); ++n)
            if (mesh.indices[n] < static_cast<int>(vertex_first)) reusable = false;
        ++made_;
    }
    // Growing kept_ cannot disturb hit, which points into previous_.
    Kept& k = kept_.emplace_back();
    k.command = c;
    k.command.first = 0;
    k.command.text_first = k.command.text_count = 0;
    if (has_points(c.kind)) {
        const auto now = list.points(c);
        k.data_first = static_cast<std::uint32_t>(points_.size());
        points_.insert(points_.end(), now.begin(), now.end());
    } else if (c.kind == CommandKind::Gradient) {
        const auto now = list.stops(c);
        k.data_first = static_cast<std::uint32_t>(stops_.size());
        stops_.insert(stops_.end(), now.begin(), now.end());
    }
    k.vertex_first = vertex_first;
    k.vertex_count =
        reusable ? static_cast<std::uint32_t>(mesh.vertices.size()) - vertex_first : kNotKept;
    k.index_first = index_first;
    k.index_count = static_cast<std::uint32_t>(mesh.indices.size()) - index_first;
}

}  // namespace render
