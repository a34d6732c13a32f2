/*
 * A click flips the flag on the linked Draw, and late_update derives text and colour from that
 * flag every frame, so the button holds no on/off state that could drift from the brush.
 */
#include "prototypes/PaintButton.hpp"

#include "prototypes/Draw.hpp"

namespace {
constexpr engine::Color kOn{0.2f, 0.72f, 0.36f, 1};
constexpr engine::Color kOff{0.1f, 0.14f, 0.24f, 0.88f};
}  // namespace

void PaintButton::start() {
    engine::Ref<PaintButton> self(*this);
    if (auto* img = get_component<engine::UiImage>())
        img->on_pointer_click = [self](const engine::PointerEvent& ev) {
            // Pointers with another id are ignored, and so is a click once the component is gone.
            if (ev.pointer_id == 0 && self) self->Toggle();
        };
}

void PaintButton::Toggle() {
    if (Draw* d = draw.get()) d->isPainting = !d->isPainting;
}

void PaintButton::late_update() {
    // Shown from the brush itself, whatever switched it.
    const bool on = draw && draw->isPainting;
    if (engine::UiText* t = label.get()) t->text = on ? "Painting: ON" : "Painting: OFF";
    if (auto* img = get_component<engine::UiImage>()) img->color = on ? kOn : kOff;
}
