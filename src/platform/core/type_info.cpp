/*
 * Finds type descriptions by name, and fields and methods within them. The registry owns each
 * description on the heap, so references handed out stay valid when the map grows.
 */
#include "platform/type_info.h"

#include <algorithm>
#include <cassert>

namespace tz {

// A linear scan in which the first match wins; null means no such field.
const FieldInfo* TypeInfo::field(std::string_view fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName)
            return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::method(std::string_view methodName) const {
    for (const MethodInfo& m : methods)
        if (m.name == methodName)
            return &m;
    return nullptr;
}

// Built on first use, so a static initializer in another source file can register a type whatever
// the initialization order.
std::unordered_map<std::string, std::unique_ptr<TypeInfo>>& TypeRegistry::types() {
    static std::unordered_map<std::string, std::unique_ptr<TypeInfo>> all;
    return all;
}

const TypeInfo* TypeRegistry::find(std::string_view name) {
    auto it = types().find(std::string(name));
    return it == types().end() ? nullptr : it->second.get();
}

const TypeInfo& TypeRegistry::add(TypeInfo info) {
    auto& all = types();
    assert(!all.count(info.name) && "two component classes registered under one name");
    // Copied out first, because the move below takes the name along with the rest.
    std::string key = info.name;
    auto owned = std::make_unique<TypeInfo>(std::move(info));
    const TypeInfo& ref = *owned;
    all.emplace(std::move(key), std::move(owned));
    return ref;
}

std::vector<const TypeInfo*> TypeRegistry::all() {
    std::vector<const TypeInfo*> list;
    for (const auto& [name, info] : types())
        list.push_back(info.get());
    // Hash map order is unspecified; sorting by name makes the listing repeatable.
    std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return list;
}

} // namespace tz
