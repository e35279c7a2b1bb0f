/*
 * Turns a class's member pointers into a `TypeInfo` that other code can use without knowing the
 * class: named fields with load, save and copy functions, and named methods with a call function.
 * The member's type selects a `FieldTraits` specialisation, which converts to and from
 * `FieldValue`; containers hand each element to the traits of the element type. Loading looks
 * references up through `IdResolver`, so the objects and components they name must be findable by
 * then, while copying passes references through `CopyRemap`. `TypeBuilder` collects all this in
 * one chained expression that ends in `done()`, which gives the result to `TypeRegistry`.
 */
#pragma once
// Builds a class's type description from its member pointers. A component's .cpp writes, once:
//
//     TZ_REGISTER_TYPE(ZooCageController, TZ_FIELD(customerPos) TZ_FIELD(animalNos) TZ_METHOD(unlockAnimal))
//
// A list field followed by TZ_MIN_ENTRIES(n) must be given at least n entries by every level.
//
// Field types understood: bool, int, float, std::string, glm::vec2/vec3/vec4, enums with `parseEnum` and
// `enumName` overloads, Ref<GameObject>, Ref<Component type>, and std::vector / std::deque (also on the
// recycling heap) of those.
// TZ_REQUIRED_FIELD marks a reference a level must set, TZ_DURATION_FIELD a float of seconds, never negative.
#include "platform/component.h"
#include "platform/game_object.h"

#include <cmath>
#include <deque>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <limits>
#include <map>
#include <memory_resource>
#include <optional>
#include <type_traits>

namespace tz {

// Declared without a definition, so a field of an unsupported type stops the build instead of
// failing when a level loads. `Enable` is the slot where the enum and component reference versions
// put their `enable_if_t` condition.
template <typename M, typename Enable = void> struct FieldTraits;

using FieldLoad = Result<bool>;
inline FieldLoad fieldError(std::string message) {
    return Error{std::move(message)};
}

template <> struct FieldTraits<bool> {
    static constexpr const char* expected = "true or false";
    static FieldLoad load(bool& v, const FieldValue& j, const IdResolver&) {
        if (!j.isBool())
            return fieldError("expected true or false");
        v = j.asBool();
        return true;
    }
    static FieldValue save(const bool& v) { return v; }
    static void copy(const bool& s, bool& d, const CopyRemap&) { d = s; }
};

template <> struct FieldTraits<int> {
    static constexpr const char* expected = "an integer";
    static FieldLoad load(int& v, const FieldValue& j, const IdResolver&) {
        if (!j.isInteger())
            return fieldError("expected an integer");
        // The range is checked on the value as read, before narrowing: 2147483648 is refused here,
        // where the cast alone would not keep its value.
        const auto wide = j.asInteger();
        if (wide < INT32_MIN || wide > INT32_MAX)
            return fieldError("integer out of the 32-bit range");
        v = static_cast<int>(wide);
        return true;
    }
    static FieldValue save(const int& v) { return v; }
    static void copy(const int& s, int& d, const CopyRemap&) { d = s; }
};

/// Whether a number of the file keeps its size as a float (1e39 would become infinite).
inline bool fitsFloat(double number) {
    // An infinity fails the comparison, and so does a NaN, because comparing with NaN is false.
    return std::abs(number) <= std::numeric_limits<float>::max();
}

template <> struct FieldTraits<float> {
    static constexpr const char* expected = "a number";
    static FieldLoad load(float& v, const FieldValue& j, const IdResolver&) {
        if (!j.isNumber())
            return fieldError("expected a number");
        if (!fitsFloat(j.asNumber()))
            return fieldError("number out of the float range");
        v = static_cast<float>(j.asNumber());
        return true;
    }
    static FieldValue save(const float& v) { return v; }
    static void copy(const float& s, float& d, const CopyRemap&) { d = s; }
};

template <> struct FieldTraits<std::string> {
    static constexpr const char* expected = "a string";
    static FieldLoad load(std::string& v, const FieldValue& j, const IdResolver&) {
        if (!j.isString())
            return fieldError("expected a string");
        v = j.asString();
        return true;
    }
    static FieldValue save(const std::string& v) { return v; }
    static void copy(const std::string& s, std::string& d, const CopyRemap&) { d = s; }
};

// Shared by the three glm vector types; each specialisation below adds only its `expected` text.
// The list must have exactly N entries, so [1, 2] is refused for a vec3 and no component is filled
// in by default.
template <int N> struct VectorFieldTraits {
    using V = glm::vec<N, float, glm::defaultp>;
    static FieldLoad load(V& v, const FieldValue& j, const IdResolver&) {
        if (!j.isList() || j.items().size() != N)
            return fieldError("expected an array of " + std::to_string(N) + " numbers");
        for (int i = 0; i < N; ++i) {
            const FieldValue& e = j.items()[static_cast<size_t>(i)];
            if (!e.isNumber())
                return fieldError("expected an array of " + std::to_string(N) + " numbers");
            if (!fitsFloat(e.asNumber())) {
                std::string message = "["; // piece by piece, as below: GCC 12 warns falsely on "[" + ...
                message += std::to_string(i);
                message += "]: number out of the float range";
                return fieldError(std::move(message));
            }
            v[i] = static_cast<float>(e.asNumber());
        }
        return true;
    }
    static FieldValue save(const V& v) {
        FieldValue::List a;
        for (int i = 0; i < N; ++i)
            a.emplace_back(v[i]);
        return a;
    }
    static void copy(const V& s, V& d, const CopyRemap&) { d = s; }
};
template <> struct FieldTraits<glm::vec2> : VectorFieldTraits<2> {
    static constexpr const char* expected = "[x, y]";
};
template <> struct FieldTraits<glm::vec3> : VectorFieldTraits<3> {
    static constexpr const char* expected = "[x, y, z]";
};
template <> struct FieldTraits<glm::vec4> : VectorFieldTraits<4> {
    static constexpr const char* expected = "[r, g, b, a]";
};

/// Enums name their values in level files: `parseEnum(name, E*)` and `enumName(E)` found by lookup.
template <typename E> struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static constexpr const char* expected = "a name";
    static FieldLoad load(E& v, const FieldValue& j, const IdResolver&) {
        if (!j.isString())
            return fieldError("expected a name");
        // The null pointer carries only the type E, so that overload lookup finds the right
        // `parseEnum` in the enum's own namespace. An enum without such an overload does not
        // compile as a field.
        const std::optional<E> parsed = parseEnum(j.asString(), static_cast<E*>(nullptr));
        if (!parsed)
            return fieldError("unknown name '" + j.asString() + "'");
        v = *parsed;
        return true;
    }
    // `enumName` may return a view, as it does for `TextAlign`, so the name is copied into a
    // string that the saved value can own.
    static FieldValue save(const E& v) { return std::string(enumName(v)); }
    static void copy(const E& s, E& d, const CopyRemap&) { d = s; }
};

// An unset reference is saved as a null value, which the reference loaders accept and turn back
// into an unset reference.
inline FieldValue saveObjectId(const GameObject* o) {
    return o ? FieldValue(std::string(o->id)) : FieldValue();
}

template <> struct FieldTraits<Ref<GameObject>> {
    static constexpr const char* expected = "an object id or null";
    static FieldLoad load(Ref<GameObject>& v, const FieldValue& j, const IdResolver& ids) {
        if (j.isNull()) {
            v = nullptr;
            return true;
        }
        if (!j.isString())
            return fieldError("expected an object id or null");
        GameObject* o = ids.objectById(j.asString());
        if (!o)
            return fieldError("reference to a missing id '" + j.asString() + "'");
        v = o;
        return true;
    }
    static FieldValue save(const Ref<GameObject>& v) { return saveObjectId(v.get()); }
    // Goes through the remap instead of assigning, so that a reference inside a copied tree ends
    // up at the copied object and not at the original.
    static void copy(const Ref<GameObject>& s, Ref<GameObject>& d, const CopyRemap& remap) {
        d = remap.object(s.get());
    }
};

// A reference to a component is written as the id of the object it sits on. The field's type T
// then decides which component of that object is meant, so the file never names the component
// type.
template <typename T> struct FieldTraits<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static constexpr const char* expected = "an object id or null";
    static FieldLoad load(Ref<T>& v, const FieldValue& j, const IdResolver& ids) {
        if (j.isNull()) {
            v = nullptr;
            return true;
        }
        if (!j.isString())
            return fieldError("expected an object id or null");
        const std::string& id = j.asString();
        GameObject* o = ids.objectById(id);
        if (!o)
            return fieldError("reference to a missing id '" + id + "'");
        // The object exists but may lack the component. That gets its own message with the type's
        // name, so a level author can tell a wrong id from a missing component.
        T* c = o->getComponent<T>();
        if (!c)
            return fieldError("object '" + id + "' has no " + T::staticType().name);
        v = c;
        return true;
    }
    static FieldValue save(const Ref<T>& v) { return saveObjectId(v ? v->gameObject() : nullptr); }
    static void copy(const Ref<T>& s, Ref<T>& d, const CopyRemap& remap) {
        // The remap deals in plain `Component` pointers. The cast back to T relies on a copy
        // having the same type as its original; a null pointer stays null.
        d = static_cast<T*>(remap.component(s.get()));
    }
};

// Used for any container with `push_back` and `clear`. Elements go through their own traits, so
// lists of references are resolved and remapped one by one, and lists of lists work by recursion.
template <typename Seq> struct SequenceFieldTraits {
    using E = typename Seq::value_type;
    static constexpr const char* expected = "an array";
    static FieldLoad load(Seq& v, const FieldValue& j, const IdResolver& ids) {
        if (!j.isList())
            return fieldError("expected an array");
        // Entries are gathered in a local list, so an error in a later entry leaves the field with
        // its former content.
        Seq out;
        for (size_t i = 0; i < j.items().size(); ++i) {
            E e{};
            auto r = FieldTraits<E>::load(e, j.items()[i], ids);
            if (!r) {
                // Built piece by piece: GCC 12 warns falsely (-Wrestrict) on `"[" + std::string&&`.
                std::string message = "[";
                // Each level puts its index in front of the inner message. In a list of vec3, a
                // first number of 1e39 in the third entry gives "[2]: [0]: number out of the float
                // range".
                message += std::to_string(i);
                message += "]: ";
                message += r.error();
                return fieldError(std::move(message));
            }
            out.push_back(std::move(e));
        }
        // For a pmr deque the memory resource does not travel with move assignment: the field
        // keeps the resource it was constructed with, and the entries are moved over singly if the
        // two differ.
        v = std::move(out);
        return true;
    }
    static FieldValue save(const Seq& v) {
        FieldValue::List a;
        for (const E& e : v)
            a.push_back(FieldTraits<E>::save(e));
        return a;
    }
    static void copy(const Seq& s, Seq& d, const CopyRemap& remap) {
        // The destination is emptied before the source is read, so the two must be different
        // containers. Assigning the whole list would be shorter but would leave references
        // pointing at the originals.
        d.clear();
        for (const E& e : s) {
            E c{};
            FieldTraits<E>::copy(e, c, remap);
            d.push_back(std::move(c));
        }
    }
};
template <typename E> struct FieldTraits<std::vector<E>> : SequenceFieldTraits<std::vector<E>> {};
template <typename E> struct FieldTraits<std::deque<E>> : SequenceFieldTraits<std::deque<E>> {};
// The allocator is part of a container's type, so the pmr deque does not match the line above and
// needs its own.
template <typename E> struct FieldTraits<std::pmr::deque<E>> : SequenceFieldTraits<std::pmr::deque<E>> {};

/// A JSON object of named values ({"MoveSpeed": 0.2}).
template <typename E> struct FieldTraits<std::map<std::string, E>> {
    static constexpr const char* expected = "an object of named values";
    static FieldLoad load(std::map<std::string, E>& v, const FieldValue& j, const IdResolver& ids) {
        if (!j.isMembers())
            return fieldError("expected an object of named values");
        std::map<std::string, E> out;
        for (const auto& [key, value] : j.members()) {
            E e{};
            auto r = FieldTraits<E>::load(e, value, ids);
            if (!r)
                return fieldError(key + ": " + r.error());
            // `emplace` does not overwrite, so if a key came twice the first value would stay.
            out.emplace(key, std::move(e));
        }
        v = std::move(out);
        return true;
    }
    static FieldValue save(const std::map<std::string, E>& v) {
        FieldValue::Members o;
        // A map iterates in key order, so the values are saved sorted by name, whatever order they
        // were loaded in.
        for (const auto& [k, e] : v)
            o.emplace_back(k, FieldTraits<E>::save(e));
        return o;
    }
    static void copy(const std::map<std::string, E>& s, std::map<std::string, E>& d, const CopyRemap& remap) {
        d.clear();
        // `d[k]` first makes a default entry, which the element's `copy` then fills in place.
        for (const auto& [k, e] : s)
            FieldTraits<E>::copy(e, d[k], remap);
    }
};

// Each call adds to `info_` and returns the builder, so a description is written as one chain. The
// calls that qualify a field change the last entry of `info_.fields`, which makes their place in
// the chain matter.
template <typename T> class TypeBuilder {
  public:
    explicit TypeBuilder(std::string name) {
        info_.name = std::move(name);
        info_.isBehaviour = std::is_base_of_v<Behaviour, T>;
        if constexpr (std::is_base_of_v<Behaviour, T>) {
            // Detects an override at compile time. If T inherits `tick` unchanged, `&T::tick` has
            // the type of a pointer to a member of `Behaviour` and the types are equal; if T or a
            // class between them declares its own, the class in the pointer type differs. This
            // needs `tick` to be accessible here and not overloaded.
            info_.hasTick = !std::is_same_v<decltype(&T::tick), decltype(&Behaviour::tick)>;
            info_.hasLateTick = !std::is_same_v<decltype(&T::lateTick), decltype(&Behaviour::lateTick)>;
        }
        info_.create = [] { return std::unique_ptr<Component>(new T()); };
    }

    /// A field of T, or of a base class of T (colliders share `center` and `isTrigger`).
    template <typename M, typename C>
    requires std::is_base_of_v<C, T> TypeBuilder& field(std::string name, M C::*member) {
        using Traits = FieldTraits<M>;
        FieldInfo f;
        f.name = std::move(name);
        f.expected = Traits::expected;
        // The closures capture only the member pointer and cast the component to T unchecked, so
        // they may be called only on components of this type. C is deduced apart from T because a
        // pointer to an inherited member names the base class that declares it.
        f.load = [member](Component& c, const FieldValue& j, const IdResolver& ids) {
            return Traits::load(static_cast<T&>(c).*member, j, ids);
        };
        f.save = [member](const Component& c) { return Traits::save(static_cast<const T&>(c).*member); };
        f.copy = [member](const Component& s, Component& d, const CopyRemap& remap) {
            Traits::copy(static_cast<const T&>(s).*member, static_cast<T&>(d).*member, remap);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// A duration in seconds: the level loader refuses a negative one.
    template <typename C>
    requires std::is_base_of_v<C, T> TypeBuilder& durationField(std::string name, float C::*member) {
        field(std::move(name), member);
        // Only marks the field: the float traits used by `load` accept -1 like any other number,
        // so refusing it depends on whoever reads this flag.
        info_.fields.back().duration = true;
        info_.fields.back().expected = "a number of seconds, 0 or more";
        return *this;
    }

    // The method is a template argument, not a function argument, so the lambdas below have it as
    // a constant and need no capture.
    template <auto Method> TypeBuilder& method(std::string name) {
        MethodInfo m;
        m.name = std::move(name);
        using Ptr = decltype(Method);
        // The signature picks the kind of argument, tried in the order none, int, object. Default
        // arguments are not part of a pointer's type, so a method declared with one still counts
        // as taking an argument. The int test allows implicit conversions, so a method taking a
        // float also lands there and receives the int converted.
        if constexpr (std::is_invocable_v<Ptr, T&>) {
            m.call = [](Component& c, const CallArgument&) { (static_cast<T&>(c).*Method)(); };
        } else if constexpr (std::is_invocable_v<Ptr, T&, int>) {
            m.argument = CallArgument::Kind::Int;
            m.call = [](Component& c, const CallArgument& a) { (static_cast<T&>(c).*Method)(a.intValue); };
        } else {
            static_assert(std::is_invocable_v<Ptr, T&, GameObject*>,
                          "methods take nothing, an int or an object");
            m.argument = CallArgument::Kind::Object;
            m.call = [](Component& c, const CallArgument& a) { (static_cast<T&>(c).*Method)(a.object); };
        }
        info_.methods.push_back(std::move(m));
        return *this;
    }

    /// Marks the field added last as one that every level must set.
    TypeBuilder& required() {
        // Needs a field added earlier in the chain, since `back()` of an empty vector is
        // undefined. Methods are kept in another vector, so one in between does no harm.
        info_.fields.back().required = true;
        return *this;
    }

    /// Marks the list field added last as one that every level must give at least `n` entries.
    TypeBuilder& minEntries(std::size_t n) {
        info_.fields.back().minEntries = n;
        return *this;
    }

    /// Several components of this type may sit on one object (colliders).
    TypeBuilder& allowMany() {
        // Concerns the whole type, so unlike the field markers it may stand anywhere in the chain.
        info_.unique = false;
        return *this;
    }

    // Moves the description out of the builder, so it must be the last call and made once.
    const TypeInfo& done() { return TypeRegistry::add(std::move(info_)); }

  private:
    TypeInfo info_;
};

// `Self` is the alias that TZ_REGISTER_TYPE defines, so these macros work only inside its argument
// list. The field's name is the member's spelling, so renaming the member also renames the field.
#define TZ_FIELD(name) .field(#name, &Self::name)
#define TZ_REQUIRED_FIELD(name) .field(#name, &Self::name).required()
#define TZ_MIN_ENTRIES(n) .minEntries(n)
#define TZ_DURATION_FIELD(name) .durationField(#name, &Self::name)
// NOLINTNEXTLINE(bugprone-macro-parentheses): a call appended to the chain, not an expression of its own
#define TZ_METHOD(name) .template method<&Self::name>(#name)
#define TZ_ALLOW_MANY .allowMany()
// The entries are separated by spaces because each expands to a chained call: TZ_FIELD(speed)
// TZ_METHOD(open) becomes `.field("speed", &Self::speed).template method<&Self::open>("open")`.
// Expanding inside a member function gives access to private members. The local static is built on
// the first call, so types can ask for each other during start-up in any order, and the reference
// at file scope makes that call even if no other code does.
#define TZ_REGISTER_TYPE(Class, ...)                                                                         \
    const ::tz::TypeInfo& Class::staticType() {                                                              \
        using Self = Class;                                                                                  \
        static const ::tz::TypeInfo& info = ::tz::TypeBuilder<Self>(#Class) __VA_ARGS__.done();              \
        return info;                                                                                         \
    }                                                                                                        \
    [[maybe_unused]] static const ::tz::TypeInfo& tzRegistered##Class = Class::staticType();

} // namespace tz
