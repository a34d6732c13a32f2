/*
 * Collects up to two rims for a Visual, from its object's enabled Outline and from its material,
 * both put through one width and alpha filter.
 */
#include "core/outline.hpp"

#include <algorithm>
#include <cmath>

#include "engine/visual.hpp"

namespace core {

namespace {

// Thinner than half a canvas pixel is nothing on any screen.
constexpr float kThinnest = 0.5f;

bool add(OutlineRim* out, int& n, float width, engine::Color color) {
    // Width 7 at alpha 0.5 gives 3.5; at alpha 0.05 it gives 0.35 and is dropped. A non-finite
    // width counts as 0.
    const float w = std::isfinite(width) ? width * std::clamp(color.a, 0.0f, 1.0f) : 0;
    if (!(w >= kThinnest)) return false;
    out[n++] = {std::min(w, 200.0f), color.with_alpha(1)};
    return true;
}

}  // namespace

int outline_rims(const engine::Visual& visual, OutlineRim out[2]) {
    int n = 0;
    if (const Outline* effect = visual.object().get_component<Outline>();
        effect && effect->is_active_and_enabled())
        add(out, n, effect->width, effect->color);
    const float material = visual.get_float(kOutlineWidthProperty, 0);
    if (material > 0)
        add(out, n, material, visual.get_color(kOutlineColorProperty, kDefaultMaterialOutline));
    // Equal widths keep the component's rim first.
    if (n == 2 && out[1].width > out[0].width) std::swap(out[0], out[1]);
    return n;
}

}  // namespace core
