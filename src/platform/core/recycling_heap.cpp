#include "platform/recycling_heap.h"

namespace tz {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

} // namespace

std::pmr::memory_resource& recyclingHeap() {
    if constexpr (kSanitized)
        return *std::pmr::new_delete_resource();
    // Never destroyed: objects freed by static destructors at exit still return their blocks here.
    static auto* heap = new std::pmr::synchronized_pool_resource(std::pmr::pool_options{0, 4096});
    return *heap;
}

} // namespace tz
