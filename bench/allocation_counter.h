#pragma once
// Counts heap allocations for a benchmark program: replaces the global operator new and delete. Include it
// in exactly one source file of a program (each bench/*.cpp is a program of its own).
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace bench {
/// Heap allocations since the program started.
inline std::atomic<std::size_t> allocations{0};
} // namespace bench

// Not inlined, so that the compiler does not pair the malloc and free inside with new and delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
