/*
 * Gives each Object a table slot from construction to destruction, reusing the most recently freed
 * slot first.
 */
#include "platform/object.h"

#include <cassert>

namespace tz {

Object::Object() : handle_(ObjectTable::add(this)) {}
Object::~Object() { ObjectTable::remove(handle_); }

ObjectTable& ObjectTable::instance() {
    static ObjectTable table;
    return table;
}

Handle ObjectTable::add(Object* object) {
    auto& table = instance();
    std::uint32_t index;
    if (!table.free_.empty()) {
        index = table.free_.back();
        table.free_.pop_back();
    } else {
        // The table starts with one unused slot, so the first index given is 1 and 0 stays none.
        index = static_cast<std::uint32_t>(table.slots_.size());
        table.slots_.emplace_back();
    }
    table.slots_[index].object = object;
    return {index, table.slots_[index].generation};
}

void ObjectTable::remove(Handle handle) {
    auto& table = instance();
    assert(handle.index > 0 && handle.index < table.slots_.size());
    Slot& slot = table.slots_[handle.index];
    assert(slot.generation == handle.generation);
    slot.object = nullptr;
    // Outdates old handles before the slot is reused: {5, 1} finds nothing once slot 5 is at
    // generation 2.
    ++slot.generation;
    table.free_.push_back(handle.index);
}

} // namespace tz
