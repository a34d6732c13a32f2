// The Recast mesh with Detour's queries: the floor's top face is rasterised as walkable ground,
// every obstacle box as solid, the walkable area is eroded by the agent's radius, and one tile
// of polygons is built from what is left.

#include "core/nav_backends.hpp"

#if TB_HAVE_RECAST

#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#include <recastnavigation/Recast.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace core::detail {

namespace {

// The build sets this flag on walkable polygons and the query filter demands it, so a polygon
// without it is never found or crossed.
constexpr unsigned short kWalkFlag = 1;
constexpr int kMaxPolys = 512;

// Sole owner of a Recast or Detour object, freed with the library's own function, so every early
// return in the build cleans up. After release() the pointer is null and nothing is freed.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p = nullptr;
    Owned() = default;
    explicit Owned(T* q) : p(q) {}
    ~Owned() {
        if (p) Free(p);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    T* release() { return std::exchange(p, nullptr); }
};

void put(float* out, Vec3 v) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

class DetourMesh final : public NavMesh {
public:
    // Takes ownership of both pointers. The query must already be initialised on this mesh.
    DetourMesh(dtNavMesh* mesh, dtNavMeshQuery* query) : mesh_(mesh), query_(query) {
        filter_.setIncludeFlags(kWalkFlag);
        filter_.setExcludeFlags(0);
    }

    const char* backend() const override { return "detour"; }

    // Snaps both ends to the mesh, finds the polygons between them, then pulls a straight line
    // through those to get the corners. False means no path and leaves corners empty; true comes
    // with at least one corner, though the last may fall short of the goal.
    bool find_path(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const override {
        corners.clear();
        float a[3], b[3], sa[3], sb[3];
        put(a, from);
        put(b, to);
        dtPolyRef ra = 0, rb = 0;
        if (dtStatusFailed(query_->findNearestPoly(a, kExtents, &filter_, &ra, sa)) || !ra)
            return false;
        if (dtStatusFailed(query_->findNearestPoly(b, kFarExtents, &filter_, &rb, sb)) || !rb)
            return false;
        dtPolyRef polys[kMaxPolys];
        int n = 0;
        if (dtStatusFailed(query_->findPath(ra, rb, sa, sb, &filter_, polys, &n, kMaxPolys)) ||
            n == 0)
            return false;
        // A goal out of reach: the path ends on the nearest polygon it reached.
        float end[3] = {sb[0], sb[1], sb[2]};
        // A path cut short by the polygon limit also ends on another polygon than the goal's, so
        // it gets the same treatment.
        if (polys[n - 1] != rb) query_->closestPointOnPoly(polys[n - 1], sb, end, nullptr);
        float straight[kMaxPolys * 3];
        int m = 0;
        if (dtStatusFailed(query_->findStraightPath(sa, end, polys, n, straight, nullptr, nullptr,
                                                    &m, kMaxPolys)) ||
            m == 0)
            return false;
        // The first point is where the agent stands.
        for (int i = 1; i < m; ++i)
            corners.push_back({straight[i * 3], from.y, straight[i * 3 + 2]});
        // When the start is already at the end, the straight path may hold a single point, which
        // the loop skips; the end itself then serves as the corner.
        if (corners.empty()) corners.push_back({end[0], from.y, end[2]});
        return true;
    }

    // Slides from one point towards the other along the mesh, stopping at or following its edges,
    // so a step into a wall becomes a step beside it. Height is kept from the start point. If the
    // start is off the mesh or the query fails, the agent stays where it is.
    Vec3 move_along(Vec3 from, Vec3 to) const override {
        float a[3], b[3], snapped[3], result[3];
        put(a, from);
        put(b, to);
        dtPolyRef ref = 0;
        if (dtStatusFailed(query_->findNearestPoly(a, kExtents, &filter_, &ref, snapped)) || !ref)
            return from;
        dtPolyRef visited[16];
        int nvisited = 0;
        if (dtStatusFailed(query_->moveAlongSurface(ref, snapped, b, &filter_, result, visited,
                                                    &nvisited, 16)))
            return from;
        return {result[0], from.y, result[2]};
    }

private:
    // Half extents of the box searched for the polygon under a point: a body's height up and
    // down, and a little sideways.
    static constexpr float kExtents[3] = {0.5f, 1.0f, 0.5f};
    // The goal is searched for more widely than the start, so a goal inside an obstacle or its
    // margin can still snap to ground up to 4 units away on each axis.
    static constexpr float kFarExtents[3] = {4.0f, 2.0f, 4.0f};
    Owned<dtNavMesh, dtFreeNavMesh> mesh_;
    // Declared after the mesh so that it is destroyed first, as the query holds a pointer to the
    // mesh.
    Owned<dtNavMeshQuery, dtFreeNavMeshQuery> query_;
    dtQueryFilter filter_;
};

}  // namespace

// Runs Recast from triangles to polygons, then packs these into a single Detour tile. Each failure
// sets error and returns null.
std::unique_ptr<NavMesh> build_detour_mesh(const NavBuildInput& in, std::string& error) {
    rcContext ctx(false);
    // The triangles: the floor's top face (walkable) and every obstacle box (solid).
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    auto add_vertex = [&](Vec3 v) {
        verts.push_back(v.x);
        verts.push_back(v.y);
        verts.push_back(v.z);
        return static_cast<int>(verts.size() / 3 - 1);
    };
    // Keeps one area per triangle, in the same order, because the rasteriser pairs them by index.
    auto add_tri = [&](int a, int b, int c, unsigned char area) {
        tris.insert(tris.end(), {a, b, c});
        areas.push_back(area);
    };
    Vec3 fc[8];
    box_corners(in.floor, fc);
    {
        // Top face: corners with +y, wound so its normal points up (counter-clockwise seen
        // from above in Recast's terms).
        int a = add_vertex(fc[2]), b = add_vertex(fc[3]), c = add_vertex(fc[7]),
            d = add_vertex(fc[6]);
        add_tri(a, c, b, RC_WALKABLE_AREA);
        add_tri(a, d, c, RC_WALKABLE_AREA);
    }
    // Each row lists one face's corners in order round its edge, using the bit order of
    // box_corners: 0, 1, 3, 2 is the -z face. It splits into triangles 0, 1, 3 and 0, 3, 2.
    static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    Vec3 lo = fc[0], hi = fc[0];
    auto grow = [&](Vec3 v) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    };
    for (const Vec3& v : fc)
        grow(v);
    for (const NavBox& box : in.obstacles) {
        Vec3 c[8];
        box_corners(box, c);
        // Taken before the box's corners are added, so face indices count from its first one. The
        // floor adds four vertices, so the first obstacle starts at 4.
        int base = static_cast<int>(verts.size() / 3);
        for (const Vec3& v : c) {
            add_vertex(v);
            grow(v);
        }
        for (const auto& f : kFaces) {
            add_tri(base + f[0], base + f[1], base + f[2], RC_NULL_AREA);
            add_tri(base + f[0], base + f[2], base + f[3], RC_NULL_AREA);
        }
    }
    // Room for a standing body above the ground, even where no obstacle rises that high.
    hi.y = std::max(hi.y, fc[2].y + in.agent_height);

    rcConfig cfg{};
    cfg.cs = in.cell_size;
    // Recast counts heights in steps of ch and widths in cells of cs, so the sizes below are
    // converted. Height and radius round up to keep full clearance, and the climb rounds down so
    // it never exceeds 0.2. With cells of 0.1, ch is 0.05: a radius of 0.35 becomes 4 cells and
    // the climb 4 steps. With cells of 0.5, ch is 0.25 and the climb becomes 0.
    cfg.ch = std::max(0.02f, in.cell_size * 0.5f);
    cfg.walkableSlopeAngle = 45;
    cfg.walkableHeight = static_cast<int>(std::ceil(in.agent_height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(0.2f / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(in.agent_radius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.1f;
    // Region sizes count cells, so they scale with the cell size: at 0.1, an isolated patch under
    // 64 cells, or 0.64 square units, is dropped.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    // Six is the most vertices Detour accepts per polygon; a larger value would make
    // dtCreateNavMeshData fail.
    cfg.maxVertsPerPoly = 6;
    cfg.detailSampleDist = cfg.cs * 6;
    cfg.detailSampleMaxError = cfg.ch;
    put(cfg.bmin, lo);
    put(cfg.bmax, hi);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Multiplied as 64-bit, since the product could overflow an int, and checked before the grid
    // is allocated. A grid of 4000 by 4000 cells just passes.
    if (static_cast<long long>(cfg.width) * cfg.height > 16'000'000LL) {
        error = "the floor is too large for cells of " + std::to_string(in.cell_size);
        return nullptr;
    }

    Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid.p ||
        !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs,
                             cfg.ch) ||
        !rcRasterizeTriangles(&ctx, verts.data(), static_cast<int>(verts.size() / 3), tris.data(),
                              areas.data(), static_cast<int>(areas.size()), *solid,
                              cfg.walkableClimb)) {
        error = "Recast could not rasterise the floor";
        return nullptr;
    }
    // This can make the top of a low obstacle walkable again, which is one more reason to mark the
    // footprints after it.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    // Closes cells beside a drop greater than the climb. Beyond the grid counts as a drop, so the
    // floor's outer rim is lost too.
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    // Closes ground with too little headroom for the agent, such as that under a low hanging box.
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    Owned<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
    Owned<rcPolyMesh, rcFreePolyMesh> poly(rcAllocPolyMesh());
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!chf.p || !contours.p || !poly.p || !detail.p ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        error = "Recast could not build polygons from the floor";
        return nullptr;
    }
    // A box is rasterised as its surfaces, which would leave the floor inside a tall one open:
    // the ground under every obstacle is closed before the walls' margin is worn away.
    for (const NavBox& box : in.obstacles) {
        Vec3 c[8];
        box_corners(box, c);
        float foot[12];
        // The bottom corners in order round the edge; 0, 1, 4, 5 would cross over itself and not
        // form a convex outline.
        const int order[4] = {0, 1, 5, 4};
        float y0 = c[0].y, y1 = c[0].y;
        for (const Vec3& v : c) {
            y0 = std::min(y0, v.y);
            y1 = std::max(y1, v.y);
        }
        for (int i = 0; i < 4; ++i)
            put(foot + i * 3, c[order[i]]);
        // The range starts one climb below the box, to catch ground it hovers just above. Ground
        // further beneath a raised box stays open if it has the headroom.
        rcMarkConvexPolyArea(&ctx, foot, 4, y0 - static_cast<float>(cfg.walkableClimb) * cfg.ch, y1,
                             RC_NULL_AREA, *chf);
    }
    // Each step reads the result of the one before, and the chain stops at the first failure.
    // Erosion must follow the marking above, or obstacles closed only there would get no margin;
    // regions need the distance field.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea) ||
        !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *contours) ||
        !rcBuildPolyMesh(&ctx, *contours, cfg.maxVertsPerPoly, *poly) ||
        !rcBuildPolyMeshDetail(&ctx, *poly, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                               *detail)) {
        error = "Recast could not build polygons from the floor";
        return nullptr;
    }
    // Erosion can wear away a narrow floor entirely. Detour would refuse an empty mesh as well,
    // but with a misleading message.
    if (poly->npolys == 0) {
        error = "no part of the floor is wide enough to walk on";
        return nullptr;
    }
    for (int i = 0; i < poly->npolys; ++i)
        poly->flags[i] = poly->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

    dtNavMeshCreateParams params{};
    params.verts = poly->verts;
    params.vertCount = poly->nverts;
    params.polys = poly->polys;
    params.polyAreas = poly->areas;
    params.polyFlags = poly->flags;
    params.polyCount = poly->npolys;
    params.nvp = poly->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // Detour takes these three in world units, unlike the cell counts in cfg. The climb is
    // converted back from its rounded steps, so both libraries use the same value.
    params.walkableHeight = in.agent_height;
    params.walkableRadius = in.agent_radius;
    params.walkableClimb = static_cast<float>(cfg.walkableClimb) * cfg.ch;
    // The polygon vertices are stored as cell steps from the mesh's own bounds, so those bounds
    // must go with them.
    rcVcopy(params.bmin, poly->bmin);
    rcVcopy(params.bmax, poly->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        error = "Detour could not make a mesh of the floor (too many polygons)";
        return nullptr;
    }
    Owned<dtNavMesh, dtFreeNavMesh> mesh(dtAllocNavMesh());
    // With this flag the mesh owns data once init succeeds and frees it with itself; until then it
    // must be freed here.
    if (!mesh.p || dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        error = "Detour could not load the floor's mesh";
        return nullptr;
    }
    Owned<dtNavMeshQuery, dtFreeNavMeshQuery> query(dtAllocNavMeshQuery());
    // The 2048 search nodes limit how far one search spreads. When they run out, findPath gives
    // the best partial path, which find_path handles like a goal out of reach.
    if (!query.p || dtStatusFailed(query->init(mesh.p, 2048))) {
        error = "Detour could not open queries on the floor's mesh";
        return nullptr;
    }
    // Both owners let go here, so that the returned mesh alone frees the pair.
    return std::make_unique<DetourMesh>(mesh.release(), query.release());
}

}  // namespace core::detail

#else

namespace core::detail {

// Keeps the same signature without the libraries, so callers still link and get a reason with the
// null result.
std::unique_ptr<NavMesh> build_detour_mesh(const NavBuildInput&, std::string& error) {
    error = "this build has no Recast and Detour";
    return nullptr;
}

}  // namespace core::detail

#endif
