#include "presentation/CursorQVD.hpp"

#include <cstring>

#include "engine/log.hpp"
#include "engine/ui.hpp"

void CursorQVD::start() {
    anim = get_component<engine::AnimationController>();
    if (!anim)
        engine::log_error("CursorQVD on \"" + object().name() + "\": no animation controller");
    if (!parent)
        engine::log_error("CursorQVD on \"" + object().name() + "\": no parent controller");
}

void CursorQVD::update() {
    const engine::Input& in = scene().input;
    // The pointer is in screen pixels: the marker's canvas places it in the world (a
    // screen of another size than the canvas scales it).
    const engine::Vec2 p = in.pointer_position();
    // The canvas above changes only with the scene's structure: looked for once per change.
    const std::uint64_t structure = scene().structure_version();
    if (canvas_structure_ != structure) {
        canvas_ = object().get_component_in_parent<engine::Canvas>();
        canvas_structure_ = structure;
    }
    // The marker's place follows from the pointer, the canvas's fit and where the canvas and
    // the marker's parents sit: with none of them changed since it was written, it stands.
    const engine::Canvas* canvas = canvas_;
    Placed now{p, {}, {}, reinterpret_cast<std::uintptr_t>(canvas), 0, 0};
    if (canvas) {
        now.viewport = canvas->screen_viewport();
        now.canvas_size = canvas->size();
        now.canvas_chain = canvas->transform().chain_stamp();
    }
    now.own_chain = transform().chain_stamp();
    if (!placed_known_ || std::memcmp(&now, &placed_, sizeof now) != 0) {
        if (canvas) {
            const engine::Vec2 local = canvas->screen_to_canvas_local(p);
            transform().set_position(
                canvas->transform().world_matrix().transform_point({local.x, local.y, 0}));
        } else {
            transform().set_position({p.x, p.y, 0});
        }
        now.own_chain = transform().chain_stamp();
        placed_ = now;
        placed_known_ = true;
    }

    if (engine::AnimationController* a = anim.get()) {
        if (in.pointer_held()) a->set_bool("Click", true);
        // A hold taken away without a release (paused under the finger) lets go as well, or
        // the marker would stay pressed.
        else if (in.pointer_up() || in.pointer_cancelled())
            a->set_bool("Click", false);
    }

    if (engine::AnimationController* p_anim = in.any_key_down() ? parent.get() : nullptr) {
        if (in.key_down("Z")) {
            p_anim->reset_trigger("show");
            p_anim->set_trigger("hide");
        }
        if (in.key_down("X")) {
            p_anim->reset_trigger("hide");
            p_anim->set_trigger("show");
        }
    }
}
