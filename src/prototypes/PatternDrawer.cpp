/*
 * While the pointer is held, each update raycasts the canvas, and hits tagged "Dot" that the
 * stroke lacks are added to Clicked_Dots. An accepted dot extends the main trail through points
 * and restarts a second, two-point line from that dot to the pointer. The dot list and the points
 * are separate: a dot enters the list first and may be taken off again, and it adds a point only
 * once accepted. A release or cancel resets the colours and the list and destroys both lines.
 */
#include "prototypes/PatternDrawer.hpp"

#include <algorithm>

#include "core/pattern_code.hpp"
#include "engine/animation.hpp"
#include "engine/json_reader.hpp"
#include "engine/log.hpp"
#include "prototypes/pad_colors.hpp"

using engine::Ref;
using engine::SceneObject;
using engine::Vec3;

PatternDrawer::PatternDrawer() {
    register_operation("Resetlist", [this] { Resetlist(); });
}

void PatternDrawer::start() {
    // Without a canvas the error is logged once here, and pick_dots then finds no hits, so no
    // stroke can begin.
    engine::Canvas* canvas = ui_canvas ? ui_canvas->get_component<engine::Canvas>() : nullptr;
    if (!canvas)
        engine::log_error("PatternDrawer on " + engine::quote_text(object().name()) +
                          ": ui_canvas carries no canvas");
    ui_raycaster = canvas;
    click_data = engine::PointerEvent{};
    click_results.clear();
}

void PatternDrawer::update() {
    const engine::Input& in = scene().input;
    // A hold taken away without a release (paused under the finger) ends the stroke as well.
    if (in.pointer_up() || in.pointer_cancelled()) {
        Resetlist();
        DestroyCurrentTrail();
        DestroyCursorTrail();
    }
    if (in.pointer_held()) pick_dots();
}

void PatternDrawer::on_disable() {
    DestroyCurrentTrail();
}

void PatternDrawer::pick_dots() {
    if (engine::Canvas* canvas = ui_raycaster.get()) {
        click_data.screen_position = scene().input.pointer_position();
        click_results.clear();
        click_results = canvas->raycast(click_data.screen_position);
    } else {
        click_results.clear();
    }
    // The hits are copied out first: each one may be refused or take a middle dot, and the
    // raw graphics must not outlive this frame.
    std::vector<Ref<SceneObject>> hits;
    for (engine::UiGraphic* g : click_results)
        hits.emplace_back(g->object());
    click_results.clear();
    for (const Ref<SceneObject>& hit : hits) {
        SceneObject* dot = hit.get();
        if (!dot || !dot->compare_tag("Dot")) continue;
        // A held pointer hits the same dot frame after frame; this check makes it count once per
        // stroke.
        if (core::on_list(Clicked_Dots, hit)) continue;
        engine::log(dot->name());
        // The dot goes on the list before it is judged, because Check_long_travels relies on it
        // being the last entry, both to take it off and to insert a middle dot ahead of it.
        Clicked_Dots.push_back(hit);
        // The first dot has nothing to travel from, so the name left in last_selected_dot by the
        // previous stroke is not consulted.
        if (Clicked_Dots.size() == 1) {
            CreateCurrentTrail();
            AddPoint(*dot);
            Animate_Dot(*dot, pad_colors::kFirst);
            last_selected_dot = dot->name();
        } else if (Check_long_travels(*dot)) {
            AddPoint(*dot);
            Animate_Dot(*dot, pad_colors::kLater);
            // Only an accepted dot moves the start of the next travel; after a refusal the stroke
            // still continues from the earlier dot.
            last_selected_dot = dot->name();
        }
    }
    UpdateCursorTrailPoints();
}

bool PatternDrawer::Check_long_travels(SceneObject& dot) {
    const std::optional<int> k = core::long_travel_between(last_selected_dot, dot.name());
    // With no middle dot between the two names, or an empty slot in Dots, the move is accepted as
    // it is.
    if (!k || !Dots[*k]) return true;
    SceneObject& between = *Dots[*k];
    if (core::on_list(Clicked_Dots, Ref<SceneObject>(between))) {
        // The stroke cannot cross a dot it has taken already.
        Clicked_Dots.pop_back();
        return false;
    }
    // The middle dot goes in just before the new one. With A taken and C just added, {A, C}
    // becomes {A, B, C}. Its point is added here, before the caller adds the one for C, so the
    // trail runs in the same order.
    Clicked_Dots.insert(Clicked_Dots.end() - 1, Ref<SceneObject>(between));
    AddPoint(between);
    Animate_Dot(between, pad_colors::kLater);
    return true;
}

void PatternDrawer::Animate_Dot(SceneObject& g, engine::Color color) {
    if (auto* img = g.get_component<engine::UiImage>()) img->color = color;
    if (auto* anim = g.get_component<engine::AnimationController>()) anim->set_trigger("go");
}

void PatternDrawer::Resetlist() {
    engine::log("Reset List");
    for (const Ref<SceneObject>& d : Clicked_Dots)
        if (d)
            if (auto* img = d->get_component<engine::UiImage>()) img->color = pad_colors::kIdle;
    Clicked_Dots = {};
}

Vec3 PatternDrawer::pointer_point(float z) const {
    if (!trail_Cam) return {0, 0, z};
    const engine::Vec2 p = scene().input.pointer_position();
    // Screen pixels are y-down; the camera's screen conversion is the viewport point
    // (x / width, 1 - y / height) at that depth.
    Vec3 w = trail_Cam->screen_to_world({p.x, p.y, distanceFromCamera});
    // The depth is replaced by the caller's z, so the pointer end lies at the same z as the dot it
    // is joined to.
    w.z = z;
    return w;
}

void PatternDrawer::AddPoint(SceneObject& dot) {
    const Vec3 at = dot.transform().position();
    points.push_back(at);
    UpdateTrailPoints();
    // The old cursor line is dropped together with its points, so the new one starts from this dot
    // with exactly two: the dot and the pointer.
    DestroyCursorTrail();
    CreateCursorTrail();
    cursor_points.push_back(at);
    cursor_points.push_back(pointer_point(at.z));
}

void PatternDrawer::UpdateTrailPoints() {
    // A line needs two points, so after the first dot only the cursor line has anything to show.
    if (currentTrail && points.size() > 1) currentTrail->set_positions(points);
}

void PatternDrawer::UpdateCursorTrailPoints() {
    if (!cursorTrail || cursor_points.size() <= 1) return;
    // The stored points are sent before the last one is refreshed, so the line ends at the pointer
    // position stored earlier, and the new one is drawn at the next call. The front point stays on
    // the dot.
    cursorTrail->set_positions(cursor_points);
    cursor_points.back() = pointer_point(cursor_points.front().z);
}

engine::TrailLine* PatternDrawer::create_line(const engine::Template& t) {
    SceneObject* copy = engine::instantiate(scene(), t, &transform(), true);
    // A failed copy, or one without a trail line, gives null. The handle is then empty, and the
    // update and destroy methods skip it while the points are still gathered.
    return copy ? copy->get_component<engine::TrailLine>() : nullptr;
}

void PatternDrawer::CreateCurrentTrail() {
    currentTrail = create_line(trailPrefab);
}

void PatternDrawer::CreateCursorTrail() {
    cursorTrail = create_line(trailPrefab2);
}

void PatternDrawer::DestroyCurrentTrail() {
    // The object is reached through the handle, so it must be destroyed before the handle is
    // reset. Repeated calls are fine, as an empty handle is skipped.
    if (currentTrail) scene().destroy(currentTrail->object());
    currentTrail.reset();
    points.clear();
}

void PatternDrawer::DestroyCursorTrail() {
    if (cursorTrail) scene().destroy(cursorTrail->object());
    cursorTrail.reset();
    cursor_points.clear();
}
