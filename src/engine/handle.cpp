/*
 * Gives each target a slot index and a generation, reuses freed slots from a stack threaded
 * through the array, and raises the generation on removal so that old handles no longer match.
 */
#include "engine/handle.hpp"

#include <cstdlib>
#include <new>

namespace engine {

Handle HandleTable::add(Handled* target) {
    std::uint32_t index;
    if (free_top_ != kNoSlot) {
        index = free_top_;
        free_top_ = slots_[index].next_free;
    } else {
        if (size_ == capacity_) {
            const std::uint32_t grown = capacity_ ? capacity_ * 2 : 1024;
            // The slots may move here; handles hold an index rather than an address, so they stay
            // valid.
            void* more = std::realloc(slots_, sizeof(Slot) * grown);
            if (!more) throw std::bad_alloc();
            slots_ = static_cast<Slot*>(more);
            capacity_ = grown;
        }
        index = size_++;
        slots_[index] = Slot{};
    }
    slots_[index].target = target;
    ++live_;
    return {index, slots_[index].generation};
}

void HandleTable::remove(Handle h) {
    // A stale or empty handle changes nothing, as no slot has generation 0.
    if (h.index >= size_ || slots_[h.index].generation != h.generation) return;
    Slot& s = slots_[h.index];
    s.target = nullptr;
    // Generation 0 is reserved for the empty handle.
    if (++s.generation == 0) s.generation = 1;
    s.next_free = free_top_;
    free_top_ = h.index;
    --live_;
}

}  // namespace engine
