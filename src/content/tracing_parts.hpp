#pragma once
// The parts every tracing panel is built from: the trail templates, a controller with its
// declared look, an object following another's look, a prompt grid, and a draw area's dots
// wired to a tracer.

#include "content/look.hpp"
#include "content/panels.hpp"
#include "engine/templates.hpp"
#include "engine/ui_look.hpp"

namespace tracing {
class DotTracer;
}

namespace content {

// World units per canvas pixel where the canvas fills the view kCanvasDistance in front of a
// camera of this field of view; by default the scene's camera on a 9:16 screen, which sizes
// the lines and sparks drawn in canvas pixels alike on every screen.
float units_per_pixel(float fov_degrees = look::kCameraFov,
                      float canvas_height = engine::Canvas::kReferenceHeight);
engine::Template trail_template(const char* name, float width, engine::Color colour,
                                const char* material);
// A controller from the content files, and the look its states declare on this object.
engine::UiLook& add_look(engine::SceneObject& o, const char* controller);
// A figure (a damage amount, a heal, a reward) that pops, rises and fades over its second.
engine::Template figure_template(const char* name, float size, engine::Color colour,
                                 const char* shown = "-0", const char* look_name = "figure");
// An object that shows a named part of another object's controller (a flash over a panel).
void follow(engine::SceneObject& o, engine::SceneObject& leader, const char* part);
// Prompt grid n (1 to 3) of a prompt panel; grid 1 draws the code to trace now.
engine::SceneObject& prompt_grid(engine::SceneObject& panel, int n);
// A draw area's nine touchable dots bound to the tracer through the primary pointer, each with
// its hint ring, pop and burst; the trails through the world's camera.
void wire_tracer(tracing::DotTracer& tracer, engine::SceneObject& area, World& world);

}  // namespace content
