#include "flow/SlotManager.hpp"

#include <algorithm>

void SlotManager::Set_Slot(int max) {
    slots_ = std::max(max, 0);
    last_ = -1;
}

void SlotManager::Animate_Slot(int pos) {
    if (pos < 0 || pos >= slots_) return;
    last_ = pos;
}
