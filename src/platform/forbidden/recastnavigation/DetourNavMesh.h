// Stands in for <recastnavigation/DetourNavMesh.h> in the game's include path, so that the game cannot reach
// a backend library.
#error                                                                                                       \
    "the game reaches engine services through src/platform/include only: <recastnavigation/DetourNavMesh.h> belongs to an engine backend"
