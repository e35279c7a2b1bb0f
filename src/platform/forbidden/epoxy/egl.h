// Stands in for <epoxy/egl.h> in the game's include path, so that the game cannot reach a backend library.
#error                                                                                                       \
    "the game reaches engine services through src/platform/include only: <epoxy/egl.h> belongs to an engine backend"
