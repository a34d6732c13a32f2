// Replaces operator new for the render test program so a test can count the allocations a
// piece of code makes. Kept apart so the compiler never sees both sides of the pairing.

#include <atomic>
#include <cstdlib>
#include <new>

namespace render_test {
std::atomic<long> allocations{0};
std::atomic<bool> counting{false};
// A place to break on in a debugger when a count is not what a test wants.
[[gnu::noinline]] void counted_allocation() {
    ++allocations;
}
}  // namespace render_test

void* operator new(std::size_t size) {
    if (render_test::counting.load(std::memory_order_relaxed)) render_test::counted_allocation();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The nothrow forms too: the standard library takes temporary buffers with them and gives
// them back through the plain delete below, and a sanitizer's own version would not pair.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (render_test::counting.load(std::memory_order_relaxed)) render_test::counted_allocation();
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
