#include "platform/recycling_heap.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <new>

namespace tz {
namespace {

/// Blocks come in classes: every 16 bytes up to 512, then every power of two up to 64 KiB; a larger
/// request goes to the system heap. A class carves its blocks from chunks of its own, one block after the
/// next, and keeps freed blocks in a list for the next request. The chunks are carved from arenas of
/// 64 MiB, each one request to the system heap: address space reserved up front, whose pages cost memory
/// only once blocks are handed out from them, so that a zoo growing in play asks the system for nothing.
class BlockClasses final : public std::pmr::memory_resource {
  public:
    static constexpr std::size_t kAlignment = alignof(std::max_align_t);
    static constexpr std::size_t kLargestBlock = 64 * 1024;

  private:
    static constexpr std::size_t kStep = 16;
    static constexpr std::size_t kSteppedUpTo = 512;
    static constexpr std::size_t kSteppedClasses = kSteppedUpTo / kStep; // 16, 32, ..., 512
    static constexpr std::size_t kDoublingClasses = 7;                   // 1 KiB, 2 KiB, ..., 64 KiB
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    static constexpr std::size_t kArenaBytes = 64 * 1024 * 1024;

    struct FreeBlock {
        FreeBlock* next;
    };
    struct Class {
        FreeBlock* freed = nullptr;
        std::byte* next = nullptr; ///< The current chunk's first block never handed out...
        std::byte* end = nullptr;  ///< ...and the chunk's end.
    };

    static std::size_t classOf(std::size_t bytes) {
        if (bytes <= kSteppedUpTo)
            return bytes == 0 ? 0 : (bytes - 1) / kStep;
        std::size_t index = kSteppedClasses;
        for (std::size_t size = 2 * kSteppedUpTo; size < bytes; size *= 2)
            ++index;
        return index;
    }
    static std::size_t blockSize(std::size_t index) {
        return index < kSteppedClasses ? (index + 1) * kStep : kSteppedUpTo << (index - kSteppedClasses + 1);
    }
    static bool pooled(std::size_t bytes, std::size_t alignment) {
        return bytes <= kLargestBlock && alignment <= kAlignment;
    }

    void* do_allocate(std::size_t bytes, std::size_t alignment) override {
        if (!pooled(bytes, alignment))
            return ::operator new (bytes, std::align_val_t{alignment});
        const std::size_t index = classOf(bytes);
        const std::lock_guard lock(mutex_);
        Class& c = classes_[index];
        if (FreeBlock* block = c.freed) {
            c.freed = block->next;
            return block;
        }
        const std::size_t size = blockSize(index);
        if (static_cast<std::size_t>(c.end - c.next) < size) { // the rest of the chunk is too small
            if (arenaNext_ == arenaEnd_) {
                arenaNext_ =
                    static_cast<std::byte*>(::operator new (kArenaBytes, std::align_val_t{kAlignment}));
                arenaEnd_ = arenaNext_ + kArenaBytes;
            }
            c.next = arenaNext_;
            c.end = c.next + kChunkBytes;
            arenaNext_ = c.end;
        }
        void* block = c.next;
        c.next += size;
        return block;
    }

    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
        if (!pooled(bytes, alignment)) {
            ::operator delete (p, std::align_val_t{alignment});
            return;
        }
        const std::lock_guard lock(mutex_);
        Class& c = classes_[classOf(bytes)];
        c.freed = new (p) FreeBlock{c.freed};
    }

    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }

    static_assert(kChunkBytes >= kLargestBlock && kArenaBytes % kChunkBytes == 0);
    std::mutex mutex_;
    std::byte* arenaNext_ = nullptr; ///< The current arena's first chunk never carved...
    std::byte* arenaEnd_ = nullptr;  ///< ...and the arena's end.
    std::array<Class, kSteppedClasses + kDoublingClasses> classes_{};
};

} // namespace

std::pmr::memory_resource& recyclingHeap() {
    if constexpr (!kRecyclingHeapRecycles)
        return *std::pmr::new_delete_resource();
    // Never destroyed: objects freed by static destructors at exit still return their blocks here.
    static auto* heap = new BlockClasses;
    return *heap;
}

} // namespace tz
