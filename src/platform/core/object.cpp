#include "platform/object.h"

namespace tz {

Object::Object() : handle_(ObjectTable::add(this)) {}
Object::~Object() {
    ObjectTable::remove(handle_);
}

HandleTable<Object*, ObjectTag>& ObjectTable::table() {
    static HandleTable<Object*, ObjectTag> table;
    return table;
}

} // namespace tz
