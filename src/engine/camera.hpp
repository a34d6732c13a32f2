#pragma once
// Perspective cameras, the conversions between world, viewport and screen space, and global fog.
//
// Spaces:
//   world     x right, y up, z forward (into the screen); left-handed like common game engines.
//   view      the camera's own frame: x right, y up, z along the viewing direction (depth).
//   viewport  x, y from 0 to 1 across the camera's picture, origin BOTTOM-left, y up;
//             z is the depth along the view axis in world units.
//   screen    pixels, origin TOP-left, y down, the same space as Input pointer and touch
//             positions; z is again the depth in world units.
// So screen_to_viewport flips y: a pointer at pixel (x, y) is at viewport (x / w, 1 - y / h).

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/math.hpp"
#include "engine/scene.hpp"

namespace engine {

// A half line: every point origin + direction * t for t >= 0. The direction is unit length
// when it comes from a camera.
struct Ray {
    Vec3 origin;
    Vec3 direction{0, 0, 1};
    Vec3 point_at(float distance) const { return origin + direction * distance; }
};

// A world point projected onto the screen.
struct ScreenPoint {
    Vec2 position;  // screen pixels, origin top-left, y down
    float depth;    // distance along the view axis, world units
};

enum class CameraClear { SolidColor, DepthOnly, Nothing };

class Camera : public Component {
public:
    // --- settings (public like editor fields)
    float field_of_view = 60;  // vertical, degrees
    float near_clip = 0.3f;
    float far_clip = 1000;
    Color background_color{0.19f, 0.30f, 0.47f, 1};
    CameraClear clear = CameraClear::SolidColor;
    float depth = 0;                           // cameras render in rising depth order
    std::uint32_t culling_mask = 0xffffffffu;  // layers this camera draws

    // The enabled camera on an active object tagged "MainCamera" that was created first,
    // or null.
    static Camera* main(const Scene& scene);
    // Every enabled camera on an active object of the scene, in render order (depth, then
    // creation order).
    static std::vector<Camera*> all(const Scene& scene);

    // --- picture size
    // Width over height. Follows the pixel size unless set.
    float aspect() const;
    void set_aspect(float aspect) { aspect_override_ = aspect; }
    void reset_aspect() { aspect_override_.reset(); }
    // The picture in pixels: the scene's screen size unless overridden (offscreen renders).
    float pixel_width() const;
    float pixel_height() const;
    void set_pixel_size(Vec2 size) { pixel_override_ = size; }
    void reset_pixel_size() { pixel_override_.reset(); }

    // --- matrices and view space
    // World to view: the inverse of the camera's position and rotation (scale is ignored).
    Mat4 view_matrix() const;
    // View to world.
    Mat4 camera_to_world_matrix() const;
    Vec3 world_to_view(Vec3 world) const;
    Vec3 view_to_world(Vec3 view) const;

    // --- conversions; z of the input or output is the depth along the view axis
    Vec3 world_to_viewport(Vec3 world) const;
    Vec3 viewport_to_world(Vec3 viewport) const;
    Vec3 world_to_screen(Vec3 world) const;
    Vec3 screen_to_world(Vec3 screen) const;
    Vec3 viewport_to_screen(Vec3 viewport) const;
    Vec3 screen_to_viewport(Vec3 screen) const;
    // From the camera's position through a screen pixel (top-left origin), unit direction.
    Ray screen_point_to_ray(Vec2 screen) const;
    Ray viewport_point_to_ray(Vec2 viewport) const;

    // --- helpers for drawing
    // The screen point and depth of a world point, or nothing when it lies nearer than the
    // near clip plane (behind the camera included).
    std::optional<ScreenPoint> project(Vec3 world) const;
    // World units covered by one screen pixel at a depth: scales world sizes to pixels.
    float world_units_per_pixel(float view_depth) const;
    float pixels_per_world_unit(float view_depth) const;
    // Height and width in world units of the visible picture at a depth.
    float frustum_height(float view_depth) const;
    float frustum_width(float view_depth) const { return frustum_height(view_depth) * aspect(); }

    // Renderers call these around drawing this camera's picture: they run on_pre_render /
    // on_post_render of the live components on the camera's own object, so a component can
    // change global state (fog) for this camera alone.
    void call_pre_render();
    void call_post_render();

    Camera();
    ~Camera() override;

    // tan(field_of_view / 2), worked out again only when the field of view changes.
    float tan_half_fov() const;

private:
    mutable float tan_of_fov_ = 0;  // the field of view tan_half_ was worked out for
    mutable float tan_half_ = 0;
    mutable bool tan_known_ = false;
    std::optional<float> aspect_override_;
    std::optional<Vec2> pixel_override_;
    std::vector<Ref<Component>> hooks_;  // the render hooks' working list
    static std::vector<Camera*>& registry();
};

// A sky behind the world: while enabled on the main camera's object, the picture is cleared to
// a vertical gradient, `top` at its upper edge to `bottom` at its lower, instead of the camera's
// background colour.
class SkyGradient : public Component {
public:
    Color top{0.38f, 0.66f, 0.94f, 1};
    Color bottom{0.78f, 0.9f, 0.98f, 1};
};

// ---- global fog

enum class FogMode { Linear, Exponential, ExponentialSquared };

// Scene-wide fog. The front end owns one per scene and registers it with
// scene.set_service<FogSettings>(&fog); game code finds it with fog_settings(scene) and
// switches it or recolours it; renderers read it while they draw each camera (after that
// camera's call_pre_render, so a camera can override it for itself).
struct FogSettings {
    bool enabled = false;
    Color color{0.5f, 0.5f, 0.5f, 1};
    FogMode mode = FogMode::Linear;
    float start = 0;        // linear: distance where fog begins
    float end = 300;        // linear: distance where fog is complete
    float density = 0.01f;  // exponential modes

    // How much of a surface at this distance is covered by fog: 0 none .. 1 all; 0 when off.
    float amount(float distance) const;
    // The surface colour seen through the fog (alpha kept).
    Color apply(Color surface, float distance) const;
};

// The scene's fog, or null when the front end registered none.
inline FogSettings* fog_settings(const Scene& scene) {
    return scene.service<FogSettings>();
}

}  // namespace engine
