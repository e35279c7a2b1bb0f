#pragma once
// Memory for what a level makes and unmakes while it plays: game objects, components, physics objects and
// the engine's tables of them. Blocks come in size classes, each carved from large chunks of its own; a
// freed block is kept for the next request of its class, so that a frame in which coins and dung come and
// go asks the system heap for nothing (a phone's allocator is slow and its heap fragments), and a growing
// zoo asks again only when it fills a whole chunk of a class. Under the address sanitizer every block goes
// to the system heap, which the sanitizer watches.
#include <cstddef>
#include <memory_resource>

namespace tz {

/// Whether the heap keeps freed blocks for reuse: not under the address sanitizer, where every block goes to
/// the system heap, which the sanitizer watches.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kRecyclingHeapRecycles = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kRecyclingHeapRecycles = false;
#else
inline constexpr bool kRecyclingHeapRecycles = true;
#endif
#else
inline constexpr bool kRecyclingHeapRecycles = true;
#endif

/// The one recycling heap of the program. Safe to use from any thread.
std::pmr::memory_resource& recyclingHeap();

/// Standard containers draw on it as `std::pmr` containers made with `&recyclingHeap()`.

/// A `new` and `delete` for a class whose objects should come from the recycling heap (derived classes
/// inherit them; the sized `delete` gets the size of the object's own class through its virtual destructor).
#define TZ_RECYCLED_ALLOCATION                                                                               \
    static void* operator new(std::size_t size) {                                                            \
        return ::tz::recyclingHeap().allocate(size, alignof(std::max_align_t));                              \
    }                                                                                                        \
    static void operator delete(void* p, std::size_t size) {                                                 \
        ::tz::recyclingHeap().deallocate(p, size, alignof(std::max_align_t));                                \
    }

} // namespace tz
