#include "engine/handle.hpp"

namespace engine {

Handle HandleTable::add(Handled* target) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[index].target = target;
    ++live_;
    return {index, slots_[index].generation};
}

void HandleTable::remove(Handle h) {
    if (h.index >= slots_.size() || slots_[h.index].generation != h.generation) return;
    Slot& s = slots_[h.index];
    s.target = nullptr;
    // Generation 0 is reserved for the empty handle.
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(h.index);
    --live_;
}

}  // namespace engine
