/*
 * Recolours the object's image each frame from its horizontal scale.
 */
#include "presentation/CountdownWarning.hpp"

#include <cmath>

#include "engine/ui.hpp"

void CountdownWarning::late_update() {
    auto* image = get_component<engine::UiImage>();
    if (!image) return;
    const float left = transform().local_scale().x;
    if (left >= 1.0f / 3.0f) {
        image->color = ample;
        return;
    }
    const float t = static_cast<float>(scene().time.time);
    // The factor on t is 10 with a third left and about 16.7 at zero.
    const float beat = 0.5f + 0.5f * std::sin(t * (10 + 20 * (1.0f / 3.0f - left)));
    image->color = engine::Color{late.r, late.g + 0.25f * beat, late.b + 0.1f * beat, late.a};
}
