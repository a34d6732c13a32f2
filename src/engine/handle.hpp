#pragma once
// Handles: every stored reference to a scene object or component is an id + generation
// that reads as empty once its target is destroyed.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace engine {

struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  // 0 is never issued: a default handle is empty
    constexpr bool operator==(const Handle&) const = default;
};

class Handled;

// One table for every handled thing. The game runs on one thread, so it is a plain global.
// Its slots are a plain array rather than a vector so that the table is made before anything
// runs (a vector cannot be everywhere): no first-use guard to test on every Ref read. It is
// never freed, so a handled thing may outlive static destruction.
class HandleTable {
public:
    // Inline: every Ref read goes through here.
    static HandleTable& instance();
    constexpr HandleTable() = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;
    Handle add(Handled* target);
    void remove(Handle h);
    Handled* get(Handle h) const {
        if (h.generation == 0 || h.index >= size_) return nullptr;
        const Slot& s = slots_[h.index];
        return s.generation == h.generation ? s.target : nullptr;
    }
    std::size_t live_count() const { return live_; }

private:
    static constexpr std::uint32_t kNoSlot = 0xffffffffu;
    struct Slot {
        Handled* target = nullptr;
        std::uint32_t generation = 1;
        std::uint32_t next_free = kNoSlot;  // free slots form a stack, the last freed on top
    };
    Slot* slots_ = nullptr;
    std::uint32_t size_ = 0, capacity_ = 0;
    std::uint32_t free_top_ = kNoSlot;
    std::size_t live_ = 0;
};

namespace detail {
inline constinit HandleTable handle_table;
}  // namespace detail

inline HandleTable& HandleTable::instance() {
    return detail::handle_table;
}

// Base of everything a Ref can point at. Registers itself for its whole lifetime.
class Handled {
public:
    Handled() : handle_(HandleTable::instance().add(this)) {}
    Handled(const Handled&) = delete;
    Handled& operator=(const Handled&) = delete;
    Handle handle() const { return handle_; }

protected:
    ~Handled() { HandleTable::instance().remove(handle_); }

private:
    Handle handle_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const Handled*>(target)->handle() : Handle{}) {}
    Ref(T& target) : handle_(static_cast<const Handled&>(target).handle()) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        Handled* h = HandleTable::instance().get(handle_);
        return h ? static_cast<T*>(h) : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }
    // Whether the target still lives; needs no complete type, so a declaration will do.
    bool alive() const { return HandleTable::instance().get(handle_) != nullptr; }
    T* operator->() const {
        T* p = get();
        assert(p && "dereferencing an empty Ref");
        return p;
    }
    T& operator*() const { return *operator->(); }
    void reset() { handle_ = {}; }
    Handle handle() const { return handle_; }
    // Two references are equal when they name the same live target, or are both empty.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    Handle handle_;
};

}  // namespace engine
