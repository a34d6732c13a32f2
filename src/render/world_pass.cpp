// The world pass: visuals, figures, trails and bursts through the main camera, depth-sorted.

#include "core/outline.hpp"
#include "render/scene_drawer.hpp"

namespace render::detail {

namespace {

// The outline rims of a Visual, in target pixels.
int rims_of(const engine::Visual& v, const Frame& frame, FigureRim out[2]) {
    // Fills the first n entries of out and leaves the others untouched, so callers must read no
    // further than the returned count.
    core::OutlineRim rims[2];
    const int n = core::outline_rims(v, rims);
    const float px = frame.canvas_scale();
    for (int i = 0; i < n; ++i)
        out[i] = {rims[i].width * px, rims[i].color};
    return n;
}

// The convex hull of a few screen points, counter-clockwise (monotone chain); returns its size.
int convex_hull(Vec2* p, int n, Vec2* hull) {
    // Reorders the caller's array in place. The chain below depends on this left-to-right order,
    // with ties in x settled by y.
    std::sort(p, p + n, [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // Twice the signed area of the triangle o, a, b: its sign tells which way the path turns at a,
    // and zero means the three points lie on one line.
    auto cross = [](Vec2 o, Vec2 a, Vec2 b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    int k = 0;
    // First half of the outline, left to right. A point is dropped once the next one shows it to
    // be no real corner: for (0,0), (1,0), (2,0) the cross product is 0, so (1,0) goes. Repeated
    // points fall out the same way.
    for (int i = 0; i < n; ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    // Second half, right to left, starting at n - 2 because the last point is already in place.
    // The floor t = k + 1 keeps this loop from popping points of the first half. With n points at
    // most 2n - 1 entries are written, so hull must have that much room.
    for (int i = n - 2, t = k + 1; i >= 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    // The way back ends on the starting point again, so that duplicate is left out of the count. A
    // lone point has no duplicate and counts as 1.
    return k > 1 ? k - 1 : k;
}

}  // namespace

// Takes magnitudes so that a mirrored object, with a negative scale, still has a positive size:
// size 2 under scale -1.5 gives 3.
Vec3 SceneDrawer::visual_size(const engine::Visual& v) {
    Vec3 s = v.object().transform().lossy_scale();
    return {std::fabs(v.size.x * s.x), std::fabs(v.size.y * s.y), std::fabs(v.size.z * s.z)};
}

// The position of a Figure marks its feet, so its centre lies half its height further up; other
// kinds are already placed by their centre. The offset is added in world axes, without the
// object's rotation or scale.
Vec3 SceneDrawer::visual_center(const engine::Visual& v) {
    Vec3 p = v.object().transform().position() + v.offset;
    if (v.kind == engine::Visual::Kind::Figure) p.y += visual_size(v).y * 0.5f;
    return p;
}

// item.kind decides the cast of item.component, and nothing here checks it, so the two must agree
// when the item is made.
void SceneDrawer::draw_world_item(const WorldItem& item) {
    switch (item.kind) {
        case WorldItem::Kind::Visual:
            // These two members hand the item's settings down to rims and draw_figure_visual. They
            // go back to their defaults after the draw, or the next Visual drawn by another route
            // would inherit this item's animator and outline choice.
            outlined_ = item.outlined;
            animator_ = item.animator;
            draw_visual(*static_cast<const engine::Visual*>(item.component));
            outlined_ = true;
            animator_ = nullptr;
            break;
        case WorldItem::Kind::Trail:
            draw_trail_world(*static_cast<const engine::TrailLine*>(item.component));
            break;
        case WorldItem::Kind::Particles:
            draw_particles_world(*static_cast<const engine::ParticleEffect*>(item.component));
            break;
        case WorldItem::Kind::Canvas:
            draw_canvas(*static_cast<const engine::Canvas*>(item.component), true);
            break;
    }
}

// A Visual whose outline is off is still asked for rims if it carries material floats. When this
// returns 0 by the early exit, out is not written.
int SceneDrawer::rims(const engine::Visual& v, FigureRim out[2]) const {
    if (!outlined_ && v.material_floats.empty()) return 0;
    return rims_of(v, frame_, out);
}

void SceneDrawer::draw_visual(const engine::Visual& v) {
    using K = engine::Visual::Kind;
    switch (v.kind) {
        case K::Figure:
            draw_figure_visual(v);
            break;
        case K::Box:
        case K::Platform:
            draw_box(v);
            break;
        case K::Sphere:
            draw_sphere(v);
            break;
        case K::Burst:
            draw_burst(v);
            break;
        case K::None:
        case K::Canvas:
            break;
    }
}

void SceneDrawer::draw_figure_visual(const engine::Visual& v) {
    const engine::SceneObject& obj = v.object();
    Vec3 feet_world = obj.transform().position() + v.offset;
    Vec2 feet;
    float depth;
    // The feet alone decide whether the figure is drawn: if they cannot be projected, the whole
    // figure is skipped.
    if (!proj_.project(feet_world, feet, depth)) return;
    // The whole figure is scaled by the depth of its feet: 1.8 units at 100 pixels per unit stand
    // 180 pixels tall.
    float height = visual_size(v).y * proj_.pixels_per_unit(depth);
    Pose pose;
    const engine::AnimationController* anim = animator_;
    // An active animator supplies the pose and both of its times from layer 0. Otherwise the
    // default pose runs on the scene clock, so it goes on changing for as long as that clock
    // advances.
    if (anim && anim->is_active_and_enabled())
        pose = pose_named(anim->current_look(0).pose_at(anim->pose_time(0)), anim->pose_time(0),
                          anim->state_time(0));
    else
        pose.seconds = static_cast<float>(scene_.time.time);
    FigureLook look;
    // Fog is mixed in before the memo key is built, so a change of fog or depth shows up in the
    // key through these colours.
    look.body = fogged(v.color, depth);
    look.trim = fogged(v.secondary_color, depth);
    look.style = v.style;
    look.facing = v.facing;
    look.rim_count = rims(v, look.rims);
    // A figure holding a pose (the game paused, a settled stance) keeps its shapes.
    struct Inputs {
        Vec2 feet;
        float height;
        Color body, trim;
        int facing, rim_count;
        FigureRim rims[2];
        int kind;
        float t, seconds;
        int variant, armed;
    };
    // Whatever draw_figure takes from the look and the pose must appear here or in the style
    // passed beside it. A value left out could change while the old shapes are still being reused.
    const Inputs in{feet,
                    height,
                    look.body,
                    look.trim,
                    look.facing,
                    look.rim_count,
                    {look.rims[0], look.rims[1]},
                    static_cast<int>(pose.kind),
                    pose.t,
                    pose.seconds,
                    pose.variant,
                    pose.armed ? 1 : 0};
    through_memo(in, look.style, nullptr, [&] { draw_figure(out_, feet, height, look, pose); });
}

ViewInputs SceneDrawer::view_inputs() const {
    // Filled by position, so the order must match the fields of ViewInputs. Without fog the mode
    // stays -1 and the other fog values stay zero.
    ViewInputs v{proj_.eye,
                 proj_.to_view,
                 proj_.tan_half,
                 proj_.aspect,
                 proj_.near_clip,
                 proj_.picture,
                 frame_.target_size,
                 {0, 0, 0, 0},
                 -1,
                 0,
                 0,
                 0};
    if (fog_) {
        v.fog_color = fog_->color;
        v.fog_mode = static_cast<int>(fog_->mode);
        v.fog_start = fog_->start;
        v.fog_end = fog_->end;
        v.fog_density = fog_->density;
    }
    return v;
}

void SceneDrawer::draw_box(const engine::Visual& v) {
    const engine::Transform& t = v.object().transform();
    const Vec3 c = t.position() + v.offset;
    const Vec3 h = visual_size(v) * 0.5f;
    const Quat r = t.rotation();
    // Scenery stands still, and mostly so does the camera: its faces are kept.
    // An outline's rims pulse, so they are part of what the kept faces depend on.
    struct Inputs {
        std::uint32_t view_lo, view_hi;  // the view's count
        Vec3 c, h;
        Quat r;
        int kind;
        Color color, secondary;
        int rim_count;
        FigureRim rims[2];
    };
    // draw_box_faces also reads the projection, the fog and the target size, none of which is in
    // the key. The view count stands in for them, so it has to change whenever they do. Its two
    // halves together keep the full 64 bits.
    const std::uint64_t view = scratch_.view_epoch;
    Inputs in{static_cast<std::uint32_t>(view),
              static_cast<std::uint32_t>(view >> 32),
              c,
              h,
              r,
              static_cast<int>(v.kind),
              v.color,
              v.secondary_color,
              0,
              {}};
    // The rims start out value-initialised, so unused entries hold the same contents from frame to
    // frame and do not disturb the key.
    in.rim_count = rims(v, in.rims);
    through_memo(in, {}, nullptr, [&] { draw_box_faces(v, c, h, r, in.rims, in.rim_count); });
}

void SceneDrawer::draw_box_faces(const engine::Visual& v, Vec3 c, Vec3 h, Quat r,
                                 const FigureRim* rims, int n) {
    // Half-edges of the box turned into world space: each corner is c plus or minus ax, ay and az,
    // and each face centre is c plus or minus one of them.
    Vec3 ax = r * Vec3{h.x, 0, 0}, ay = r * Vec3{0, h.y, 0}, az = r * Vec3{0, 0, h.z};
    const bool platform = v.kind == engine::Visual::Kind::Platform;
    // Faces as (normal axis, sign); each drawn when it faces the camera.
    struct Face {
        // n runs from the box centre to the face centre and is not unit length; u and w are half
        // the face's edges.
        Vec3 n, u, w;
        float light;
        bool top;
    };
    const Face faces[] = {
        {az * -1, ax, ay, 1.0f, false},   // front (toward a camera looking along +z)
        {ay, ax, az, 1.15f, true},        // top
        {ax, az, ay, 0.78f, false},       // right
        {ax * -1, az, ay, 0.78f, false},  // left
        {ay * -1, ax, az, 0.55f, false},  // bottom
        {az, ax, ay, 0.7f, false},        // back
    };
    // One depth, that of the box centre, sets the fog for the faces and the lip, so the fog does
    // not vary across a large box.
    float depth = proj_.view(c).z;
    // A box wholly in front of the eye and wholly off the target (with room for soft edges
    // and the lip's width) draws nothing: its faces are not worked out one by one.
    {
        Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
        float nearest = 1e30f;
        bool in_front = true;
        // The three low bits of k choose the signs: k = 5 is binary 101, giving +ax, -ay, +az.
        for (int k = 0; k < 8 && in_front; ++k) {
            Vec3 corner = c + ax * (k & 1 ? 1.0f : -1.0f) + ay * (k & 2 ? 1.0f : -1.0f) +
                          az * (k & 4 ? 1.0f : -1.0f);
            Vec3 cv = proj_.view(corner);
            // A corner this close to the eye, or behind it, has no dependable screen position. The
            // early exit is then given up and the faces are clipped one by one instead.
            if (cv.z < proj_.near_clip * 2) in_front = false;
            nearest = std::min(nearest, cv.z);
            Vec2 p = proj_.screen(cv);
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        if (in_front) {
            // The lip is widest at the nearest corner, so that depth gives enough room: at 200
            // pixels per unit the margin becomes 4 + 12 = 16.
            float margin = 4;
            if (platform)
                margin += std::max(1.5f, 0.06f * proj_.pixels_per_unit(std::max(nearest, 0.5f)));
            if (hi.x < -margin || hi.y < -margin || lo.x > frame_.target_size.x + margin ||
                lo.y > frame_.target_size.y + margin)
                return;
        }
    }
    if (n > 0) {
        // The outline follows the box's outer edge on screen: the hull of its corners.
        Vec2 corners[8], hull[17];
        int m = 0;
        for (int k = 0; k < 8; ++k) {
            Vec3 cv = proj_.view(c + ax * (k & 1 ? 1.0f : -1.0f) + ay * (k & 2 ? 1.0f : -1.0f) +
                                 az * (k & 4 ? 1.0f : -1.0f));
            if (cv.z >= proj_.near_clip) corners[m++] = proj_.screen(cv);
        }
        // With a corner behind the near plane the hull would miss part of the box and trace a
        // false edge, so such a box gets no outline.
        if (m == 8) {
            // Inside this block h is the hull's point count and r the rim index, hiding the
            // half-size and rotation parameters.
            const int h = convex_hull(corners, m, hull);
            // The line is centred on the hull, so it is drawn at twice the rim's width and the
            // faces painted afterwards cover its inner half: a 3 pixel rim is a 6 pixel line. Rims
            // must therefore come before the faces.
            for (int r = 0; r < n; ++r) {
                out_.begin_polyline(true);
                for (int i = 0; i < h; ++i)
                    out_.add_point(hull[i], rims[r].width * 2, rims[r].color);
                out_.end_shape();
            }
        }
    }
    for (const Face& f : faces) {
        Vec3 fc = c + f.n;
        // With the eye at z = -10 and a box of half-size 1 at the origin, the front gives -1 * 9 =
        // -9 and is drawn, while the back gives 1 * 11 = 11 and is skipped. The box is convex, so
        // the faces that remain do not overlap on screen and need no sorting.
        if (dot(f.n, fc - proj_.eye) >= 0) continue;  // facing away
        Vec3 quad[4] = {fc - f.u - f.w, fc + f.u - f.w, fc + f.u + f.w, fc - f.u + f.w};
        // The top of a Platform takes the secondary colour unshaded; other faces take the main
        // colour at their own light.
        Color col = f.top && platform ? v.secondary_color : shade(v.color, f.light);
        if (f.top && !platform) col = shade(v.color, f.light);
        // A light of 1.15 can lift a bright channel past 1, so the colour channels are capped
        // before fog is mixed in. Alpha is left alone.
        col.r = std::min(col.r, 1.0f);
        col.g = std::min(col.g, 1.0f);
        col.b = std::min(col.b, 1.0f);
        // The centre can lie behind the eye while a face is still in view; its negative depth then
        // counts as zero for the fog.
        polygon_world(quad, 4, fogged(col, std::max(depth, 0.0f)));
    }
    if (platform) {
        // A bright lip along the front top edge reads as the running surface.
        Vec3 a = c - az + ay - ax, b = c - az + ay + ax;
        Vec3 va = proj_.view(a), vb = proj_.view(b);
        // A long platform can run past the camera, so the edge is cut at the near plane before its
        // ends are projected.
        if (clip_segment(va, vb)) {
            Vec2 sa = proj_.screen(va), sb = proj_.screen(vb);
            // 0.06 world units wide but at least 1.5 pixels, so a distant lip stays visible: 50
            // pixels per unit gives 3, and 10 gives 0.6, raised to 1.5.
            float w = std::max(1.5f, 0.06f * proj_.pixels_per_unit(std::max(va.z, 0.5f)));
            Color lip = fogged(multiply(v.secondary_color, {1.15f, 1.15f, 1.15f, 1}), depth);
            out_.begin_polyline();
            out_.add_point(sa, w, lip);
            out_.add_point(sb, w, lip);
            out_.end_shape();
        }
    }
}

// Works on view-space points and moves an end in place onto the near plane; false means the whole
// segment is nearer than that. With the plane at 0.1, ends at z = -0.9 and 1.1 give a factor of
// 1.0 / 2.0 = 0.5. An end is moved only if the other lies beyond the plane, so the divisor is not
// zero.
bool SceneDrawer::clip_segment(Vec3& a, Vec3& b) const {
    float n = proj_.near_clip;
    if (a.z < n && b.z < n) return false;
    if (a.z < n) a = engine::lerp(a, b, (n - a.z) / (b.z - a.z));
    if (b.z < n) b = engine::lerp(b, a, (n - b.z) / (a.z - b.z));
    return true;
}

void SceneDrawer::polygon_world(const Vec3* pts, int n, Color col) {
    // The fixed array limits n to 4.
    Vec3 view[4];
    for (int i = 0; i < n; ++i)
        view[i] = proj_.view(pts[i]);
    Vec3 clipped[8];
    int m = 0;
    float near = proj_.near_clip;
    // Walks the edges, keeping corners beyond the near plane and adding a point where an edge
    // crosses it. A quad with one corner cut off yields 3 + 2 = 5 points. The division happens
    // only for ends on opposite sides, so a.z and b.z differ there.
    for (int i = 0; i < n; ++i) {
        Vec3 a = view[i], b = view[(i + 1) % n];
        bool ina = a.z >= near, inb = b.z >= near;
        if (ina) clipped[m++] = a;
        if (ina != inb) clipped[m++] = engine::lerp(a, b, (near - a.z) / (b.z - a.z));
    }
    if (m < 3) return;
    // Scenery runs far past both sides of the picture: a face wholly outside the target (with
    // room for its soft edge) paints nothing, so it is not listed.
    Vec2 screen[8];
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (int i = 0; i < m; ++i) {
        screen[i] = proj_.screen(clipped[i]);
        lo = {std::min(lo.x, screen[i].x), std::min(lo.y, screen[i].y)};
        hi = {std::max(hi.x, screen[i].x), std::max(hi.y, screen[i].y)};
    }
    constexpr float kEdge = 2;
    if (hi.x < -kEdge || hi.y < -kEdge || lo.x > frame_.target_size.x + kEdge ||
        lo.y > frame_.target_size.y + kEdge)
        return;
    out_.begin_polygon();
    for (int i = 0; i < m; ++i)
        out_.add_point(screen[i], col);
    out_.end_shape();
}

void SceneDrawer::draw_sphere(const engine::Visual& v) {
    Vec3 c = v.object().transform().position() + v.offset;
    Vec2 s;
    float depth;
    if (!proj_.project(c, s, depth)) return;
    Vec3 size = visual_size(v);
    // The larger of width and height sets the radius, and depth along z is ignored, so an unevenly
    // scaled sphere is still drawn round.
    float r = std::max(size.x, size.y) * 0.5f * proj_.pixels_per_unit(depth);
    if (r < 0.3f) return;
    FigureRim rims[2];
    // Rims are full discs laid under the ball, which then covers all but a ring of the rim's
    // width. A later rim wider than an earlier one would paint over it.
    for (int i = 0, n = this->rims(v, rims); i < n; ++i)
        out_.fill_circle(s, r + rims[i].width, rims[i].color);
    out_.fill_circle(s, r, fogged(v.color, depth));
    // A soft light from the upper left gives the ball its roundness.
    Color hi = fogged(lerp(v.color, Color{1, 1, 1, v.color.a}, 0.18f), depth);
    // The highlight reaches about 0.28 * 1.414 + 0.4 = 0.8 of the radius from the centre, so it
    // stays within the ball.
    out_.fill_circle(s + Vec2{-r * 0.28f, -r * 0.28f}, r * 0.4f, hi);
}

void SceneDrawer::draw_burst(const engine::Visual& v) {
    Vec3 c = v.object().transform().position() + v.offset;
    Vec2 s;
    float depth;
    if (!proj_.project(c, s, depth)) return;
    // The x size alone is the diameter, tip to tip.
    float r = visual_size(v).x * 0.5f * proj_.pixels_per_unit(depth);
    if (r < 0.5f) return;
    float spin = v.object().transform().euler_angles().z * engine::kDegToRad;
    Color col = fogged(v.color, depth);
    Color rim = fogged(v.secondary_color, depth);
    constexpr int kSpikes = 8;
    out_.begin_polygon();
    out_.add_point(s, col);
    // Goes round in steps of 22.5 degrees, with tips at even i and notches at 0.42 of the radius
    // between them. The 17th point, i = 16, is a full turn on and repeats the first, closing the
    // star around the centre point added before it.
    for (int i = 0; i <= kSpikes * 2; ++i) {
        float a = spin + kPi * static_cast<float>(i) / kSpikes;
        float rr = (i % 2 == 0) ? r : r * 0.42f;
        out_.add_point(s + Vec2{std::cos(a) * rr, std::sin(a) * rr}, i % 2 == 0 ? rim : col);
    }
    out_.end_shape();
}

void SceneDrawer::draw_trail_world(const engine::TrailLine& trail) {
    const std::size_t n = trail.points.size();
    // A single point makes no line, and would also make the divisor n - 1 below zero.
    if (n < 2) return;
    Mat4 m;
    if (!trail.use_world_space) m = trail.transform().world_matrix();
    out_.begin_polyline();
    for (std::size_t i = 0; i < n; ++i) {
        Vec3 w = trail.use_world_space ? trail.points[i] : m.transform_point(trail.points[i]);
        Vec2 s;
        float depth;
        // A point that cannot be projected is left out and its neighbours are joined directly.
        // Since k comes from the original index, the width and colour of the remaining points do
        // not shift.
        if (!proj_.project(w, s, depth)) continue;
        float k = static_cast<float>(i) / static_cast<float>(n - 1);
        float width = lerp(trail.start_width, trail.end_width, k) * proj_.pixels_per_unit(depth);
        out_.add_point(s, width, fogged(lerp(trail.start_color, trail.end_color, k), depth));
    }
    out_.end_shape();
}

void SceneDrawer::draw_particles_world(const engine::ParticleEffect& fx) {
    Vec2 s;
    float depth;
    // The effect is projected once, at its origin; its sparks then spread flat on the screen,
    // sharing one scale and one fogged colour.
    if (!proj_.project(fx.transform().position(), s, depth)) return;
    float ppu = proj_.pixels_per_unit(depth);
    draw_burst_sparks(fx, s, ppu, fogged(fx.start_color, depth), 1);
}

void SceneDrawer::draw_burst_sparks(const engine::ParticleEffect& fx, Vec2 center, float ppu,
                                    Color col, float alpha) {
    const float age = fx.age();
    // Also keeps the division by lifetime in draw_sparks from meeting zero.
    if (age < 0 || fx.lifetime <= 0) return;
    // A burst held still (the game paused) keeps its sparks.
    struct Inputs {
        Vec2 center;
        float ppu;
        Color col;
        float alpha, age, lifetime, duration, speed, start_size;
        int count, loop;
        std::uint32_t seed;
    };
    // Camera and fog reach the sparks through center, ppu and col, so no view count is needed. Any
    // further property of fx that draw_sparks reads has to be added here, and the seed must follow
    // the same formula as there.
    const Inputs in{center,
                    ppu,
                    col,
                    alpha,
                    age,
                    fx.lifetime,
                    fx.duration,
                    fx.speed,
                    fx.start_size,
                    fx.count,
                    fx.loop ? 1 : 0,
                    fx.handle().index % 97};
    through_memo(in, {}, nullptr, [&] { draw_sparks(fx, center, ppu, col, alpha); });
}

void SceneDrawer::draw_sparks(const engine::ParticleEffect& fx, Vec2 center, float ppu, Color col,
                              float alpha) {
    const float age = fx.age();
    // Limits the work per effect; a count of zero or less skips the loop, and with it the division
    // by count.
    const int count = std::clamp(fx.count, 0, 256);
    // The floor keeps fmod below from dividing by zero when duration is 0.
    float period = std::max(fx.duration, 0.05f);
    // A fixed spread per effect so its sparks do not jump from frame to frame.
    float seed = static_cast<float>(fx.handle().index % 97) * 0.61f;
    for (int i = 0; i < count; ++i) {
        // Sparks leave in three waves a third of a period apart: with a period of 0.6 they start
        // at 0, 0.2 and 0.4.
        float birth = period * static_cast<float>(i % 3) / 3.0f;
        float a = age - birth;
        // A looping spark starts over each period. With lifetime 0.5 and period 0.6, an age of
        // 0.55 is still past its life and stays hidden, and at 0.6 it begins again from the
        // centre.
        if (fx.loop && a > fx.lifetime) a = std::fmod(a, period);
        if (a < 0 || a >= fx.lifetime) continue;
        float k = a / fx.lifetime;
        // Even spacing round the circle, with each wave turned by a further 0.37 of a step: of 12
        // sparks, number 1 sits at 1.37 * 30 = 41.1 degrees plus the seed.
        float angle = seed + 2 * kPi * (static_cast<float>(i) + 0.37f * static_cast<float>(i % 3)) /
                                 static_cast<float>(count);
        Vec2 dir{std::cos(angle), std::sin(angle)};
        float r = fx.speed * a * ppu;
        float size = std::max(fx.start_size * (1 - k) * ppu, 0.0f);
        if (size < 0.3f) continue;
        // Opacity falls more slowly than size: halfway through its life a spark has half its size
        // but 0.75 of its opacity.
        Color c = col.with_alpha(col.a * (1 - k * k) * alpha);
        // The streak is limited by the distance travelled, so it does not reach back to the
        // centre: at r = 10 and size 4 it is 4.5 pixels long, at r = 100 it is 12.
        float tail = std::min(r * 0.45f, size * 3);
        out_.begin_polyline();
        out_.add_point(center + dir * (r - tail), size * 0.5f, c);
        out_.add_point(center + dir * r, size, c);
        out_.end_shape();
        // A spark that has barely moved has almost no streak to show, so a dot marks it instead.
        if (tail < 0.5f) out_.fill_circle(center + dir * r, size * 0.5f, c);
    }
}

}  // namespace render::detail
