#include "navigation/nav_corridor.h"

#include <DetourCommon.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cassert>
#include <cstring>

namespace tz {

namespace {
constexpr float kTooNearCorner = 0.01f; // a corner this near the place is passed already [Units: m]
constexpr int kMaxVisited = 16;         // polygons a move may cross
constexpr int kTopologyIterations = 32; // of the local search for a shorter start
constexpr int kTopologyPolygons = 32;   // of the shorter start it may find
} // namespace

void NavCorridor::init(int maxPath) {
    assert(maxPath > 0 && "a corridor of no polygons");
    path_.assign(static_cast<std::size_t>(maxPath), 0);
    count_ = 0;
}

void NavCorridor::reset(dtPolyRef ref, const float* pos) {
    assert(!path_.empty() && "corridor used before init");
    path_[0] = ref;
    count_ = 1;
    dtVcopy(pos_, pos);
    dtVcopy(target_, pos);
}

void NavCorridor::setCorridor(const float* target, const dtPolyRef* polygons, int count) {
    assert(count > 0 && count <= static_cast<int>(path_.size()) && "path longer than the corridor holds");
    dtVcopy(target_, target);
    std::copy(polygons, polygons + count, path_.begin());
    count_ = count;
}

int NavCorridor::findCorners(float* verts, unsigned char* flags, dtPolyRef* polygons, int maxCorners,
                             const dtNavMeshQuery& query) const {
    assert(count_ > 0 && "corners of an empty corridor");
    int corners = 0;
    query.findStraightPath(pos_, target_, path_.data(), count_, verts, flags, polygons, &corners, maxCorners);
    while (corners > 0 && !(flags[0] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
           dtVdist2DSqr(verts, pos_) <= dtSqr(kTooNearCorner)) {
        --corners;
        std::memmove(flags, flags + 1, sizeof(*flags) * static_cast<std::size_t>(corners));
        std::memmove(polygons, polygons + 1, sizeof(*polygons) * static_cast<std::size_t>(corners));
        std::memmove(verts, verts + 3, sizeof(*verts) * 3 * static_cast<std::size_t>(corners));
    }
    // Beyond an off-mesh link the path is not walked by steering.
    for (int i = 0; i < corners; ++i)
        if (flags[i] & DT_STRAIGHTPATH_OFFMESH_CONNECTION)
            return i + 1;
    return corners;
}

bool NavCorridor::optimizePathTopology(dtNavMeshQuery& query, const dtQueryFilter& filter) {
    if (count_ < 3)
        return false;
    dtPolyRef found[kTopologyPolygons];
    int foundCount = 0;
    query.initSlicedFindPath(path_[0], path_[count_ - 1], pos_, target_, &filter);
    query.updateSlicedFindPath(kTopologyIterations, nullptr);
    const dtStatus status =
        query.finalizeSlicedFindPathPartial(path_.data(), count_, found, &foundCount, kTopologyPolygons);
    if (!dtStatusSucceed(status) || foundCount <= 0)
        return false;
    count_ =
        dtMergeCorridorStartShortcut(path_.data(), count_, static_cast<int>(path_.size()), found, foundCount);
    return true;
}

bool NavCorridor::movePosition(const float* wanted, const dtNavMeshQuery& query,
                               const dtQueryFilter& filter) {
    assert(count_ > 0 && "moving in an empty corridor");
    // A step that stays on the first polygon: the search along the surface would stop there at once, at the
    // point wanted, with the path as it was; and on a flat polygon the height lookup would give its height.
    float height = pos_[1];
    bool flat = false;
    if (onFirstPolygon(wanted, query, height, flat)) {
        if (!flat)
            query.getPolyHeight(path_[0], wanted, &height);
        dtVcopy(pos_, wanted);
        pos_[1] = height;
        return true;
    }
    float result[3];
    dtPolyRef visited[kMaxVisited];
    int visitedCount = 0;
    const dtStatus status =
        query.moveAlongSurface(path_[0], pos_, wanted, &filter, result, visited, &visitedCount, kMaxVisited);
    if (!dtStatusSucceed(status))
        return false;
    count_ = dtMergeCorridorStartMoved(path_.data(), count_, static_cast<int>(path_.size()), visited,
                                       visitedCount);
    // On top of the mesh; where the lookup finds no height, at the height it had.
    query.getPolyHeight(path_[0], result, &height);
    result[1] = height;
    dtVcopy(pos_, result);
    return true;
}

bool NavCorridor::onFirstPolygon(const float* point, const dtNavMeshQuery& query, float& height,
                                 bool& flat) const {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    query.getAttachedNavMesh()->getTileAndPolyByRefUnsafe(path_[0], &tile, &poly);
    if (poly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION)
        return false;
    float verts[DT_VERTS_PER_POLYGON * 3];
    const int count = poly->vertCount;
    for (int i = 0; i < count; ++i)
        dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    if (!dtPointInPolygon(point, verts, count))
        return false;
    // Flat: every corner and every point of its detail mesh at one height, which the height lookup then
    // gives exactly anywhere on it.
    const float y = tile->verts[poly->verts[0] * 3 + 1];
    flat = true;
    for (int i = 0; i < count; ++i)
        flat = flat && verts[i * 3 + 1] == y;
    const dtPolyDetail& detail = tile->detailMeshes[poly - tile->polys];
    for (unsigned j = 0; j < detail.vertCount; ++j)
        flat = flat && tile->detailVerts[(detail.vertBase + j) * 3 + 1] == y;
    if (flat)
        height = y;
    return true;
}

} // namespace tz
