// Stands in for <SDL2/SDL.h> in the game's include path, so that the game cannot reach a backend library.
#error                                                                                                       \
    "the game reaches engine services through src/platform/include only: <SDL2/SDL.h> belongs to an engine backend"
