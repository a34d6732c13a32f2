// Triangles kept from frame to frame are the triangles tessellation makes afresh, whatever
// changed in between.

#include "render/kept_mesh.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace render;

namespace {

// A handful of shapes of every kind that is tessellated, some of them turned.
struct Shapes {
    // Used for both the ellipse near the start of the list and the triangle at its end, so one
    // recolouring changes two shapes with unchanged ones between them.
    Color dot{0.9f, 0.3f, 0.2f, 1};
    Vec2 trail_end{300, 420};
    float trail_width = 12;
    Color stop{0.1f, 0.2f, 0.9f, 1};
    float turn = 0.3f;
    bool extra_first = false;
    bool ring = true;

    void build(DrawList& list) const {
        list.clear();
        list.clear_target({0, 0, 0, 1});
        // Goes ahead of the other shapes, so they move one place along the list and their
        // triangles start at a higher vertex, though their own geometry is the same.
        if (extra_first) list.fill_circle({20, 20}, 10, {1, 1, 1, 1});
        list.fill_ellipse({100, 100}, {80, 50}, dot, turn);
        if (ring) list.stroke_circle({200, 100}, 40, 6, {0.2f, 0.9f, 0.4f, 0.8f});
        list.fill_arc({300, 100}, {90, 90}, 0.5f, 0.2f, 2.5f, {1, 0.8f, 0.1f, 1});
        list.fill_rounded_rect({120, 250}, {160, 90}, 14, {0.4f, 0.4f, 0.5f, 0.9f}, turn);
        list.stroke_rounded_rect({320, 250}, {120, 70}, 10, 4, {1, 1, 1, 1});
        // Only the second stop follows the field, so a gradient can change colour while its
        // position and size stay put.
        const GradientStop stops[] = {{0, {1, 1, 1, 1}}, {1, stop}};
        list.fill_gradient({200, 380}, {300, 60}, GradientDirection::Horizontal, stops);
        // Puts a command that paint_kept skips between two that it adds.
        list.text("words are not tessellated", {10, 400, 200, 40}, 20, {1, 1, 1, 1});
        // Width and end position vary inside the points, which a DrawList hands out separately
        // from the command, so a change here has to be noticed in the points.
        const PathPoint trail[] = {{{40, 420}, 4, {1, 1, 1, 0.2f}},
                                   {{160, 470}, trail_width, {1, 1, 1, 1}},
                                   {trail_end, 8, {0.8f, 0.9f, 1, 1}}};
        list.polyline(trail);
        list.fill_triangle({400, 400}, {460, 480}, {380, 470}, dot);
    }
};

// Nothing here empties mesh, which still holds the previous frame's triangles on entry. The
// comparison with a fresh mesh therefore relies on begin_frame to deal with them.
void paint_kept(KeptMesh& kept, const DrawList& list, Mesh& mesh, TessellateOptions options) {
    kept.begin_frame(mesh, options);
    for (const Command& c : list.commands())
        if (c.kind != CommandKind::Clear && c.kind != CommandKind::Text) kept.add(list, c, mesh);
}

// Returns void because the ASSERT macros need it; a failure leaves this helper but not the calling
// test. Sizes are checked first so that the loop can index both meshes.
void expect_same_mesh(const Mesh& kept, const Mesh& fresh, const char* what) {
    ASSERT_EQ(kept.vertices.size(), fresh.vertices.size()) << what;
    ASSERT_EQ(kept.indices, fresh.indices) << what;
    for (std::size_t i = 0; i < kept.vertices.size(); ++i) {
        const Vertex& a = kept.vertices[i];
        const Vertex& b = fresh.vertices[i];
        // Positions are compared bit by bit, which tells 0 from -0; colours and texture
        // coordinates use plain equality.
        const bool same = std::memcmp(&a.x, &b.x, sizeof a.x) == 0 &&
                          std::memcmp(&a.y, &b.y, sizeof a.y) == 0 && a.r == b.r && a.g == b.g &&
                          a.b == b.b && a.a == b.a && a.u == b.u && a.v == b.v;
        ASSERT_TRUE(same) << what << ": vertex " << i;
    }
}

TEST(KeptMesh, KeptTrianglesAreTheOnesMadeAfresh) {
    Shapes shapes;
    TessellateOptions options;
    struct Change {
        const char* what;
        std::function<void()> change;
    };
    // The changes add up, because the lambdas alter the same shapes and options: the trail is
    // still 20 wide when the extra circle comes in. Reordering the cases changes what the later
    // ones test.
    const Change cases[] = {
        {"nothing", [] {}},
        {"a shape recoloured",
         [&] {
             shapes.dot = {0.1f, 0.9f, 0.9f, 1};
         }},
        {"shapes turned", [&] { shapes.turn = -0.8f; }},
        {"a trail's end moved",
         [&] {
             shapes.trail_end = {320, 380};
         }},
        {"a trail widened", [&] { shapes.trail_width = 20; }},
        {"a gradient stop changed",
         [&] {
             shapes.stop = {0.9f, 0.1f, 0.1f, 1};
         }},
        {"a shape added first", [&] { shapes.extra_first = true; }},
        {"a shape taken out", [&] { shapes.ring = false; }},
        {"both back",
         [&] {
             shapes.extra_first = false;
             shapes.ring = true;
         }},
        {"smooth edges off", [&] { options.antialias = false; }},
        {"and on", [&] { options.antialias = true; }},
    };
    KeptMesh kept;
    Mesh mesh;
    DrawList list;
    shapes.build(list);
    paint_kept(kept, list, mesh, options);
    for (const Change& c : cases) {
        c.change();
        // Twice: a change shows in the frame after it, and the one after that keeps it.
        for (int k = 0; k < 2; ++k) {
            shapes.build(list);
            paint_kept(kept, list, mesh, options);
            Mesh fresh;
            // Clear and Text commands go in here too, unlike in paint_kept, so the meshes match
            // only if tessellate adds nothing for them.
            for (const Command& command : list.commands())
                tessellate(list, command, fresh, options);
            expect_same_mesh(mesh, fresh, c.what);
        }
        // Once nothing changes, every shape is a copy.
        EXPECT_EQ(kept.made(), 0u) << c.what;
        // Keeps an empty frame from passing, since that would also have made nothing.
        EXPECT_GT(kept.copied(), 0u) << c.what;
    }
}

}  // namespace
