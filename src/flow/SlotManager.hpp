#pragma once
// The enemy slots of the interface on the hub: one slot per enemy of the level on a backdrop
// sized to their number, played out ("go") one by one as the level steps from enemy to enemy.

#include <vector>

#include "engine/scene.hpp"
#include "engine/ui.hpp"

class SlotManager : public engine::Component {
public:
    // Inactive until used, each with an animation controller with the trigger "go".
    std::vector<engine::Ref<engine::SceneObject>> Slots;
    engine::Ref<engine::UiRect> Slot_Bg;

    // Shows `max` slots and sizes the backdrop for them.
    void Set_Slot(int max);
    // Plays out the slot at `pos` (0 = the first); a position outside the slots is ignored.
    void Animate_Slot(int pos);

    // The backdrop's width for a number of slots: none past six.
    static float backdrop_width(int max);
    int slot_count() const { return slots_; }
    // The slot played out last, or -1 before any.
    int last_animated() const { return last_; }

private:
    int slots_ = 0;
    int last_ = -1;
};
