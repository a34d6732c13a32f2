#pragma once
// The parts every tracing panel is built from: the trail templates, a controller with its
// declared look, an object following another's look, a prompt grid, and a draw area's dots
// wired to a tracer.

#include "content/panels.hpp"
#include "engine/templates.hpp"
#include "engine/ui_look.hpp"

namespace tracing {
class DotTracer;
}

namespace content {

// World units per canvas pixel: the canvas fills the view 1 unit in front of the camera.
float units_per_pixel();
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
