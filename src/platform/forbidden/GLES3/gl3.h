// Stands in for <GLES3/gl3.h> in the game's include path, so that the game cannot reach a backend library.
#error                                                                                                       \
    "the game reaches engine services through src/platform/include only: <GLES3/gl3.h> belongs to an engine backend"
