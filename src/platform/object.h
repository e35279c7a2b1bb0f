#pragma once
// Generational handles. Every game object and component registers in one table; code that keeps a
// reference keeps a `Ref`, an index plus a generation, which reads as none once the target is destroyed.
// Timers, routines and tweens that outlive their target therefore find none instead of freed memory.
#include <cstdint>
#include <vector>

namespace tz {

struct Handle {
    std::uint32_t index = 0; ///< 0 = none
    std::uint32_t generation = 0;
    friend bool operator==(Handle, Handle) = default;
};

/// Base of everything a `Ref` can point at. Registers itself for its whole lifetime.
class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();
    Handle handle() const { return handle_; }

private:
    Handle handle_;
};

/// The table of live objects. Single-threaded, like the rest of the game.
class ObjectTable {
public:
    static Handle add(Object* object);
    static void remove(Handle handle);
    static Object* find(Handle handle) {
        auto& slots = instance().slots_;
        if (handle.index == 0 || handle.index >= slots.size()) return nullptr;
        const Slot& slot = slots[handle.index];
        return slot.generation == handle.generation ? slot.object : nullptr;
    }

private:
    struct Slot {
        Object* object = nullptr;
        std::uint32_t generation = 1;
    };
    static ObjectTable& instance();
    std::vector<Slot> slots_ = std::vector<Slot>(1);
    std::vector<std::uint32_t> free_;
};

/// A weak reference to a game object or component. Reads as none after the target is destroyed.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const Object*>(target)->handle() : Handle{}) {}
    template <typename U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const { return static_cast<T*>(ObjectTable::find(handle_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    Handle handle() const { return handle_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

private:
    Handle handle_;
};

} // namespace tz
