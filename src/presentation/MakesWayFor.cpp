#include "presentation/MakesWayFor.hpp"

#include "engine/ui.hpp"

void MakesWayFor::late_update() {
    bool shown = false;
    for (const auto& o : others)
        shown = shown || (o && o->active_in_hierarchy());
    // Faded rather than switched off: the slots keep playing out underneath.
    if (auto* group = get_component<engine::UiGroup>()) group->alpha = shown ? 0.0f : 1.0f;
}
