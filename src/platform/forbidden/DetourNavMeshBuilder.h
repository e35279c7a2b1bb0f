// Stands in for <DetourNavMeshBuilder.h>: the game does not reach this library.
#error "the game reaches engine services through src/platform/include only; this header is a backend's"
