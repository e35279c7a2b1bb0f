#pragma once
// Level files: JSON scenes of objects with components, templates instanced with overrides, references by
// object id. Reading goes description first, creation second: a bad file gives one message naming the file,
// the place inside it and the fault, and nothing of it runs. docs/level-format.md describes the format.
#include "platform/result.h"

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace tz {

class Scene;

/// A parsed level file, not yet built into a scene. Safe to make on a background thread.
struct LevelDocument {
    std::string label; ///< the file name used in messages
    nlohmann::json root;
};

/// Reads and parses the file (syntax only).
[[nodiscard]] Result<LevelDocument> readLevelFile(const std::filesystem::path& file);
[[nodiscard]] Result<LevelDocument> parseLevelText(std::string_view text, std::string label);

/// Builds the scene described by the document, not yet running (call `Scene::activate`). Main thread.
[[nodiscard]] Result<std::unique_ptr<Scene>> buildLevel(const LevelDocument& document, std::string sceneName);

/// The live scene as JSON: every object (scene order) with its id, name, tag, layer, active flags, world and
/// local placement, parent id, and each component's fields as the level format writes them.
nlohmann::json snapshotScene(const Scene& scene);

} // namespace tz
