// The grid mesh: walkable cells over the floor's top face, A* between them and the path pulled
// taut along lines of sight. Whether a point may be stood on is worked out from the boxes
// themselves, not from the cells, so a step never ends inside a wall's margin.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>

#include "core/nav_backends.hpp"

namespace core::detail {

namespace {

// A box seen from above: its centre, half extents and yaw turned into the box's frame.
struct Footprint {
    float cx, cz, hx, hz;
    float cos_yaw, sin_yaw;  // world -> local
    float y0, y1;            // its vertical extent
};

Footprint footprint_of(const NavBox& b) {
    // The box's own x axis seen from above gives its yaw.
    Vec3 ax = b.rotation * Vec3{1, 0, 0};
    float yaw = std::atan2(-ax.z, ax.x);
    Footprint f;
    f.cx = b.center.x;
    f.cz = b.center.z;
    Vec3 corners[8];
    box_corners(b, corners);
    f.y0 = f.y1 = corners[0].y;
    for (const Vec3& c : corners) {
        f.y0 = std::min(f.y0, c.y);
        f.y1 = std::max(f.y1, c.y);
    }
    // Half extents along the yawed axes (a tilted box is taken by what it covers).
    f.cos_yaw = std::cos(yaw);
    f.sin_yaw = std::sin(yaw);
    f.hx = 0;
    f.hz = 0;
    for (const Vec3& c : corners) {
        float dx = c.x - f.cx, dz = c.z - f.cz;
        f.hx = std::max(f.hx, std::fabs(dx * f.cos_yaw - dz * f.sin_yaw));
        f.hz = std::max(f.hz, std::fabs(dx * f.sin_yaw + dz * f.cos_yaw));
    }
    return f;
}

class GridMesh final : public NavMesh {
public:
    explicit GridMesh(const NavBuildInput& in) : radius_(in.agent_radius), cell_(in.cell_size) {
        floor_ = footprint_of(in.floor);
        ground_ = floor_.y1;
        for (const NavBox& b : in.obstacles) {
            Footprint f = footprint_of(b);
            // Only what stands within a body's height above the ground is in the way.
            if (f.y1 <= ground_ + 0.05f || f.y0 >= ground_ + in.agent_height) continue;
            walls_.push_back(f);
        }
        // The grid covers the floor's bounds from above.
        float ex = std::fabs(floor_.hx * floor_.cos_yaw) + std::fabs(floor_.hz * floor_.sin_yaw);
        float ez = std::fabs(floor_.hx * floor_.sin_yaw) + std::fabs(floor_.hz * floor_.cos_yaw);
        x0_ = floor_.cx - ex;
        z0_ = floor_.cz - ez;
        nx_ = std::max(1, static_cast<int>(std::ceil(2 * ex / cell_)));
        nz_ = std::max(1, static_cast<int>(std::ceil(2 * ez / cell_)));
        open_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(nz_), 0);
        for (int z = 0; z < nz_; ++z)
            for (int x = 0; x < nx_; ++x)
                open_[index(x, z)] = standable(center_x(x), center_z(z)) ? 1 : 0;
    }

    bool any_open() const { return std::find(open_.begin(), open_.end(), 1) != open_.end(); }

    bool find_path(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const override {
        corners.clear();
        int start = nearest_open(from), goal = nearest_open(to);
        if (start < 0 || goal < 0) return false;
        std::vector<int> cells = astar(start, goal);
        if (cells.empty()) {
            // Out of reach: walk to the reachable cell nearest to the goal.
            goal = nearest_reachable(start, to);
            cells = astar(start, goal);
            if (cells.empty()) return false;
        }
        std::vector<Vec3> raw;
        raw.push_back(standable(from.x, from.z) ? Vec3{from.x, from.y, from.z}
                                                : cell_point(start, from.y));
        for (std::size_t i = 1; i + 1 < cells.size(); ++i)
            raw.push_back(cell_point(cells[i], from.y));
        const bool goal_exact = nearest_open(to) == goal && standable(to.x, to.z);
        raw.push_back(goal_exact ? Vec3{to.x, from.y, to.z} : cell_point(goal, from.y));
        // Pull the string: from each kept corner, the farthest point still in plain sight.
        std::size_t at = 0;
        while (at + 1 < raw.size()) {
            std::size_t far = at + 1;
            for (std::size_t j = raw.size() - 1; j > at + 1; --j)
                if (clear_line(raw[at], raw[j])) {
                    far = j;
                    break;
                }
            corners.push_back(raw[far]);
            at = far;
        }
        if (corners.empty()) corners.push_back(raw.back());
        return true;
    }

    Vec3 move_along(Vec3 from, Vec3 to) const override {
        if (clear_line(from, to)) return to;
        // Slide along the wall: keep whichever axis of the step is free.
        Vec3 along_x{to.x, to.y, from.z}, along_z{from.x, to.y, to.z};
        bool x_ok = clear_line(from, along_x), z_ok = clear_line(from, along_z);
        if (x_ok && z_ok)
            return std::fabs(to.x - from.x) >= std::fabs(to.z - from.z) ? along_x : along_z;
        if (x_ok) return along_x;
        if (z_ok) return along_z;
        return from;
    }

private:
    std::size_t index(int x, int z) const {
        return static_cast<std::size_t>(z) * static_cast<std::size_t>(nx_) +
               static_cast<std::size_t>(x);
    }
    float center_x(int x) const { return x0_ + (static_cast<float>(x) + 0.5f) * cell_; }
    float center_z(int z) const { return z0_ + (static_cast<float>(z) + 0.5f) * cell_; }
    Vec3 cell_point(int c, float y) const { return {center_x(c % nx_), y, center_z(c / nx_)}; }

    static bool inside(const Footprint& f, float x, float z, float margin) {
        float dx = x - f.cx, dz = z - f.cz;
        float lx = std::fabs(dx * f.cos_yaw - dz * f.sin_yaw) - f.hx;
        float lz = std::fabs(dx * f.sin_yaw + dz * f.cos_yaw) - f.hz;
        if (margin <= 0) return lx <= margin && lz <= margin;
        float ox = std::max(lx, 0.0f), oz = std::max(lz, 0.0f);
        return ox * ox + oz * oz < margin * margin;
    }

    // On the floor, a radius in from its edges, and a radius clear of every wall.
    bool standable(float x, float z) const {
        if (!inside(floor_, x, z, -radius_)) return false;
        for (const Footprint& w : walls_)
            if (inside(w, x, z, radius_)) return false;
        return true;
    }

    bool clear_line(Vec3 a, Vec3 b) const {
        float len = std::hypot(b.x - a.x, b.z - a.z);
        int n = std::max(1, static_cast<int>(std::ceil(len / (cell_ * 0.5f))));
        for (int i = 1; i <= n; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(n);
            if (!standable(a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t)) return false;
        }
        return true;
    }

    int cell_of(float x, float z) const {
        int cx = static_cast<int>(std::floor((x - x0_) / cell_));
        int cz = static_cast<int>(std::floor((z - z0_) / cell_));
        if (cx < 0 || cz < 0 || cx >= nx_ || cz >= nz_) return -1;
        return static_cast<int>(index(cx, cz));
    }

    // The open cell nearest to a point (searched outward ring by ring).
    int nearest_open(Vec3 p) const {
        int cx = std::clamp(static_cast<int>(std::floor((p.x - x0_) / cell_)), 0, nx_ - 1);
        int cz = std::clamp(static_cast<int>(std::floor((p.z - z0_) / cell_)), 0, nz_ - 1);
        int best = -1;
        float best_d = std::numeric_limits<float>::max();
        int max_ring = std::max(nx_, nz_);
        for (int ring = 0; ring <= max_ring; ++ring) {
            for (int z = cz - ring; z <= cz + ring; ++z)
                for (int x = cx - ring; x <= cx + ring; ++x) {
                    if (std::max(std::abs(x - cx), std::abs(z - cz)) != ring) continue;
                    if (x < 0 || z < 0 || x >= nx_ || z >= nz_ || !open_[index(x, z)]) continue;
                    float d = std::hypot(center_x(x) - p.x, center_z(z) - p.z);
                    if (d < best_d) {
                        best_d = d;
                        best = static_cast<int>(index(x, z));
                    }
                }
            // Once found, one more ring may still hold a nearer cell.
            if (best >= 0 && best_d <= static_cast<float>(ring) * cell_) break;
        }
        return best;
    }

    template <class F>
    void neighbours(int c, F&& f) const {
        int x = c % nx_, z = c / nx_;
        static constexpr int kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
        static constexpr int kDz[8] = {0, 0, 1, -1, 1, -1, 1, -1};
        for (int k = 0; k < 8; ++k) {
            int ax = x + kDx[k], az = z + kDz[k];
            if (ax < 0 || az < 0 || ax >= nx_ || az >= nz_ || !open_[index(ax, az)]) continue;
            // No cutting a wall's corner diagonally.
            if (k >= 4 && (!open_[index(ax, z)] || !open_[index(x, az)])) continue;
            f(static_cast<int>(index(ax, az)), k >= 4 ? 1.41421356f : 1.0f);
        }
    }

    std::vector<int> astar(int start, int goal) const {
        const std::size_t n = open_.size();
        std::vector<float> g(n, std::numeric_limits<float>::max());
        std::vector<int> came(n, -1);
        auto h = [&](int c) {
            float dx = static_cast<float>(std::abs(c % nx_ - goal % nx_));
            float dz = static_cast<float>(std::abs(c / nx_ - goal / nx_));
            return std::max(dx, dz) + 0.41421356f * std::min(dx, dz);
        };
        using Item = std::pair<float, int>;
        std::priority_queue<Item, std::vector<Item>, std::greater<>> frontier;
        g[static_cast<std::size_t>(start)] = 0;
        frontier.push({h(start), start});
        while (!frontier.empty()) {
            const float f = frontier.top().first;
            const int c = frontier.top().second;
            frontier.pop();
            if (c == goal) break;
            if (f > g[static_cast<std::size_t>(c)] + h(c) + 1e-4f) continue;
            neighbours(c, [&](int nb, float cost) {
                float ng = g[static_cast<std::size_t>(c)] + cost;
                if (ng < g[static_cast<std::size_t>(nb)]) {
                    g[static_cast<std::size_t>(nb)] = ng;
                    came[static_cast<std::size_t>(nb)] = c;
                    frontier.push({ng + h(nb), nb});
                }
            });
        }
        if (g[static_cast<std::size_t>(goal)] == std::numeric_limits<float>::max()) return {};
        std::vector<int> path;
        for (int c = goal; c >= 0; c = came[static_cast<std::size_t>(c)])
            path.push_back(c);
        std::reverse(path.begin(), path.end());
        return path;
    }

    // The cell reachable from `start` nearest to a point (a flood over the open cells).
    int nearest_reachable(int start, Vec3 p) const {
        std::vector<std::uint8_t> seen(open_.size(), 0);
        std::queue<int> q;
        q.push(start);
        seen[static_cast<std::size_t>(start)] = 1;
        int best = start;
        float best_d = std::numeric_limits<float>::max();
        while (!q.empty()) {
            int c = q.front();
            q.pop();
            float d = std::hypot(center_x(c % nx_) - p.x, center_z(c / nx_) - p.z);
            if (d < best_d) {
                best_d = d;
                best = c;
            }
            neighbours(c, [&](int nb, float) {
                if (!seen[static_cast<std::size_t>(nb)]) {
                    seen[static_cast<std::size_t>(nb)] = 1;
                    q.push(nb);
                }
            });
        }
        return best;
    }

    float radius_, cell_;
    Footprint floor_{};
    float ground_ = 0;
    std::vector<Footprint> walls_;
    float x0_ = 0, z0_ = 0;
    int nx_ = 1, nz_ = 1;
    std::vector<std::uint8_t> open_;
};

// Past this many cells the grid is too fine for its floor to plan on quickly.
constexpr std::size_t kMaxCells = 4'000'000;

}  // namespace

std::unique_ptr<NavMesh> build_grid_mesh(const NavBuildInput& input, std::string& error) {
    Footprint f = footprint_of(input.floor);
    double cells = std::ceil(2.0 * (f.hx + f.hz) / input.cell_size);
    if (cells * cells > static_cast<double>(kMaxCells)) {
        error = "the floor is too large for cells of " + std::to_string(input.cell_size);
        return nullptr;
    }
    auto mesh = std::make_unique<GridMesh>(input);
    if (!mesh->any_open()) {
        error = "no part of the floor is wide enough to walk on";
        return nullptr;
    }
    return mesh;
}

}  // namespace core::detail
