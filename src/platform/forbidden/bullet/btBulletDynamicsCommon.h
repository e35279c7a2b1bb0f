// Stands in for <bullet/btBulletDynamicsCommon.h> in the game's include path, so that the game cannot reach a
// backend library.
#error                                                                                                       \
    "the game reaches engine services through src/platform/include only: <bullet/btBulletDynamicsCommon.h> belongs to an engine backend"
