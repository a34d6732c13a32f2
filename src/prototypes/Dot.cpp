/*
 * Pointer events only choose a target colour; update moves the image toward it by a limited step
 * each frame, so an event in mid-fade turns the fade from the colour then showing instead of
 * jumping. on_create must find the image first, as without one no callbacks are set and update
 * does nothing.
 */
#include "prototypes/Dot.hpp"

#include <cmath>

#include "engine/log.hpp"
#include "prototypes/pad_colors.hpp"

namespace {

// Colours per second the image moves toward its target, straight through RGBA space.
constexpr float kFadeSpeed = 10;

}  // namespace

void Dot::on_create() {
    sprite = get_component<engine::UiImage>();
    engine::UiImage* img = sprite.get();
    if (!img) return;
    // The callbacks are stored in the image, so they hold a Ref and test it before each call.
    engine::Ref<Dot> self(*this);
    img->on_pointer_enter = [self](const engine::PointerEvent&) {
        if (self) self->OnPointerEnter();
    };
    img->on_pointer_exit = [self](const engine::PointerEvent&) {
        if (self) self->OnPointerExit();
    };
    img->on_pointer_click = [self](const engine::PointerEvent&) {
        if (self) self->OnPointerClick();
    };
    img->on_drag = [self](const engine::PointerEvent&) {
        if (self) self->OnDrag();
    };
}

void Dot::update() {
    engine::UiImage* img = sprite.get();
    if (!img) return;
    const engine::Color c = img->color;
    const float dr = target.r - c.r, dg = target.g - c.g, db = target.b - c.b, da = target.a - c.a;
    const float distance = std::sqrt(dr * dr + dg * dg + db * db + da * da);
    const float step = kFadeSpeed * scene().time.delta_time;
    // At 0.02 s a frame the step is 0.2, so a distance of 1 takes five frames. This branch
    // prevents overshoot and also catches distance 0, which would divide by zero below.
    if (distance <= step) {
        img->color = target;
        return;
    }
    const float k = step / distance;
    img->color = {c.r + dr * k, c.g + dg * k, c.b + db * k, c.a + da * k};
}

void Dot::OnPointerEnter() {
    target = pad_colors::kHover;
}

void Dot::OnPointerExit() {
    target = pad_colors::kLater;
}

void Dot::OnPointerClick() {
    engine::log(object().name() + " I was clicked");
    target = pad_colors::kFirst;
}

void Dot::OnDrag() {
    engine::log(object().name() + "I'm being dragged!");
    target = pad_colors::kDragged;
}
