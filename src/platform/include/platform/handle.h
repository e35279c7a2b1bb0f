#pragma once
// Generational handles: the index of a slot in a table plus the slot's generation when the item was added.
// Removing an item gives its slot a new generation, so every handle to it reads as none from then on, and
// the slot is reused for a later item. One table serves the scene's objects (`Ref`) and the physics world's
// bodies and colliders; each kind of item has its own handle type.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tz {

/// A handle to an item of kind `Tag`. Index 0 is none.
template <typename Tag> struct Handle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    explicit operator bool() const { return index != 0; }
    friend auto operator<=>(Handle, Handle) = default;
};

/// Items of type T addressed by `Handle<Tag>`. Single-threaded.
template <typename T, typename Tag> class HandleTable {
  public:
    using Id = Handle<Tag>;

    Id add(T value) {
        std::uint32_t index;
        if (free_.empty()) {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        } else {
            index = free_.back();
            free_.pop_back();
        }
        Slot& slot = slots_[index];
        slot.value = std::move(value);
        slot.live = true;
        return {index, slot.generation};
    }
    /// Removes a live item; its handles read as none from now on.
    void remove(Id id) {
        Slot& slot = slots_[checked(id)];
        slot.value = T{};
        slot.live = false;
        ++slot.generation;
        free_.push_back(id.index);
    }
    /// The item, or nullptr when the handle is none or its item has been removed.
    T* find(Id id) {
        if (id.index >= slots_.size())
            return nullptr;
        Slot& slot = slots_[id.index];
        return slot.live && slot.generation == id.generation ? &slot.value : nullptr;
    }
    const T* find(Id id) const { return const_cast<HandleTable*>(this)->find(id); }
    /// The item of a handle that must be live (asserted).
    T& get(Id id) { return slots_[checked(id)].value; }
    const T& get(Id id) const { return slots_[checked(id)].value; }

    /// By slot index, for code that stores the index elsewhere (a Bullet object's user index).
    T& at(std::uint32_t index) { return slots_[index].value; }
    const T& at(std::uint32_t index) const { return slots_[index].value; }
    Id handleAt(std::uint32_t index) const { return {index, slots_[index].generation}; }

    /// Room for `n` items, so that adding and removing up to that many asks the heap for nothing.
    void reserve(std::size_t n) {
        slots_.reserve(n);
        free_.reserve(n);
    }

    /// Visits the live items in slot order: f(item, handle).
    template <typename F> void forEach(F&& f) {
        for (std::uint32_t i = 1; i < slots_.size(); ++i)
            if (slots_[i].live)
                f(slots_[i].value, Id{i, slots_[i].generation});
    }

  private:
    struct Slot {
        T value{};
        std::uint32_t generation = 1;
        bool live = false;
    };
    std::uint32_t checked(Id id) const {
        assert(id.index != 0 && id.index < slots_.size() && slots_[id.index].live &&
               slots_[id.index].generation == id.generation && "stale or invalid handle");
        return id.index;
    }
    std::vector<Slot> slots_ = std::vector<Slot>(1); // slot 0 stands for none
    std::vector<std::uint32_t> free_;
};

} // namespace tz

template <typename Tag> struct std::hash<tz::Handle<Tag>> {
    std::size_t operator()(tz::Handle<Tag> h) const noexcept {
        return std::hash<std::uint64_t>{}(std::uint64_t{h.generation} << 32 | h.index);
    }
};
