/*
 * Shows the first slots of the row, sizes the backdrop behind them and triggers a slot's animation
 * by position, within the count that Set_Slot stored.
 */
#include "flow/SlotManager.hpp"

#include <algorithm>

#include "engine/animation.hpp"

float SlotManager::backdrop_width(int max) {
    static constexpr float kWidths[6] = {58.2805f,  163.7994f, 213.7994f,
                                         283.7994f, 353.7994f, 423.7994f};
    return max >= 1 && max <= 6 ? kWidths[max - 1] : 0;
}

void SlotManager::Set_Slot(int max) {
    // Only the slot count is clamped; the backdrop goes by max itself, so 7 gives it width 0.
    slots_ = std::clamp(max, 0, static_cast<int>(Slots.size()));
    last_ = -1;
    for (int k = 0; k < slots_; ++k)
        if (Slots[static_cast<std::size_t>(k)])
            Slots[static_cast<std::size_t>(k)]->set_active(true);
    if (Slot_Bg) Slot_Bg->set_size({backdrop_width(max), Slot_Bg->rect_size().y});
}

void SlotManager::Animate_Slot(int pos) {
    // Before Set_Slot, slots_ is 0 and every position is ignored.
    if (pos < 0 || pos >= slots_) return;
    last_ = pos;
    if (engine::SceneObject* slot = Slots[static_cast<std::size_t>(pos)].get())
        if (auto* anim = slot->get_component<engine::AnimationController>())
            anim->set_trigger("go");
}
