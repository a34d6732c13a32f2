/*
 * A press starts a sequence that copies the "Line" template and adds one point per frame; a
 * release, a cancel or FinishLine stops the sequence but leaves the copy in place. The drawing
 * flag tells whether a sequence is running, and it guards the calls that stop all of this
 * component's sequences.
 */
#include "prototypes/TouchDraw.hpp"

#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/json_reader.hpp"
#include "engine/log.hpp"
#include "engine/templates.hpp"

TouchDraw::TouchDraw() {
    register_operation("FinishLine", [this] { FinishLine(); });
}

void TouchDraw::update() {
    const engine::Input& in = scene().input;
    if (in.pointer_down()) {
        // A press that finds a stroke still open ends it first, so two sequences never add points
        // at once.
        if (drawing) stop_all_sequences();
        // Set before the sequence starts, because draw_line clears it again when the template
        // cannot be used.
        drawing = true;
        start_sequence(draw_line());
    }
    if (in.pointer_up() || in.pointer_cancelled()) FinishLine();
}

void TouchDraw::FinishLine() {
    if (drawing) stop_all_sequences();
    drawing = false;
}

engine::Sequence TouchDraw::draw_line() {
    const auto* templates = scene().service<engine::TemplateRegistry>();
    const engine::Template line_template = templates ? templates->get("Line") : engine::Template{};
    // Kept under this object, at its origin (the world origin for a pad that sits there): the
    // lines belong to this pad and go with it, and a pad laid over the view keeps them under
    // the finger.
    engine::SceneObject* copy =
        line_template ? engine::instantiate(scene(), line_template, &transform(), false) : nullptr;
    engine::Ref<engine::TrailLine> line(copy ? copy->get_component<engine::TrailLine>() : nullptr);
    if (!line) {
        if (!reported_)
            engine::log_error("TouchDraw on " + engine::quote_text(object().name()) +
                              ": no stored template \"Line\" carrying a trail line");
        reported_ = true;
        // A copy that carries no trail line would otherwise stay in the scene with nothing to
        // draw.
        if (copy) scene().destroy(*copy);
        drawing = false;
        co_return;
    }
    copy->transform().set_local_position({0, 0, 0});
    copy->transform().set_local_rotation(engine::Quat::identity());
    // Drops any points the template came with, so the stroke begins at the pointer.
    line->set_position_count(0);
    // Ends by itself if the line is destroyed during the stroke.
    while (line) {
        if (const engine::Camera* cam = engine::Camera::main(scene())) {
            const engine::Vec2 p = scene().input.pointer_position();
            const engine::Vec3 v = cam->screen_to_viewport({p.x, p.y, 0});
            // The count grows first, then the new last slot is filled: the first pass goes from 0
            // to 1 and writes index 0. A pointer at the centre of the view gives (0.5, 0.5, 0). A
            // frame without a main camera adds no point.
            line->set_position_count(line->position_count() + 1);
            line->set_position(line->position_count() - 1, {v.x, v.y, 0});
        }
        co_await engine::next_frame();
    }
}
