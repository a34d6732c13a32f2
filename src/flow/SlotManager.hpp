#pragma once
// The enemy slots of the interface on the hub: one slot per enemy of the level, played out one
// by one as the framing steps from enemy to enemy. Their look comes with the chapter themes.

#include "engine/scene.hpp"

class SlotManager : public engine::Component {
public:
    // Sets up `max` slots, all still to be played out.
    void Set_Slot(int max);
    // Plays out the slot at `pos` (0 = the first); a position outside the slots is ignored.
    void Animate_Slot(int pos);

    int slot_count() const { return slots_; }
    // The slot played out last, or -1 before any.
    int last_animated() const { return last_; }

private:
    int slots_ = 0;
    int last_ = -1;
};
