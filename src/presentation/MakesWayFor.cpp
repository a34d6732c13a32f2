#include "presentation/MakesWayFor.hpp"

#include "engine/ui.hpp"

void MakesWayFor::late_update() {
    bool shown = false;
    for (const auto& o : others)
        shown = shown || (o && o->active_in_hierarchy());
    // Faded rather than switched off: the slots keep playing out underneath.
    if (engine::UiGroup* g = group()) g->set_alpha(shown ? 0.0f : 1.0f);
}

// Components come and go only with the scene's structure: the group is looked for once per
// change.
engine::UiGroup* MakesWayFor::group() {
    const std::uint64_t version = scene().structure_version();
    if (group_version_ != version) {
        group_ = get_component<engine::UiGroup>();
        group_version_ = version;
    }
    return group_;
}
