#pragma once
// One description per component class: its fields and the methods that timers, buttons and scripts reach by
// name. The same description drives level loading, copying (`instantiate`), inspection, snapshots and calls
// by name, so a field is declared exactly once.
#include "platform/field_value.h"
#include "platform/object.h"
#include "platform/result.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tz {

class Component;
class GameObject;

/// Resolves level-file ids while loading, and names objects while saving.
class IdResolver {
  public:
    virtual ~IdResolver() = default;
    virtual GameObject* objectById(std::string_view id) const = 0;
};

/// Maps originals to copies while instantiating; returns the original when it is outside the copied tree.
class CopyRemap {
  public:
    virtual ~CopyRemap() = default;
    virtual GameObject* object(GameObject* original) const = 0;
    virtual Component* component(Component* original) const = 0;
};

struct FieldInfo {
    std::string name;
    /// Kind of value the field takes, for messages ("an integer", "an object id", ...).
    std::string expected;
    /// Reads the value into the component; an error text says what is wrong with the value.
    std::function<Result<bool>(Component&, const FieldValue&, const IdResolver&)> load;
    std::function<FieldValue(const Component&)> save;
    std::function<void(const Component&, Component&, const CopyRemap&)> copy;
    /// A level must set it: a reference that is not none, a list that is not empty.
    bool required = false;
    /// A list field that a level must give at least this many entries (a price per upgrade level); 0 = any.
    std::size_t minEntries = 0;
    /// A duration in seconds: a level may not set it below 0.
    bool duration = false;
};

/// The argument a call by name carries: none, an integer or an object.
struct CallArgument {
    enum class Kind { None, Int, Object } kind = Kind::None;
    int intValue = 0;
    GameObject* object = nullptr;
};

struct MethodInfo {
    std::string name;
    CallArgument::Kind argument = CallArgument::Kind::None;
    std::function<void(Component&, const CallArgument&)> call;
};

struct TypeInfo {
    std::string name;
    bool isBehaviour = false;
    bool hasTick = false;
    bool hasLateTick = false;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    /// Only one of this type may sit on an object (colliders may repeat, most types may not).
    bool unique = true;

    const FieldInfo* field(std::string_view fieldName) const;
    const MethodInfo* method(std::string_view methodName) const;
};

/// Every component class, by its type name as level files write it.
class TypeRegistry {
  public:
    static const TypeInfo* find(std::string_view name);
    static const TypeInfo& add(TypeInfo info);
    static std::vector<const TypeInfo*> all();

  private:
    static std::unordered_map<std::string, std::unique_ptr<TypeInfo>>& types();
};

} // namespace tz
