/*
 * Turns level text into a Scene, and a Scene into a JSON snapshot. Text is parsed into a
 * LevelDocument; Expander then indexes its objects and unfolds template instances into a tree of
 * Nodes, and Builder makes the scene from that tree in two passes, objects and components first,
 * field values second. The order matters, because references can be resolved only once the objects
 * they name exist. Expander and Builder keep just the first fault, and a failed step ends the load
 * with a message naming the file label and the place. The snapshot goes the other way but has its
 * own layout, a flat list of objects.
 */
#include "level/level_file.h"

#include "level/field_value_json.h"
#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/physics_types.h"
#include "platform/scene.h"
#include "platform/type_builder.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace tz {
namespace {

using json = nlohmann::json;

// A key outside this set fails the load in Expander::index, so a misspelt key is reported instead
// of being ignored. A new object key has to be added here as well as where it is read.
const std::unordered_set<std::string> kObjectKeys = {"id",         "name",     "tag",      "layer",
                                                     "active",     "position", "rotation", "scale",
                                                     "components", "children", "instance", "overrides"};
// The deepest objects may sit, counting children and template copies inside copies: a level (0) is an
// object in the file's list.
constexpr int kMaxObjectDepth = 32;
// The deepest arrays and objects may nest in the text. Values are read recursively, and no level that keeps
// the object limit comes near it: two levels an object, a few more for its components' values.
constexpr int kMaxJsonNesting = 256;

// Id, children and instance are absent because an override changes values, not identity or
// structure. Here "components" is an object keyed by type, while in an object entry it is an
// array.
const std::unordered_set<std::string> kOverrideKeys = {"name",     "tag",      "layer", "active",
                                                       "position", "rotation", "scale", "components"};

// Satisfies the resolver parameter of FieldTraits::load for strings, numbers and vectors, which
// name no object.
struct NoIds final : IdResolver {
    GameObject* objectById(std::string_view) const override { return nullptr; }
};

/// What is wrong with the value of an object's own key (name, tag, layer, active, placement), if anything.
/// Checked where the value is written, in the object or in an override, so that a message names that place.
std::optional<std::string> objectValueFault(const std::string& key, const json& value) {
    using Fault = std::optional<std::string>;
    // An empty optional means the value is acceptable; the text, when there is one, is appended to
    // the place by the caller.
    if (key == "name" || key == "tag")
        return value.is_string() ? Fault() : "expected a string";
    if (key == "active")
        return value.is_boolean() ? Fault() : "expected true or false";
    if (key == "layer") {
        // Going through fieldValueOf keeps huge numbers out of range: 2^63 is clamped to the
        // largest signed value and fails the upper bound, and 1.5 fails because it is not an
        // integer.
        const FieldValue layer = fieldValueOf(value);
        const bool fits = layer.isInteger() && layer.asInteger() >= 0 && layer.asInteger() < kLayerCount;
        return fits ? Fault() : "expected a layer, an integer from 0 to 31";
    }
    if (key == "position" || key == "rotation" || key == "scale") {
        // The vector is thrown away; only the loader's verdict counts. Builder::read uses the same
        // loader, so both places accept the same values.
        glm::vec3 unused;
        const auto r = FieldTraits<glm::vec3>::load(unused, fieldValueOf(value), NoIds{});
        return r ? Fault() : r.error();
    }
    // Keys such as id, components and children get no verdict here; index and expand check them.
    return Fault();
}

/// How references inside one template copy resolve: inner ids first, the template's own id as the copy's.
struct Scope {
    // For an instance "cage2" of the template "cage", the prefix is "cage2/", rootFrom is "cage"
    // and rootTo is "cage2". In a copy inside a copy the prefix holds the whole path, such as
    // "cage2/lamp1/".
    std::string prefix;   ///< "cage2/"
    std::string rootFrom; ///< the template's id
    std::string rootTo;   ///< the instance's id
};

/// A node of the expanded tree: the object's JSON with its place in the file and its reference scopes.
// NOLINTNEXTLINE(bugprone-exception-escape): json's move constructor is noexcept, whatever its body calls
struct Node {
    // A copy of the file's JSON, not a reference, because overrides write into it and one template
    // may be expanded many times with different values.
    json data;
    std::string place;
    /// Where the components are written: the node's place, or for an instance's copy its template's.
    std::string componentsPlace;
    std::vector<Scope> scopes; // innermost first
    std::vector<Node> children;
    std::unordered_map<std::string, std::string> overridePlaces; // "components.Type.field" -> place
};

// Call index on the whole object list before expand: expand looks templates up in the index and
// reads ids without checking them again. The index points into the document's JSON, so that
// document must stay alive and unchanged while the expander is in use.
class Expander {
  public:
    explicit Expander(std::string label) : label_(std::move(label)) {}

    std::optional<std::string> error;

    // Keeps the first fault and drops later ones, so callers up the recursion can simply return
    // without overwriting the more exact message.
    void fail(const std::string& place, const std::string& fault) {
        if (!error)
            error = label_ + ": " + place + ": " + fault;
    }

    // Walks children as well as top-level objects, so any object in the file can serve as a
    // template and ids must be unique across the whole file, not just among siblings. The loop
    // condition stops the callers' loops too once a nested call has failed.
    void index(const json& list, const std::string& place, int depth) {
        for (size_t i = 0; i < list.size() && !error; ++i) {
            const std::string here = place + "[" + std::to_string(i) + "]";
            const json& o = list[i];
            if (!o.is_object())
                return fail(here, "expected an object");
            // Levels 0 to 32 pass and 33 fails. This covers the nesting written in the file;
            // expand repeats the test for the depth that template copies add.
            if (depth > kMaxObjectDepth)
                return fail(here,
                            "objects nest more than " + std::to_string(kMaxObjectDepth) + " levels deep");
            if (!o.contains("id") || !o["id"].is_string() || o["id"].get<std::string>().empty())
                return fail(here, "missing id (a non-empty string)");
            const std::string id = o["id"];
            // The slash joins an instance's id to the ids inside it, so banning it in written ids
            // keeps "cage2/door" from being both a written and a generated id.
            if (id.find('/') != std::string::npos)
                return fail(here + ".id", "an id may not contain '/'");
            if (byId_.count(id))
                return fail(here + ".id", "duplicate id '" + id + "' (first at " + placeOf_[id] + ")");
            byId_[id] = &o;
            placeOf_[id] = here;
            for (auto it = o.begin(); it != o.end(); ++it) {
                if (!kObjectKeys.count(it.key()))
                    return fail(here, "unknown key '" + it.key() + "'");
                if (auto fault = objectValueFault(it.key(), it.value()))
                    return fail(here + "." + it.key(), *fault);
            }
            if (o.contains("components")) {
                // Only the shape is checked here. Whether the type exists, and whether it may
                // repeat on the object, is decided in Builder::create.
                const json& list = o["components"];
                if (!list.is_array())
                    return fail(here + ".components", "expected an array");
                for (size_t c = 0; c < list.size(); ++c)
                    if (!list[c].is_object() || !list[c].contains("type") || !list[c]["type"].is_string())
                        return fail(here + ".components[" + std::to_string(c) + "]",
                                    "expected an object with a \"type\"");
            }
            if (o.contains("children")) {
                if (!o["children"].is_array())
                    return fail(here + ".children", "expected an array");
                index(o["children"], here + ".children", depth + 1);
            }
        }
    }

    /// Expands one object entry. `prefix` is prepended to ids inside template copies ("cage2/").
    std::optional<Node> expand(const json& o, const std::string& place, const std::vector<Scope>& scopes,
                               const std::string& prefix, int depth) {
        // This also ends self-reference. If "a" has a child that is an instance of "a", the calls
        // run at depth 0 for "a", 1 for the child, 2 for the copy of "a", 3 for its child, and so
        // on until 33 is refused.
        if (depth > kMaxObjectDepth) {
            fail(place, "templates nest too deep (an instance of itself?)");
            return std::nullopt;
        }
        if (o.contains("instance"))
            return expandInstance(o, place, scopes, prefix, depth);
        Node n;
        n.data = o;
        // The children go into n.children as expanded nodes, so their raw JSON is dropped from the
        // copy. The id gets the prefix: "door" with prefix "cage2/" becomes "cage2/door".
        n.data.erase("children");
        n.data["id"] = prefix + o["id"].get<std::string>();
        n.place = place;
        n.componentsPlace = place;
        n.scopes = scopes;
        if (!expandChildren(o, n, place, scopes, prefix, depth))
            return std::nullopt;
        return n;
    }

  private:
    // Appends to whatever children the node already has, which lets an instance add its own
    // children after those copied from the template. Returns false once a child fails; the fault
    // is already recorded by then.
    bool expandChildren(const json& o, Node& n, const std::string& place, const std::vector<Scope>& scopes,
                        const std::string& prefix, int depth) {
        if (!o.contains("children"))
            return true;
        const json& kids = o["children"];
        for (size_t i = 0; i < kids.size(); ++i) {
            auto child =
                expand(kids[i], place + ".children[" + std::to_string(i) + "]", scopes, prefix, depth + 1);
            if (!child)
                return false;
            n.children.push_back(std::move(*child));
        }
        return true;
    }

    // Expands the template as if it stood here, then layers changes on the result: the instance's
    // id, its own keys, its overrides, and last its own children. Each layer wins over the one
    // before, so the order of these steps decides the final values.
    std::optional<Node> expandInstance(const json& o, const std::string& place,
                                       const std::vector<Scope>& scopes, const std::string& prefix,
                                       int depth) {
        if (!o["instance"].is_string()) {
            fail(place + ".instance", "expected a template id");
            return std::nullopt;
        }
        const std::string templateId = o["instance"];
        auto it = byId_.find(templateId);
        if (it == byId_.end()) {
            fail(place + ".instance", "instance of a missing id '" + templateId + "'");
            return std::nullopt;
        }
        // Without this the listed components would be silently lost, since the code below copies
        // only the plain keys from the instance.
        if (o.contains("components")) {
            fail(place + ".components",
                 "an instance takes its template's components; change them in overrides");
            return std::nullopt;
        }
        const std::string id = prefix + o["id"].get<std::string>();
        std::vector<Scope> inner = scopes;
        // Put in front because ScopedIds searches from the first scope on, so the innermost copy
        // gets the first say. The outer scopes remain behind it for references that leave this
        // copy.
        inner.insert(inner.begin(), Scope{id + "/", templateId, id});
        // The place names the template's position in the file and the instance that uses it, so a
        // fault in the template's content points to where it is written. Only copy->place is
        // changed below; componentsPlace keeps pointing at the template.
        auto copy = expand(*it->second, placeOf_[templateId] + " (in instance " + place + ")", inner,
                           id + "/", depth + 1);
        if (!copy)
            return std::nullopt;
        // The template's root came back as "cage2/cage"; it takes the instance's own id, "cage2".
        // This must happen before the overrides are matched, because "." looks the root up by that
        // id.
        copy->data["id"] = id;
        copy->data["active"] = true; // an instance is active unless it says otherwise
        copy->place = place;
        // Only keys the instance writes replace the template's values. A missing position keeps
        // the template's, but a missing active leaves the true set above, so an inactive template
        // still gives active copies.
        for (const char* key : {"name", "tag", "layer", "active", "position", "rotation", "scale"})
            if (o.contains(key))
                copy->data[key] = o[key];
        if (!copy->data.contains("name"))
            copy->data["name"] = templateId;
        if (o.contains("overrides")) {
            const json& overrides = o["overrides"];
            if (!overrides.is_object()) {
                fail(place + ".overrides", "expected an object of inner ids");
                return std::nullopt;
            }
            // Holds pointers into the copy's child vectors. They stay valid only while no node is
            // added, so the overrides must finish before expandChildren appends the instance's own
            // children. It also means that overrides reach the template's objects and not those
            // children.
            std::unordered_map<std::string, Node*> inners;
            struct Collect {
                std::unordered_map<std::string, Node*>& inners;
                void operator()(Node& n) const {
                    inners[n.data["id"].get<std::string>()] = &n;
                    for (Node& c : n.children)
                        (*this)(c);
                }
            };
            Collect{inners}(*copy);
            for (auto ov = overrides.begin(); ov != overrides.end(); ++ov) {
                const std::string ovPlace = place + ".overrides." + ov.key();
                // Keys are relative to the instance: under "cage2", "lamp1/bulb" means
                // "cage2/lamp1/bulb", and "." means "cage2" itself.
                auto found = inners.find(ov.key() == "." ? id : id + "/" + ov.key());
                if (found == inners.end()) {
                    fail(ovPlace, "no object '" + ov.key() + "' inside template '" + templateId + "'");
                    return std::nullopt;
                }
                if (!applyOverride(*found->second, ov.value(), ovPlace))
                    return std::nullopt;
            }
        }
        // These children belong to the place where the instance is written, not to the template,
        // so they get the outer scopes and prefix: a child "sign" of "cage2" keeps the id "sign"
        // at top level, not "cage2/sign".
        if (!expandChildren(o, *copy, place, scopes, prefix, depth))
            return std::nullopt;
        return copy;
    }

    // Writes the new values straight into the target's JSON. A nested instance has applied its own
    // overrides by the time the enclosing one runs, so the outer value wins where both set the
    // same key.
    bool applyOverride(Node& target, const json& ov, const std::string& place) {
        if (!ov.is_object()) {
            fail(place, "expected an object");
            return false;
        }
        for (auto k = ov.begin(); k != ov.end(); ++k) {
            if (!kOverrideKeys.count(k.key())) {
                fail(place, "unknown key '" + k.key() + "'");
                return false;
            }
            if (k.key() != "components") {
                if (auto fault = objectValueFault(k.key(), k.value())) {
                    fail(place + "." + k.key(), *fault);
                    return false;
                }
                target.data[k.key()] = k.value();
                // Remembers where the value was written, so that a fault Builder finds later names
                // the override and not the template.
                target.overridePlaces[k.key()] = place + "." + k.key();
                continue;
            }
            if (!k.value().is_object()) {
                fail(place + ".components", "expected an object of component types");
                return false;
            }
            for (auto c = k.value().begin(); c != k.value().end(); ++c) {
                const std::string cPlace = place + ".components." + c.key();
                // "Type" is the first component of that type, "Type#2" the third.
                std::string typeName = c.key();
                size_t wanted = 0;
                if (auto hash = typeName.find('#'); hash != std::string::npos) {
                    // The digit test is needed because from_chars would accept "2x" as 2. On
                    // overflow from_chars leaves wanted at 0, which would pick the first
                    // component, so it is set to the largest count instead and matches none.
                    const std::string index = typeName.substr(hash + 1);
                    if (index.empty() || index.find_first_not_of("0123456789") != std::string::npos) {
                        fail(cPlace, "expected Type or Type#N");
                        return false;
                    }
                    // Past the range of a count: more than any object has.
                    if (std::from_chars(index.data(), index.data() + index.size(), wanted).ec != std::errc())
                        wanted = std::numeric_limits<size_t>::max();
                    typeName.erase(hash);
                }
                json* component = nullptr;
                // Counts only components of the wanted type, because seen++ runs only after the
                // name has matched. For "Type#2" the matches meet 0, 1 and 2, and the third is
                // taken.
                size_t seen = 0;
                if (target.data.contains("components"))
                    for (json& existing : target.data["components"])
                        if (existing.is_object() && existing.value("type", "") == typeName &&
                            seen++ == wanted) {
                            component = &existing;
                            break;
                        }
                if (!component) {
                    fail(cPlace, "the object has no " + c.key() + " to override");
                    return false;
                }
                if (!c.value().is_object()) {
                    fail(cPlace, "expected an object of fields");
                    return false;
                }
                // A field is replaced whole or added, not merged: overriding a list of five
                // entries with a list of two leaves two. Unknown field names pass here and are
                // reported by Builder::loadFields.
                for (auto f = c.value().begin(); f != c.value().end(); ++f) {
                    (*component)[f.key()] = f.value();
                    target.overridePlaces["components." + typeName + "." + f.key()] = cPlace + "." + f.key();
                }
            }
        }
        return true;
    }

    std::string label_;
    // Both maps share the same keys, the ids as written in the file without any instance prefix.
    std::unordered_map<std::string, const json*> byId_;
    std::unordered_map<std::string, std::string> placeOf_;
};

// Finds the object that a written id means from inside a template copy. It keeps references to the
// scene and the scopes, so it must not outlive either.
class ScopedIds final : public IdResolver {
  public:
    ScopedIds(const Scene& scene, const std::vector<Scope>& scopes) : scene_(scene), scopes_(scopes) {}
    GameObject* objectById(std::string_view id) const override {
        // Inside "cage2", a copy of "cage", the id "cage" gives "cage2" and "door" gives
        // "cage2/door" if that exists. Otherwise the next scope outwards is tried, so an inner
        // object hides an outer one of the same id.
        for (const Scope& s : scopes_) {
            if (id == s.rootFrom)
                return scene_.findById(s.rootTo);
            if (GameObject* o = scene_.findById(s.prefix + std::string(id)))
                return o;
        }
        // No scope matched, so the id is taken as written; this is how a template refers to an
        // object outside itself.
        return scene_.findById(id);
    }

  private:
    const Scene& scene_;
    const std::vector<Scope>& scopes_;
};

// Call create for every root node, then loadFields once. Pending entries hold pointers to the
// nodes, so the node tree must stay in place and unchanged from the first create until loadFields
// returns.
class Builder {
  public:
    Builder(Scene& scene, std::string label) : scene_(scene), label_(std::move(label)) {}
    std::optional<std::string> error;

    void fail(const std::string& place, const std::string& fault) {
        if (!error)
            error = label_ + ": " + place + ": " + fault;
    }

    // Gives the override's place if the value under this key came from one, and otherwise the
    // fallback, which is where the object or component itself is written.
    std::string placeOf(const Node& n, const std::string& key, const std::string& fallback) const {
        auto it = n.overridePlaces.find(key);
        return it == n.overridePlaces.end() ? fallback : it->second;
    }

    // An absent key counts as success and leaves out untouched, so the caller's initial value is
    // the default.
    template <typename T> bool read(const Node& n, const char* key, T& out) {
        if (!n.data.contains(key))
            return true;
        auto r = FieldTraits<T>::load(out, fieldValueOf(n.data[key]), noIds_);
        if (!r)
            fail(placeOf(n, key, n.place + "." + key), r.error());
        return r.ok();
    }

    /// Pass one: objects and components, no field values yet.
    void create(const Node& n, GameObject* parent) {
        if (error)
            return;
        // An object without a name is named by its full id, prefix included.
        std::string name = n.data["id"];
        if (!read(n, "name", name))
            return;
        GameObject* o = scene_.createObject(name, parent, n.data["id"]);
        // Ids are unique in the file, but expansion makes new ones. The scene's answer is compared
        // with the requested id, because references are looked up by that id and would otherwise
        // reach another object.
        if (o->id != n.data["id"].get<std::string>())
            return fail(n.place + ".id",
                        "id '" + n.data["id"].get<std::string>() + "' is used twice after instancing");
        glm::vec3 position{0.0f}, rotation{0.0f}, scale{1.0f};
        bool active = true;
        int layer = 0;
        std::string tag;
        if (!read(n, "position", position) || !read(n, "rotation", rotation) || !read(n, "scale", scale) ||
            !read(n, "active", active) || !read(n, "layer", layer) || !read(n, "tag", tag))
            return;
        o->setLocalPosition(position);
        o->setLocalEulerAngles(rotation);
        o->setLocalScale(scale);
        o->tag = tag;
        o->layer = layer;
        o->setActive(active);
        if (n.data.contains("components")) {
            const json& list = n.data["components"];
            for (size_t i = 0; i < list.size(); ++i) {
                const std::string place = n.componentsPlace + ".components[" + std::to_string(i) + "]";
                const json& c = list[i];
                const TypeInfo* type = TypeRegistry::find(c["type"].get<std::string>());
                if (!type)
                    return fail(place, "unknown component type '" + c["type"].get<std::string>() + "'");
                // Checked before adding, so only components already made from this list count: the
                // second of two entries of a unique type is the one reported.
                if (type->unique && o->getComponent(*type))
                    return fail(place, "a second " + type->name + " on one object");
                Component* made = o->addComponent(*type);
                if (c.contains("enabled")) {
                    if (!c["enabled"].is_boolean())
                        return fail(place + " (" + type->name + ").enabled", "expected true or false");
                    made->setEnabled(c["enabled"].get<bool>());
                }
                // The field values wait for loadFields. The place is stored now, in a form like
                // "objects[3].components[0] (Door)", because it is built from the loop index and
                // the type name.
                pending_.push_back({made, &n, i, place + " (" + type->name + ")"});
            }
        }
        for (const Node& child : n.children)
            create(child, o);
    }

    /// Pass two: field values, now that every referenced object exists.
    void loadFields() {
        for (const Pending& p : pending_) {
            if (error)
                return;
            const json& c = p.node->data["components"][p.index];
            const TypeInfo& type = p.component->type();
            // Scopes differ from node to node, so each component gets a resolver for the copy it
            // sits in.
            ScopedIds ids(scene_, p.node->scopes);
            for (auto it = c.begin(); it != c.end(); ++it) {
                if (it.key() == "type" || it.key() == "enabled")
                    continue;
                const std::string place =
                    placeOf(*p.node, "components." + type.name + "." + it.key(), p.place + "." + it.key());
                const FieldInfo* f = type.field(it.key());
                if (!f)
                    return fail(place, "unknown field '" + it.key() + "' of " + type.name);
                const FieldValue value = fieldValueOf(it.value());
                // A value that is not a number passes this test and goes on to the field's loader,
                // which judges its kind.
                if (f->duration && value.isNumber() && value.asNumber() < 0)
                    return fail(place, "expected a duration of 0 seconds or more, got " + it.value().dump());
                auto r = f->load(*p.component, value, ids);
                if (!r)
                    return fail(place, r.error());
            }
            // Reads the value back from the component instead of looking for the key in the JSON,
            // so a reference written but left at none is caught as well as one left out. It must
            // run after all fields are loaded.
            for (const FieldInfo& f : type.fields) {
                if (!f.required)
                    continue;
                const FieldValue value = f.save(*p.component);
                if (value.isNull() || (value.isList() && value.items().empty()))
                    return fail(p.place + "." + f.name, "missing required reference");
            }
            for (const FieldInfo& f : type.fields) {
                if (f.minEntries == 0)
                    continue;
                const FieldValue value = f.save(*p.component);
                // A value that is not a list counts as zero entries. With minEntries 3 and two
                // prices given, the message reads "expected at least 3 entries, found 2".
                const std::size_t entries = value.isList() ? value.items().size() : 0;
                if (entries < f.minEntries)
                    return fail(
                        placeOf(*p.node, "components." + type.name + "." + f.name, p.place + "." + f.name),
                        "expected at least " + std::to_string(f.minEntries) + " entries, found " +
                            std::to_string(entries));
            }
        }
    }

  private:
    NoIds noIds_;
    struct Pending {
        // The component belongs to the scene and the node to buildLevel's list; index is the
        // component's position in the node's "components" array.
        Component* component;
        const Node* node;
        size_t index;
        std::string place;
    };
    Scene& scene_;
    std::string label_;
    std::vector<Pending> pending_;
};

/// The level-wide settings: what each service reads, checked before anything is built.
Result<LevelSettings> readSettings(const json& settings) {
    // Settings the level does not mention keep the defaults of LevelSettings. The first fault
    // returns at once, and the partly filled result is dropped.
    LevelSettings out;
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        const std::string place = "settings." + it.key();
        const json& v = it.value();
        if (it.key() == "navigation") {
            if (!v.is_object())
                return Error{place + ": expected an object"};
            for (auto n = v.begin(); n != v.end(); ++n) {
                const json& value = n.value();
                if (n.key() == "maxAgents") {
                    // Compared as a wide integer: a narrowing read would let 2^40 through as 0.
                    if (!value.is_number_integer() || value.get<long long>() < 1 ||
                        value.get<long long>() > 4096)
                        return Error{place + ".maxAgents: expected a whole number from 1 to 4096"};
                    out.maxAgents = value.get<int>();
                    continue;
                }
                // Picks the member to fill, so the three sizes share one range check; null means
                // the key is none of them.
                std::optional<float>* field = n.key() == "agentRadius"   ? &out.agentRadius
                                              : n.key() == "agentHeight" ? &out.agentHeight
                                              : n.key() == "cellSize"    ? &out.cellSize
                                                                         : nullptr;
                if (!field)
                    return Error{place + ": unknown key '" + n.key() + "'"};
                if (!value.is_number() || !(value.get<double>() > 0) ||
                    value.get<double>() > std::numeric_limits<float>::max())
                    return Error{place + "." + n.key() + ": expected a number above 0 (and below 3.4e38)"};
                *field = value.get<float>();
            }
        } else if (it.key() == "physics") {
            if (!v.is_object())
                return Error{place + ": expected an object"};
            for (auto n = v.begin(); n != v.end(); ++n) {
                if (n.key() != "ignoreLayers")
                    return Error{place + ": unknown key '" + n.key() + "'"};
                // Compared as a wide integer for the same reason as maxAgents: 2^32 narrowed to an
                // int would become layer 0.
                const auto layer = [](const json& l) {
                    return l.is_number_integer() && l.get<long long>() >= 0 &&
                           l.get<long long>() < kLayerCount;
                };
                // Once ok turns false it stays false, and the remaining pairs are not read. Pairs
                // already added do no harm, since the error return discards them all. An empty
                // array is accepted.
                bool ok = n.value().is_array();
                for (const json& pair : ok ? n.value() : json::array()) {
                    ok = ok && pair.is_array() && pair.size() == 2 && layer(pair[0]) && layer(pair[1]);
                    if (ok)
                        out.ignoreLayers.emplace_back(pair[0].get<int>(), pair[1].get<int>());
                }
                if (!ok)
                    return Error{place +
                                 ".ignoreLayers: expected pairs of layers [[a, b], ...], each 0 to 31"};
            }
        } else {
            return Error{place + ": unknown setting"};
        }
    }
    return out;
}

/// Reads a text that is not JSON again, for where and why: the position of the first fault and its message.
/// It takes every fault without exceptions, also a number too large for a double, which the library would
/// throw as another kind than a parse error.
class FaultFinder final : public nlohmann::json_sax<json> {
  public:
    // Filled in by parse_error. The other handlers return true to keep the parser going;
    // parse_error returns false to stop it, so the first fault is the one that remains.
    size_t position = 0;
    std::string message;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(size_t at, const std::string&, const json::exception& e) override {
        position = at;
        message = e.what();
        return false;
    }
};

/// Where the text's arrays and objects first nest deeper than kMaxJsonNesting: the offset of that bracket.
/// Brackets inside strings do not count.
std::optional<size_t> tooDeepAt(std::string_view text) {
    // Depth rises only on an opening bracket outside a string: 256 open brackets pass, and the
    // 257th has its offset returned.
    int depth = 0;
    bool inString = false, escaped = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash covers exactly one following character. In "a\"[" the escaped quote does
            // not end the string, so the bracket after it is not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if ((c == '[' || c == '{') && ++depth > kMaxJsonNesting) {
            return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::nullopt;
}

/// "line L, column C" of the character at `offset`, both counted from 1.
std::string lineAndColumn(std::string_view text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

Result<LevelDocument> parseLevelText(std::string_view text, std::string label) {
    // Before parsing: the parser would take any depth, and what reads the values after it recurses.
    if (const std::optional<size_t> at = tooDeepAt(text))
        return Error{label + ": " + lineAndColumn(text, *at) + ": arrays and objects nest deeper than " +
                     std::to_string(kMaxJsonNesting) + " levels"};
    // With exceptions turned off, broken text gives a discarded value instead of a throw. Only
    // then is the text read a second time, to find out where and why.
    json root = json::parse(text, nullptr, false);
    if (!root.is_discarded())
        return LevelDocument{std::move(label), std::move(root)};
    FaultFinder fault;
    json::sax_parse(text, &fault);
    // Without the library's prefix: "[json.exception.parse_error.101] parse error at line 1, column 2: ".
    std::string what = fault.message;
    // A syntax error is cut to start at those words. Other kinds, such as a number too large for a
    // double, lack them and lose just the bracketed tag; a message with neither is kept whole.
    if (const auto cut = what.find("syntax error"); cut != std::string::npos)
        what.erase(0, cut);
    else if (const auto tag = what.find("] "); tag != std::string::npos)
        what.erase(0, tag + 2);
    // The parser counts characters read: the fault is at the last one.
    return Error{label + ": " + lineAndColumn(text, fault.position == 0 ? 0 : fault.position - 1) +
                 ": broken JSON (" + what + ")"};
}

Result<LevelDocument> readLevelFile(const std::filesystem::path& file) {
    // A folder opens as a stream that reads nothing: it would be taken for broken JSON.
    std::error_code ignored;
    // The error_code overload does not throw. For a path that does not exist it gives false, and
    // the failed open below reports it.
    if (std::filesystem::is_directory(file, ignored))
        return Error{file.string() + ": a folder, not a level file"};
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Error{file.string() + ": cannot open the level file"};
    std::stringstream text;
    text << in.rdbuf();
    return parseLevelText(text.str(), file.string());
}

// Checks the top-level shape, expands all objects, then reads settings and builds. The caller gets
// a finished scene or an error: on any fault the partly built scene is destroyed when this
// function returns.
Result<std::unique_ptr<Scene>> buildLevel(const LevelDocument& document, std::string sceneName) {
    const json& root = document.root;
    const std::string& label = document.label;
    if (!root.is_object())
        return Error{label + ": the file must hold a JSON object"};
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "name" && it.key() != "objects" && it.key() != "settings")
            return Error{label + ": unknown top-level key '" + it.key() + "'"};
    if (root.contains("name") && !root["name"].is_string())
        return Error{label + ": name: expected a string"};
    if (!root.contains("objects") || !root["objects"].is_array())
        return Error{label + ": objects: expected an array of objects"};

    Expander expander(label);
    expander.index(root["objects"], "objects", 0);
    // Filled completely before Builder starts, since growing this vector later would move the
    // nodes that Builder points to.
    std::vector<Node> nodes;
    for (size_t i = 0; i < root["objects"].size() && !expander.error; ++i) {
        auto n = expander.expand(root["objects"][i], "objects[" + std::to_string(i) + "]", {}, "", 0);
        if (n)
            nodes.push_back(std::move(*n));
    }
    if (expander.error)
        return Error{*expander.error};

    auto scene = std::make_unique<Scene>(std::move(sceneName));
    if (root.contains("settings")) {
        if (!root["settings"].is_object())
            return Error{label + ": settings: expected an object"};
        auto settings = readSettings(root["settings"]);
        if (!settings)
            return Error{label + ": " + settings.error()};
        scene->settings = std::move(*settings);
    }
    Builder builder(*scene, label);
    // No error check is needed in the loop, because create returns at once after the first fault.
    for (const Node& n : nodes)
        builder.create(n, nullptr);
    if (!builder.error)
        builder.loadFields();
    if (builder.error)
        return Error{*builder.error};
    return scene;
}

// The result is for inspection and cannot be loaded as a level: it nests nothing, names each
// parent by id, and has keys that the loader rejects, such as "activeInHierarchy".
json snapshotScene(const Scene& scene) {
    json objects = json::array();
    scene.forEachObject([&](GameObject* o) {
        json components = json::array();
        for (const auto& c : o->components()) {
            json entry = {{"type", c->type().name}, {"enabled", c->enabled()}};
            for (const FieldInfo& f : c->type().fields)
                entry[f.name] = jsonOf(f.save(*c));
            components.push_back(std::move(entry));
        }
        // The loader's "position" sets the local position, so it is "localPosition" here that
        // corresponds to the value in a level file.
        const glm::vec3 p = o->position(), lp = o->localPosition(), r = o->eulerAngles(), s = o->localScale();
        objects.push_back({{"id", o->id},
                           {"name", o->name},
                           {"tag", o->tag},
                           {"layer", o->layer},
                           {"active", o->activeSelf()},
                           {"activeInHierarchy", o->activeInHierarchy()},
                           {"position", {p.x, p.y, p.z}},
                           {"localPosition", {lp.x, lp.y, lp.z}},
                           {"rotation", {r.x, r.y, r.z}},
                           {"scale", {s.x, s.y, s.z}},
                           {"parent", o->parent() ? json(o->parent()->id) : json(nullptr)},
                           {"components", std::move(components)}});
    });
    return {
        {"scene", scene.name()}, {"time", scene.time()}, {"frame", scene.frameCount()}, {"objects", objects}};
}

} // namespace tz
