/*
 * Enters each object in the handle table for its lifetime.
 */
#include "platform/object.h"

namespace tz {

Object::Object() : handle_(ObjectTable::add(this)) {}
Object::~Object() {
    ObjectTable::remove(handle_);
}

} // namespace tz
