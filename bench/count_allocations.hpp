#pragma once
// Counts every heap allocation of a benchmark program by replacing the global allocator.
// Include it in exactly one file of the program.

#include <atomic>
#include <cstdlib>
#include <new>

inline std::atomic<long long> g_allocations{0};

// Allocations made since `before` (a reading of g_allocations), per one of `n` repetitions.
inline double allocations_per(long long before, long long n) {
    return n ? static_cast<double>(g_allocations.load() - before) / static_cast<double>(n) : 0.0;
}

// GCC mistakes the replaced pair for a mismatched one.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
