#pragma once
// Generational handles. Every game object and component registers in one table; code that keeps a
// reference keeps a `Ref`, an index plus a generation, which reads as none once the target is destroyed.
// Timers, routines and tweens that outlive their target therefore find none instead of freed memory.
#include "platform/handle.h"
#include "platform/recycling_heap.h"

#include <cassert>
#include <cstddef>
#include <type_traits>

namespace tz {

/// Handle of a game object or component.
using ObjectHandle = Handle<struct ObjectTag>;

/// Base of everything a `Ref` can point at. Registers itself for its whole lifetime. Game objects and
/// components come and go during play (coins, dung): they live on the recycling heap.
class Object {
  public:
    TZ_RECYCLED_ALLOCATION
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();
    ObjectHandle handle() const { return handle_; }

  private:
    ObjectHandle handle_;
};

/// The table of live objects. Single-threaded, like the rest of the game.
class ObjectTable {
  public:
    static ObjectHandle add(Object* object) { return table().add(object); }
    static void remove(ObjectHandle handle) { table().remove(handle); }
    // Forced inline: every `Ref` that is followed comes here, hundreds of times a frame, and the call with
    // its guarded table cost more than the look-up.
    [[gnu::always_inline]] static Object* find(ObjectHandle handle) {
        Object* const* found = table().find(handle);
        return found ? *found : nullptr;
    }

  private:
    /// Room for the objects of a large zoo in play, made with the table, so that coins and dung coming
    /// and going ask the heap for nothing.
    static constexpr std::size_t kRoom = 16384;
    // Made on first use, so that objects made while other files' statics are made find it.
    [[gnu::always_inline]] static HandleTable<Object*, ObjectTag>& table() {
        static HandleTable<Object*, ObjectTag> objects = [] {
            HandleTable<Object*, ObjectTag> made;
            made.reserve(kRoom);
            return made;
        }();
        return objects;
    }
};

/// A weak reference to a game object or component. Reads as none after the target is destroyed.
template <typename T> class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const Object*>(target)->handle() : ObjectHandle{}) {}
    template <typename U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.get()) {}

    [[gnu::always_inline]] T* get() const { return static_cast<T*>(ObjectTable::find(handle_)); }
    /// Following a reference to a destroyed object (or to none) is a fault of the caller, which must test
    /// the reference first; builds with assertions stop there and say so.
    T* operator->() const { return followed(); }
    T& operator*() const { return *followed(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectHandle handle() const { return handle_; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }

  private:
    T* followed() const {
        T* target = get();
        assert(target && "a reference to a destroyed object (or to none) was followed");
        return target;
    }

    ObjectHandle handle_;
};

} // namespace tz
