#include "content/tracing_parts.hpp"

#include <cmath>
#include <string>

#include "content/controllers.hpp"
#include "content/look.hpp"
#include "content/ui_build.hpp"
#include "core/pattern_code.hpp"
#include "engine/animation.hpp"
#include "engine/effects.hpp"
#include "tracing/DotTracer.hpp"
#include "tracing/DrawPattern.hpp"

namespace content {

using engine::AnimationController;
using engine::Color;
using engine::SceneObject;
using engine::UiImage;

float units_per_pixel(float fov_degrees, float canvas_height) {
    return 2.0f * look::kCanvasDistance * std::tan(fov_degrees * 0.5f * engine::kDegToRad) /
           canvas_height;
}

engine::Template trail_template(const char* name, float width, Color colour, const char* material) {
    return engine::Template(name, [=](SceneObject& root) {
        auto& t = root.add_component<engine::TrailLine>();
        t.start_width = t.end_width = width;
        t.start_color = t.end_color = colour;
        t.material = material;
    });
}

engine::UiLook& add_look(SceneObject& o, const char* controller) {
    add_controller(o, controller);
    return o.add_component<engine::UiLook>();
}

engine::Template figure_template(const char* name, float size, Color colour, const char* shown,
                                 const char* look_name) {
    return engine::Template(name, [=](SceneObject& root) {
        auto& rect = root.add_component<engine::UiRect>();
        rect.set_size(320, size * 1.4f);
        auto& text = root.add_component<engine::UiText>();
        text.text = shown;
        text.font_size = size;
        text.color = colour;
        text.bold = true;
        root.add_component<engine::UiGroup>();
        add_look(root, look_name);
    });
}

void follow(SceneObject& o, SceneObject& leader, const char* part) {
    o.add_component<engine::UiGroup>().set_alpha(0);
    auto& look = o.add_component<engine::UiLook>();
    look.source = leader.get_component<AnimationController>();
    look.part = part;
    look.rest_alpha = 0;
}

// A prompt grid: its dots, done overlay, arrow, start mark and line holder, and the drawing
// that shows a code on it. Grid 1 draws the code to trace now.
SceneObject& prompt_grid(SceneObject& panel, int n) {
    const engine::Vec2 center{100.0f + 200.0f * static_cast<float>(n - 1), 95.6f};
    SceneObject& grid = dot_grid(panel, "Grid_" + std::to_string(n), center, 52, 34, 20, false);
    auto& drawing = grid.add_component<DrawPattern>();
    for (int i = 0; i < 9; ++i)
        drawing.dots[i] = grid.find(core::dot_name(i));
    // A backdrop as the grid's first child: the prompt folds it away when it resets or hides.
    SceneObject& backdrop = ui_object(grid, "bg", {70, 70}, {150, 150});
    backdrop.transform().set_as_first_sibling();
    add_look(backdrop, "prompt_grid_backdrop");
    drawing.bg = &backdrop;
    UiImage& done = ui_image(grid, "DonePanel", {70, 70}, {150, 150},
                             Color{0.2f, 0.8f, 0.3f, 0.35f}, "rounded");
    done.object().set_active(false);
    drawing.DonePanel = &done.object();
    UiImage& arrow = ui_image(grid, "Arrow", {70, 70}, {44, 44}, look::kDotLater, "arrow");
    arrow.object().set_active(false);
    drawing.Arrow = &arrow.object();
    UiImage& start = ui_image(grid, "StartMark", {70, 70}, {50, 50}, look::kDotFirst, "ring");
    start.object().set_active(false);
    drawing.StartMark = &start.object();
    drawing.parent = &ui_object(grid, "Lines", {70, 70}, {140, 140});
    drawing.canvasGroup = &grid.add_component<engine::UiGroup>();
    add_look(grid, "prompt_grid").group = &grid.add_component<engine::UiGroup>();
    drawing.first = n == 1;
    // The line lives in the grid's own space (canvas pixels), so it stays on the dots however
    // the camera carrying the canvas moves.
    drawing.trailPrefab = engine::Template("PatternLine", [](SceneObject& root) {
        auto& t = root.add_component<engine::TrailLine>();
        t.use_world_space = false;
        t.start_width = t.end_width = 8;
        t.start_color = t.end_color = look::kDotLater;
        t.material = "moving";
    });
    grid.set_active(false);
    return grid;
}

void wire_tracer(tracing::DotTracer& tracer, SceneObject& area, World& world) {
    const float u = units_per_pixel();
    tracing::DotTracer& drawer = tracer;
    engine::Ref<tracing::DotTracer> drawer_ref(drawer);
    // Widths in the draw area's own units (canvas pixels): the tracer keeps its lines there.
    drawer.trailPrefab = trail_template("CurrentTrail", 0.012f / u, look::kDotLater, "trail");
    drawer.trailPrefab2 = trail_template("CursorTrail", 0.009f / u, Color{1, 0, 0, 0.6f}, "trail");
    drawer.trail_Cam = world.camera;
    drawer.distanceFromCamera = look::kCanvasDistance;
    drawer.Player = world.hero;
    for (int i = 0; i < 9; ++i) {
        SceneObject& dot = *area.find(core::dot_name(i));
        drawer.Dots[i] = &dot;
        drawer.Dots_Child[i] = dot.find("Child")->get_component<engine::UiRect>();
        add_look(dot, "dot");
        auto& burst = dot.add_component<engine::ParticleEffect>();
        burst.start_size = 24 * u;
        burst.speed = 600 * u;
        drawer.Touch_VFX[i] = &burst;
        auto* img = dot.get_component<UiImage>();
        // Bound to the primary pointer only: a resting thumb or a second finger sliding over
        // the panel must not touch the trace.
        img->on_pointer_down = [drawer_ref, i](const engine::PointerEvent& ev) {
            if (ev.pointer_id == 0 && drawer_ref) drawer_ref->Clicked_Dot_first(i);
        };
        img->on_pointer_enter = [drawer_ref, i](const engine::PointerEvent& ev) {
            if (ev.pointer_id == 0 && drawer_ref) drawer_ref->Clicked_Dot(i);
        };
    }
    // The panel itself only carries the states, so its dots keep still under the finger; the
    // backdrop shows the motion.
    drawer.drawArea = &add_controller(area, "draw_area");
}

}  // namespace content
