/*
 * Carries out the prefs and inspect subcommands and turns each outcome into an exit status. The
 * settings command checks its arguments before it opens the store, then lists, looks up or changes
 * entries, and a change counts as done once it is saved. The inspect command reads a level file,
 * builds its scene, asks for the navmesh and prints both as text or as one JSON document. Status 2
 * means wrong usage or a level that cannot be read or built, 1 means settings that cannot be
 * opened or saved.
 */
#include "app/tool_commands.h"

#include "app/run_setup.h"
#include "frame/StoredKeys.h"
#include "level/level_file.h"
#include "navigation/navigation_system.h"
#include "platform/game_object.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/scene_manager.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>

namespace tz {
namespace {

// How long a change from the command line waits for a game (or another tool) that is writing the settings.
constexpr std::chrono::seconds kLockWait{2};

std::string formatFloat(float v) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(v);
}

// Hands back the usage status, so that a caller can report and leave in one return statement.
int usage(const std::string& message) {
    notice("tidyzoo prefs: " + message);
    notice("usage: tidyzoo prefs list | get KEY | set KEY int|float VALUE | wipe [--data-dir DIR]");
    return 2;
}

/// What in `key` would break a line of `prefs list` (tab separated, one key a line), if anything.
std::optional<std::string> lineBreaker(const std::string& key) {
    for (const char c : key) {
        if (c == '\t')
            return "a tab";
        if (c == '\n' || c == '\r')
            return "a line break";
        // The cast matters where char is signed: bytes of 0x80 and above, as in UTF-8 names, would
        // be negative there and be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            char name[48];
            std::snprintf(name, sizeof name, "a control character (0x%02x)",
                          static_cast<unsigned>(static_cast<unsigned char>(c)));
            return name;
        }
    }
    return std::nullopt;
}

} // namespace

// Leaves out the line break, which the caller adds.
std::string prefsLine(const PrefEntry& e) {
    const bool isInt = e.kind == PrefKind::Int;
    return e.key + '\t' + (isInt ? "int" : "float") + '\t' +
           (isInt ? std::to_string(e.intValue) : formatFloat(e.floatValue));
}

int runPrefsCommand(const Options& options) {
    const std::string& action = options.prefsAction;
    const std::vector<std::string>& args = options.prefsArguments;
    const size_t wanted = action == "get" ? 1 : action == "set" ? 3 : 0;
    if (args.size() != wanted)
        return usage("wrong number of arguments for '" + action + "'");

    // Both values are parsed ahead of opening the store, so a malformed command neither waits for
    // the lock nor touches the settings.
    int intValue = 0;
    float floatValue = 0.0f;
    if (action == "set") {
        // Checked for set alone, since get and wipe store no key that a later list would have to
        // print on one line.
        if (const std::optional<std::string> breaker = lineBreaker(args[0]))
            return usage("a key cannot hold " + *breaker);
        const std::string& kind = args[1];
        const std::string& text = args[2];
        const char* end = text.data() + text.size();
        if (kind == "int") {
            auto [ptr, ec] = std::from_chars(text.data(), end, intValue);
            // from_chars stops at the first character that does not fit, so "12x" parses as 12 and
            // is caught by ptr != end; 3000000000 is caught by ec as out of range.
            if (ec != std::errc() || ptr != end)
                return usage("'" + text + "' is not a 32-bit integer");
        } else if (kind == "float") {
            auto [ptr, ec] = std::from_chars(text.data(), end, floatValue);
            // from_chars also accepts "inf" and "nan", hence the finite test.
            if (ec != std::errc() || ptr != end || !std::isfinite(floatValue))
                return usage("'" + text + "' is not a number");
        } else {
            return usage("the kind must be int or float, not '" + kind + "'");
        }
    }

    auto opened = Prefs::open(settingsFile(options.dataDir), kLockWait);
    if (!opened) {
        notice("tidyzoo prefs: " + opened.error());
        return 1;
    }
    // A reference into what `opened` holds, so `opened` has to stay alive until the command ends.
    Prefs& store = **opened;
    if (action == "list") {
        for (const PrefEntry& e : store.entries())
            std::cout << prefsLine(e) << '\n';
    } else if (action == "get") {
        const std::string& key = args[0];
        // Kept in a local because the search bounds and `stored` must all point into the same
        // container.
        const auto entries = store.entries();
        auto stored =
            std::find_if(entries.begin(), entries.end(), [&](const PrefEntry& e) { return e.key == key; });
        if (stored != entries.end()) {
            std::cout << (stored->kind == PrefKind::Int ? std::to_string(stored->intValue)
                                                        : formatFloat(stored->floatValue))
                      << '\n';
        } else {
            // An absent key reads as the default the game uses for it.
            const auto known = keys::knownKeys();
            auto k = std::find_if(known.begin(), known.end(),
                                  [&](const keys::KnownKey& kk) { return kk.name == key; });
            // A key that is neither stored nor known prints as 0; a known one prints its fallback,
            // as a float or cut to an integer according to isNumber. The status is 0 in both
            // cases.
            const float fallback = k != known.end() ? k->fallback : 0.0f;
            const bool isNumber = k != known.end() && k->isNumber;
            std::cout << (isNumber ? formatFloat(fallback) : std::to_string(static_cast<int>(fallback)))
                      << '\n';
            notice("tidyzoo prefs: " + key + " is not stored; that is its default");
        }
    } else if (action == "set" || action == "wipe") {
        if (action == "wipe")
            store.wipe();
        else if (args[1] == "int")
            store.setInt(args[0], intValue);
        else
            store.setFloat(args[0], floatValue);
        // The calls above change the store object; success is reported only after save has
        // returned without a fault.
        if (Result<bool> saved = store.save(kLockWait); !saved) {
            notice("tidyzoo prefs: " + saved.error() + "; nothing was changed");
            return 1;
        }
    }
    return 0;
}

namespace {
// Prints an object before its children, indented two spaces per level: the empty string padded to
// depth * 2 makes the indent. The tag and its " #" are left out when the tag is empty.
void printTree(const GameObject& o, int depth) {
    const glm::vec3 p = o.position();
    std::printf("%*s%s%s%s  (%.2f, %.2f, %.2f)", depth * 2, "", o.name.c_str(), o.tag.empty() ? "" : " #",
                o.tag.c_str(), p.x, p.y, p.z);
    if (!o.activeSelf())
        std::printf("  inactive");
    std::printf("  [");
    for (size_t i = 0; i < o.components().size(); ++i)
        std::printf("%s%s", i ? ", " : "", o.components()[i]->type().name.c_str());
    std::printf("]\n");
    for (const GameObject* c : o.children())
        printTree(*c, depth + 1);
}
} // namespace

int runInspectCommand(const Options& options) {
    const std::filesystem::path file =
        options.level ? *options.level : SceneManager(scenesFolder()).fileOf("level2");
    auto document = readLevelFile(file);
    if (!document) {
        notice(document.error());
        return 2;
    }
    // The scene gets the name level2 whichever file was read.
    auto scene = buildLevel(*document, "level2");
    if (!scene) {
        notice(scene.error());
        return 2;
    }
    // The navmesh as the level would build it when it starts, from its active objects.
    Scene& level = **scene;
    NavigationSystem& navigation = level.service<NavigationSystem>();
    // A null mesh is a finding to print, not a failure: the reason comes from buildError and the
    // status stays 0.
    const NavMesh* mesh = navigation.mesh();
    nlohmann::json nav = {{"built", mesh != nullptr}};
    if (mesh) {
        const auto [lo, hi] = mesh->bounds();
        nav["polygons"] = mesh->polygonCount();
        // Two arrays of three numbers, low corner first, so that nav["bounds"][1][2] is hi.z.
        nav["bounds"] = {{lo.x, lo.y, lo.z}, {hi.x, hi.y, hi.z}};
    } else {
        nav["error"] = navigation.buildError();
    }
    // Returns ahead of the text output, which would otherwise follow the JSON and spoil it for a
    // parser.
    if (options.json) {
        nlohmann::json out = snapshotScene(level);
        out["navmesh"] = nav;
        std::cout << out.dump(1) << '\n';
        return 0;
    }
    for (const GameObject* root : level.roots())
        printTree(*root, 0);
    // The corners are read back from `nav` because lo and hi ended with the block above.
    if (mesh)
        std::printf("navmesh: %d polygons, bounds (%.2f, %.2f, %.2f) to (%.2f, %.2f, %.2f)\n",
                    mesh->polygonCount(), nav["bounds"][0][0].get<double>(),
                    nav["bounds"][0][1].get<double>(), nav["bounds"][0][2].get<double>(),
                    nav["bounds"][1][0].get<double>(), nav["bounds"][1][1].get<double>(),
                    nav["bounds"][1][2].get<double>());
    else
        std::printf("navmesh: none (%s)\n", navigation.buildError().c_str());
    return 0;
}

} // namespace tz
