#pragma once
// Ownership of what Recast and Detour allocate: each kind of object is freed by the library's own function.
#include <memory>

namespace tz {

template <auto Free> struct FreedBy {
    template <typename T> void operator()(T* object) const { Free(object); }
};
/// A `T` that the library frees with `Free`, e.g. `Owned<dtNavMeshQuery, dtFreeNavMeshQuery>`.
template <typename T, auto Free> using Owned = std::unique_ptr<T, FreedBy<Free>>;

} // namespace tz
