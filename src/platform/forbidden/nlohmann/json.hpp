// Stands in for <nlohmann/json.hpp> in the game's include path, so that the game cannot reach a backend library.
#error "the game reaches engine services through src/platform/include only: <nlohmann/json.hpp> belongs to an engine backend"
