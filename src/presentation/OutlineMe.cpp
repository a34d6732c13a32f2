/*
 * Ties the outline effect's enabled state to this component's own and recolours it from a triangle
 * wave of game time.
 */
#include "presentation/OutlineMe.hpp"

#include <algorithm>
#include <cmath>

#include "core/outline.hpp"

void OutlineMe::on_enable() {
    // Looked up at every enable: the effect may have been replaced while this was off.
    outline = engine::Ref<core::Outline>(get_component<core::Outline>());
    if (core::Outline* o = outline.get()) o->set_enabled(true);
}

void OutlineMe::on_disable() {
    if (core::Outline* o = outline.get()) o->set_enabled(false);
}

void OutlineMe::Switch(engine::SceneObject& object, bool on) {
    if (auto* me = object.get_component<OutlineMe>()) me->set_enabled(on);
}

float OutlineMe::pulse(double game_time, float speed) {
    const double x = game_time * static_cast<double>(speed);
    // The remainder of x over 2. At speed 2 and time 0.25, r is 0.5 and p is 0.5; at time 0.5, r
    // is 1 and p peaks at 1.
    const double r = x - std::floor(x / 2) * 2;
    const double p = 1 - std::fabs(r - 1);
    // An infinite or NaN input gives 0, which is outline_color.
    return std::isfinite(p) ? static_cast<float>(std::clamp(p, 0.0, 1.0)) : 0.0f;
}

void OutlineMe::update() {
    core::Outline* o = outline.get();
    if (!o) return;
    const float p = pulse(scene().time.time, speed);
    const engine::Color a = outline_color.to_color(), b = transparent_color.to_color();
    o->color = {a.r + (b.r - a.r) * p, a.g + (b.g - a.g) * p, a.b + (b.b - a.b) * p,
                a.a + (b.a - a.a) * p};
}
