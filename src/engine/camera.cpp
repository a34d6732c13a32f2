/*
 * Projects points between world, view, viewport and pixel space, tracks live cameras, runs their
 * render hooks and works out fog. A world point is turned into view space, divided by the
 * frustum's half extents at its depth to give viewport coordinates, then scaled to pixels with y
 * flipped; screen_to_world takes the same steps backwards. Cameras enter one registry shared by
 * all scenes, whose creation order decides main() and breaks ties in all().
 */
#include "engine/camera.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Keeps points on the camera plane from dividing by zero; they land far off screen instead.
float safe_depth(float z) {
    constexpr float kTiny = 1e-6f;
    // The sign survives the clamp: -1e-9 becomes -1e-6, while exactly 0 becomes +1e-6.
    if (std::fabs(z) >= kTiny) return z;
    return z < 0 ? -kTiny : kTiny;
}

}  // namespace

std::vector<Camera*>& Camera::registry() {
    // Never freed: components may outlive static destruction in a global scene.
    static auto* cameras = new std::vector<Camera*>;
    return *cameras;
}

Camera::Camera() {
    registry().push_back(this);
}

Camera::~Camera() {
    auto& r = registry();
    // Erasing shifts the later cameras down without reordering them, so the registry stays in
    // creation order.
    r.erase(std::find(r.begin(), r.end(), this));
}

Camera* Camera::main(const Scene& scene) {
    for (Camera* c : registry())
        if (c->is_active_and_enabled() && &c->scene() == &scene &&
            c->object().compare_tag("MainCamera"))
            return c;
    return nullptr;
}

std::vector<Camera*> Camera::all(const Scene& scene) {
    std::vector<Camera*> out;
    for (Camera* c : registry())
        if (c->is_active_and_enabled() && &c->scene() == &scene) out.push_back(c);
    // Stability matters for equal depths: A, B, C with depths 1, 0, 0 come out as B, C, A.
    std::stable_sort(out.begin(), out.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

float Camera::pixel_width() const {
    if (pixel_override_) return pixel_override_->x;
    return scene().input.screen_size().x;
}

float Camera::pixel_height() const {
    if (pixel_override_) return pixel_override_->y;
    return scene().input.screen_size().y;
}

float Camera::aspect() const {
    if (aspect_override_) return *aspect_override_;
    float h = pixel_height();
    return h > 0 ? pixel_width() / h : 1.0f;
}

Mat4 Camera::camera_to_world_matrix() const {
    return Mat4::trs(transform().position(), transform().rotation(), {1, 1, 1});
}

Mat4 Camera::view_matrix() const {
    return camera_to_world_matrix().inverse_affine();
}

Vec3 Camera::world_to_view(Vec3 world) const {
    // The conjugate undoes the rotation only while the quaternion has unit length.
    return transform().rotation().conjugate() * (world - transform().position());
}

Vec3 Camera::view_to_world(Vec3 view) const {
    return transform().position() + transform().rotation() * view;
}

float Camera::tan_half_fov() const {
    // The bits are compared, so a NaN field of view matches itself and is not recomputed on each
    // call. tan_known_ covers the first call, when the stored angle of 0 was never worked out. 60
    // degrees gives tan(30), about 0.577.
    if (!tan_known_ || std::memcmp(&tan_of_fov_, &field_of_view, sizeof(float)) != 0) {
        tan_half_ = std::tan(field_of_view * 0.5f * kDegToRad);
        tan_of_fov_ = field_of_view;
        tan_known_ = true;
    }
    return tan_half_;
}

float Camera::frustum_height(float view_depth) const {
    return 2.0f * view_depth * tan_half_fov();
}

Vec3 Camera::world_to_viewport(Vec3 world) const {
    Vec3 v = world_to_view(world);
    // With a 60 degree view, a point 2.887 up at depth 10 has half_h 5.77 and lands at y 0.75. A
    // negative depth makes both extents negative and mirrors x and y, so callers must check the
    // returned z, which is the unclamped depth.
    float half_h = frustum_height(safe_depth(v.z)) * 0.5f;
    float half_w = half_h * aspect();
    return {0.5f + 0.5f * v.x / half_w, 0.5f + 0.5f * v.y / half_h, v.z};
}

Vec3 Camera::viewport_to_world(Vec3 viewport) const {
    float half_h = frustum_height(viewport.z) * 0.5f;
    float half_w = half_h * aspect();
    Vec3 view{(viewport.x - 0.5f) * 2.0f * half_w, (viewport.y - 0.5f) * 2.0f * half_h, viewport.z};
    return view_to_world(view);
}

Vec3 Camera::viewport_to_screen(Vec3 viewport) const {
    return {viewport.x * pixel_width(), (1.0f - viewport.y) * pixel_height(), viewport.z};
}

Vec3 Camera::screen_to_viewport(Vec3 screen) const {
    float w = pixel_width(), h = pixel_height();
    // A picture without width or height yields 0 on that axis instead of a division by zero.
    return {w > 0 ? screen.x / w : 0, h > 0 ? 1.0f - screen.y / h : 0, screen.z};
}

Vec3 Camera::world_to_screen(Vec3 world) const {
    return viewport_to_screen(world_to_viewport(world));
}

Vec3 Camera::screen_to_world(Vec3 screen) const {
    return viewport_to_world(screen_to_viewport(screen));
}

Ray Camera::viewport_point_to_ray(Vec2 viewport) const {
    Vec3 origin = transform().position();
    // Any depth gives the same direction; 1 keeps the numbers small.
    Vec3 through = viewport_to_world({viewport.x, viewport.y, 1.0f});
    return {origin, (through - origin).normalized()};
}

Ray Camera::screen_point_to_ray(Vec2 screen) const {
    Vec3 vp = screen_to_viewport({screen.x, screen.y, 0});
    return viewport_point_to_ray({vp.x, vp.y});
}

std::optional<ScreenPoint> Camera::project(Vec3 world) const {
    Vec3 v = world_to_view(world);
    // Tested before projecting, so mirrored points from behind the camera are dropped while
    // near_clip is 0 or more. far_clip plays no part here.
    if (v.z < near_clip) return std::nullopt;
    Vec3 s = world_to_screen(world);
    return ScreenPoint{{s.x, s.y}, v.z};
}

float Camera::world_units_per_pixel(float view_depth) const {
    float h = pixel_height();
    return h > 0 ? frustum_height(view_depth) / h : 0;
}

float Camera::pixels_per_world_unit(float view_depth) const {
    float u = world_units_per_pixel(view_depth);
    // Zero or negative depth, or a picture without height, gives 0 rather than an infinite or
    // negative scale.
    return u > 0 ? 1.0f / u : 0;
}

// Copy first: a hook may add or remove components. The list is kept, so a steady frame of
// the renderer allocates nothing here.
void Camera::call_pre_render() {
    hooks_.clear();
    for (const auto& c : object().components())
        hooks_.emplace_back(c.get());
    // Activity is checked just before each call, so a hook can switch off a component that comes
    // later in the list.
    for (std::size_t i = 0; i < hooks_.size(); ++i)  // by index: a hook may render again
        if (Component* c = hooks_[i].get(); c && c->is_active_and_enabled()) c->on_pre_render();
}

void Camera::call_post_render() {
    hooks_.clear();
    for (const auto& c : object().components())
        hooks_.emplace_back(c.get());
    for (std::size_t i = 0; i < hooks_.size(); ++i)  // by index: a hook may render again
        if (Component* c = hooks_[i].get(); c && c->is_active_and_enabled()) c->on_post_render();
}

// ---- fog

float FogSettings::amount(float distance) const {
    if (!enabled) return 0;
    distance = std::max(distance, 0.0f);
    switch (mode) {
        case FogMode::Linear: {
            // An empty or reversed range cannot be divided by, so fog becomes a hard step at end.
            // Otherwise start 10 and end 30 give 0.25 at distance 15.
            if (end <= start) return distance >= end ? 1.0f : 0.0f;
            return clamp01((distance - start) / (end - start));
        }
        case FogMode::Exponential:
            return clamp01(1.0f - std::exp(-density * distance));
        case FogMode::ExponentialSquared: {
            // Squaring thins nearby fog: density 0.01 at distance 50 gives 0.22, against 0.39 in
            // the plain exponential mode.
            float d = density * distance;
            return clamp01(1.0f - std::exp(-d * d));
        }
    }
    return 0;
}

Color FogSettings::apply(Color surface, float distance) const {
    float f = amount(distance);
    Color c = lerp(surface, color, f);
    c.a = surface.a;
    return c;
}

}  // namespace engine
