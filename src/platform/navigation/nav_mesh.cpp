#include "navigation/nav_mesh.h"

#include "navigation/library_owned.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <thread>

namespace tz {
namespace {

constexpr int kMaxGridSide = 4096;   // cells along x or z
constexpr int kTileCells = 128;      // cells along a tile's side
constexpr int kMaxQueryNodes = 4096; // A* nodes of one path search
constexpr int kMaxPathPolygons = 1024;
constexpr int kMaxPathCorners = 256;
constexpr unsigned short kWalkFlag = 1; // every polygon carries it; the default query filter accepts it
constexpr glm::vec3 kDefaultSearch{2, 4, 2};

/// Triangles of boxes in Recast's layout: xyz floats and index triples.
struct Soup {
    std::vector<float> verts;
    std::vector<int> tris;
};

glm::quat yaw(const NavBox& box) {
    return glm::angleAxis(glm::radians(box.yawDegrees), glm::vec3{0, 1, 0});
}

/// Adds the triangles of the top and the sides of `box`, wound with outward normals. The bottom is never
/// walked on, nor needed to block anything, and would cost as much to rasterise as the top.
void addBox(Soup& soup, const NavBox& box) {
    const glm::quat turn = yaw(box);
    const int first = static_cast<int>(soup.verts.size() / 3);
    std::array<glm::vec3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 sign{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f};
        corners[i] = box.center + turn * (sign * box.halfExtents);
        soup.verts.insert(soup.verts.end(), {corners[i].x, corners[i].y, corners[i].z});
    }
    static constexpr int kFaces[5][4] = {
        {0, 2, 6, 4}, {1, 3, 7, 5}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& face : kFaces) {
        const glm::vec3 a = corners[face[0]], b = corners[face[1]], c = corners[face[2]];
        // Recast's normal is (b - a) x (c - a); turn the quad round when that points into the box.
        const bool outward = glm::dot(glm::cross(b - a, c - a), a + c - 2.0f * box.center) >= 0;
        const int q[4] = {face[0], outward ? face[1] : face[3], face[2], outward ? face[3] : face[1]};
        soup.tris.insert(soup.tris.end(), {first + q[0], first + q[1], first + q[2]});
        soup.tris.insert(soup.tris.end(), {first + q[0], first + q[2], first + q[3]});
    }
}

/// Clears the mesh cells that `box` stands on or overhangs within an agent's height. Recast tests cell
/// centres, so the footprint grows until it holds every cell it touches: thin fences still cut the mesh.
void clearFootprint(rcContext& context, rcCompactHeightfield& field, const NavBox& box, float agentHeight) {
    const glm::quat turn = yaw(box);
    const float angle = glm::radians(box.yawDegrees);
    const float grow = field.cs / 2 * (std::abs(std::cos(angle)) + std::abs(std::sin(angle)));
    const glm::vec3 half{box.halfExtents.x + grow, 0, box.halfExtents.z + grow};
    std::array<float, 12> footprint;
    const glm::vec2 signs[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 corner = box.center + turn * (glm::vec3{signs[i].x, 0, signs[i].y} * half);
        footprint[3 * i] = corner.x;
        footprint[3 * i + 1] = corner.y;
        footprint[3 * i + 2] = corner.z;
    }
    rcMarkConvexPolyArea(&context, footprint.data(), 4, box.center.y - box.halfExtents.y - agentHeight,
                         box.center.y + box.halfExtents.y, RC_NULL_AREA, field);
}

bool finite(glm::vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::optional<std::string> checkBoxes(std::span<const NavBox> boxes, const char* kind) {
    for (size_t i = 0; i < boxes.size(); ++i) {
        const NavBox& box = boxes[i];
        const bool ok = finite(box.center) && finite(box.halfExtents) && std::isfinite(box.yawDegrees) &&
                        box.halfExtents.x > 0 && box.halfExtents.z > 0 && box.halfExtents.y >= 0;
        if (!ok)
            return std::string(kind) + " box " + std::to_string(i) + " has a bad centre, size or turn";
    }
    return std::nullopt;
}

std::optional<std::string> checkSettings(const NavBuildSettings& s) {
    const bool ok = s.agentRadius >= 0 && s.agentHeight > 0 && s.cellSize > 0 && s.maxClimb >= 0 &&
                    s.maxSlopeDegrees > 0 && s.maxSlopeDegrees < 90 && std::isfinite(s.agentRadius) &&
                    std::isfinite(s.agentHeight) && std::isfinite(s.cellSize) && std::isfinite(s.maxClimb);
    if (!ok)
        return "navmesh settings out of range (agent radius, height, cell size, climb or slope)";
    return std::nullopt;
}

/// Whole cells in `length`, rounded up or down; a hair off a whole number counts as that number.
int cellsUp(float length, float cell) {
    return static_cast<int>(std::ceil(length / cell - 1e-3f));
}
int cellsDown(float length, float cell) {
    return static_cast<int>(std::floor(length / cell + 1e-3f));
}

Error buildError(const char* step) {
    return Error{std::string("navmesh build failed while ") + step};
}

/// What every tile of one build shares. `config` holds the tile-independent values.
struct TileInput {
    rcConfig config{};
    Soup ground;
    std::vector<unsigned char> groundAreas; // per ground triangle
    std::span<const NavBox> obstacles;
    float agentHeight = 0;
    std::array<float, 3> lower{}, upper{}; // of the whole grid
};

/// The Detour data of one tile, freed here unless the mesh takes it; no data for a tile without walkable
/// area.
struct TileData {
    Owned<unsigned char, dtFree> data;
    int size = 0;
    int polygons = 0;
    glm::vec3 lower{0.0f}, upper{0.0f}; // of its surface
};

/// Builds tile (x, z) of the grid. Touches nothing but its own data, so tiles can be built side by side.
Result<TileData> buildTile(const TileInput& in, int x, int z) {
    rcContext context(false);
    // A tile sees a border of cells around it, so that edges and clearance match across tiles.
    rcConfig config = in.config;
    config.width = config.height = kTileCells + 2 * config.borderSize;
    config.bmin[0] = in.lower[0] + static_cast<float>(x * kTileCells - config.borderSize) * config.cs;
    config.bmin[1] = in.lower[1];
    config.bmin[2] = in.lower[2] + static_cast<float>(z * kTileCells - config.borderSize) * config.cs;
    config.bmax[0] = config.bmin[0] + static_cast<float>(config.width) * config.cs;
    config.bmax[1] = in.upper[1];
    config.bmax[2] = config.bmin[2] + static_cast<float>(config.height) * config.cs;

    Owned<rcHeightfield, rcFreeHeightField> field(rcAllocHeightfield());
    if (!field || !rcCreateHeightfield(&context, *field, config.width, config.height, config.bmin,
                                       config.bmax, config.cs, config.ch))
        return buildError("creating the height field");
    if (!rcRasterizeTriangles(&context, in.ground.verts.data(), static_cast<int>(in.ground.verts.size() / 3),
                              in.ground.tris.data(), in.groundAreas.data(),
                              static_cast<int>(in.groundAreas.size()), *field, config.walkableClimb))
        return buildError("rasterising walkable surfaces");
    rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *field);
    rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *field);
    rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *field);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> compact(rcAllocCompactHeightfield());
    if (!compact ||
        !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *field, *compact))
        return buildError("compacting the height field");
    field.reset();
    for (const NavBox& box : in.obstacles)
        clearFootprint(context, *compact, box, in.agentHeight);
    if (!rcErodeWalkableArea(&context, config.walkableRadius, *compact))
        return buildError("keeping the agent radius clear");
    if (!rcBuildDistanceField(&context, *compact) ||
        !rcBuildRegions(&context, *compact, config.borderSize, config.minRegionArea, config.mergeRegionArea))
        return buildError("dividing the area into regions");

    Owned<rcContourSet, rcFreeContourSet> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&context, *compact, config.maxSimplificationError, config.maxEdgeLen,
                                      *contours, RC_CONTOUR_TESS_WALL_EDGES))
        return buildError("tracing region outlines");
    Owned<rcPolyMesh, rcFreePolyMesh> polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, *polys))
        return buildError("building polygons");
    if (polys->npolys == 0)
        return TileData{};
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&context, *polys, *compact, config.detailSampleDist,
                                          config.detailSampleMaxError, *detail))
        return buildError("building surface detail");
    for (int i = 0; i < polys->npolys; ++i)
        polys->flags[i] = kWalkFlag;

    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    params.walkableHeight = static_cast<float>(config.walkableHeight) * config.ch;
    params.walkableRadius = static_cast<float>(config.walkableRadius) * config.cs;
    params.walkableClimb = static_cast<float>(config.walkableClimb) * config.ch;
    params.tileX = x;
    params.tileY = z;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.cs = config.cs;
    params.ch = config.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size))
        return buildError("packing a tile");
    TileData tile{Owned<unsigned char, dtFree>(data), size, polys->npolys,
                  glm::vec3(std::numeric_limits<float>::max()),
                  glm::vec3(std::numeric_limits<float>::lowest())};
    for (int i = 0; i < detail->nverts; ++i) {
        const glm::vec3 v{detail->verts[3 * i], detail->verts[3 * i + 1], detail->verts[3 * i + 2]};
        tile.lower = glm::min(tile.lower, v);
        tile.upper = glm::max(tile.upper, v);
    }
    return tile;
}

/// Builds every tile, on as many cores as there are (one when no thread can be started), in any order.
std::vector<std::optional<Result<TileData>>> buildTiles(const TileInput& in, int tilesX, int tilesZ) {
    const int count = tilesX * tilesZ;
    std::vector<std::optional<Result<TileData>>> tiles(count);
    std::atomic<int> next{0};
    const auto work = [&] {
        for (int i = next++; i < count; i = next++)
            tiles[i].emplace(buildTile(in, i % tilesX, i / tilesX));
    };
    std::vector<std::thread> helpers;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    try {
        while (static_cast<int>(helpers.size()) < std::min(cores, count) - 1)
            helpers.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer helpers: the same tiles, built later.
    }
    work();
    for (std::thread& helper : helpers)
        helper.join();
    return tiles;
}

} // namespace

struct NavMesh::Impl {
    Owned<dtNavMesh, dtFreeNavMesh> mesh;
    Owned<dtNavMeshQuery, dtFreeNavMeshQuery> query; // after the mesh: it goes first
    dtQueryFilter filter;
    int polygonCount = 0;
    glm::vec3 lower{0.0f};
    glm::vec3 upper{0.0f};

    /// The polygon nearest to `p` within the search box (0 when none) and the nearest point on it.
    dtPolyRef nearestPolygon(glm::vec3 p, glm::vec3 halfExtents, glm::vec3& nearest) const {
        dtPolyRef ref = 0;
        query->findNearestPoly(&p.x, &halfExtents.x, &filter, &ref, &nearest.x);
        return ref;
    }

    /// As `nearestPolygon` in the default search box, falling back to a box that holds the whole mesh.
    dtPolyRef closestPolygon(glm::vec3 p, glm::vec3& nearest) const {
        if (const dtPolyRef ref = nearestPolygon(p, kDefaultSearch, nearest))
            return ref;
        const glm::vec3 reach = glm::max(glm::abs(lower - p), glm::abs(upper - p)) + 1.0f;
        return nearestPolygon(p, reach, nearest);
    }
};

Result<NavMesh> NavMesh::build(std::span<const NavBox> walkable, std::span<const NavBox> obstacles,
                               const NavBuildSettings& settings) {
    if (walkable.empty())
        return Error{"navmesh needs at least one walkable surface"};
    if (auto bad = checkSettings(settings))
        return Error{*bad};
    if (auto bad = checkBoxes(walkable, "walkable"))
        return Error{*bad};
    if (auto bad = checkBoxes(obstacles, "obstacle"))
        return Error{*bad};

    TileInput in;
    rcConfig& config = in.config;
    config.cs = settings.cellSize;
    config.ch = settings.cellSize / 2;
    config.walkableSlopeAngle = settings.maxSlopeDegrees;
    config.walkableHeight = cellsUp(settings.agentHeight, config.ch);
    config.walkableClimb = cellsDown(settings.maxClimb, config.ch);
    config.walkableRadius = cellsUp(settings.agentRadius, config.cs);
    config.borderSize = config.walkableRadius + 3;
    config.maxEdgeLen = static_cast<int>(12.0f / config.cs);
    config.maxSimplificationError = 1.3f;
    config.minRegionArea = 8 * 8;
    config.mergeRegionArea = 20 * 20;
    config.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    config.detailSampleDist = config.cs * 6;
    config.detailSampleMaxError = config.ch;
    in.obstacles = obstacles;
    in.agentHeight = settings.agentHeight;

    for (const NavBox& box : walkable)
        addBox(in.ground, box);
    const int groundVerts = static_cast<int>(in.ground.verts.size() / 3);
    in.groundAreas.assign(in.ground.tris.size() / 3, RC_NULL_AREA);
    rcContext context(false); // no log, no timers: it keeps no state
    rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, in.ground.verts.data(), groundVerts,
                            in.ground.tris.data(), static_cast<int>(in.groundAreas.size()),
                            in.groundAreas.data());

    // The grid spans the walkable boxes and a head's height above them. Its floor sits just under one cell
    // below the lowest top face, so that face keeps its height rather than rounding up by a cell.
    rcCalcBounds(in.ground.verts.data(), groundVerts, in.lower.data(), in.upper.data());
    float lowestTop = std::numeric_limits<float>::max();
    for (const NavBox& box : walkable)
        lowestTop = std::min(lowestTop, box.center.y + box.halfExtents.y);
    in.lower[1] = lowestTop - 1.99f * config.ch;
    in.upper[1] += settings.agentHeight + 2 * config.ch;
    int width = 0, depth = 0;
    rcCalcGridSize(in.lower.data(), in.upper.data(), config.cs, &width, &depth);
    if (width > kMaxGridSide || depth > kMaxGridSide ||
        (in.upper[1] - in.lower[1]) / config.ch >= RC_SPAN_MAX_HEIGHT)
        return Error{
            "level too large for the navmesh cell size (at most 4096 x 4096 cells, 8191 cells high)"};

    const int tilesX = (width + kTileCells - 1) / kTileCells, tilesZ = (depth + kTileCells - 1) / kTileCells;
    // Detour's polygon ids share 22 bits between the tile and the polygon within it.
    const int tileBits = static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(tilesX * tilesZ))));
    const int maxTilePolygons = 1 << std::min(22 - tileBits, 16);
    dtNavMeshParams meshParams{};
    rcVcopy(meshParams.orig, in.lower.data());
    meshParams.tileWidth = meshParams.tileHeight = static_cast<float>(kTileCells) * config.cs;
    meshParams.maxTiles = tilesX * tilesZ;
    meshParams.maxPolys = maxTilePolygons;

    auto impl = std::make_unique<Impl>();
    impl->mesh.reset(dtAllocNavMesh());
    if (!impl->mesh || dtStatusFailed(impl->mesh->init(&meshParams)))
        return buildError("preparing the mesh");
    impl->lower = glm::vec3(std::numeric_limits<float>::max());
    impl->upper = glm::vec3(std::numeric_limits<float>::lowest());
    for (std::optional<Result<TileData>>& built : buildTiles(in, tilesX, tilesZ)) {
        Result<TileData>& tile = *built;
        if (!tile)
            return Error{tile.error()};
        if (!tile->data)
            continue;
        if (tile->polygons > maxTilePolygons)
            return Error{"navmesh too detailed for its tiles"};
        if (dtStatusFailed(impl->mesh->addTile(tile->data.get(), tile->size, DT_TILE_FREE_DATA, 0, nullptr)))
            return buildError("adding a tile");
        static_cast<void>(tile->data.release()); // the mesh owns it now
        impl->polygonCount += tile->polygons;
        impl->lower = glm::min(impl->lower, tile->lower);
        impl->upper = glm::max(impl->upper, tile->upper);
    }
    if (impl->polygonCount == 0)
        return Error{"no walkable area is left once obstacles and agent clearance are taken"};
    impl->query.reset(dtAllocNavMeshQuery());
    if (!impl->query || dtStatusFailed(impl->query->init(impl->mesh.get(), kMaxQueryNodes)))
        return buildError("preparing queries");
    return NavMesh(std::move(impl));
}

NavMesh::NavMesh(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;
NavMesh::~NavMesh() = default;

int NavMesh::polygonCount() const {
    return impl_->polygonCount;
}

std::pair<glm::vec3, glm::vec3> NavMesh::bounds() const {
    return {impl_->lower, impl_->upper};
}

std::optional<glm::vec3> NavMesh::nearestPoint(glm::vec3 p, glm::vec3 searchHalfExtents) const {
    glm::vec3 nearest;
    if (!impl_->nearestPolygon(p, searchHalfExtents, nearest))
        return std::nullopt;
    return nearest;
}

glm::vec3 NavMesh::closestPoint(glm::vec3 p) const {
    glm::vec3 nearest = p;
    impl_->closestPolygon(p, nearest);
    return nearest;
}

std::vector<glm::vec3> NavMesh::findPath(glm::vec3 from, glm::vec3 to) const {
    std::vector<glm::vec3> corners;
    findPath(from, to, corners);
    return corners;
}

void NavMesh::findPath(glm::vec3 from, glm::vec3 to, std::vector<glm::vec3>& corners) const {
    corners.clear();
    glm::vec3 start, goal;
    const dtPolyRef startRef = impl_->nearestPolygon(from, kDefaultSearch, start);
    if (!startRef)
        return;
    const dtPolyRef goalRef = impl_->closestPolygon(to, goal);

    std::array<dtPolyRef, kMaxPathPolygons> path;
    int pathSize = 0;
    impl_->query->findPath(startRef, goalRef, &start.x, &goal.x, &impl_->filter, path.data(), &pathSize,
                           kMaxPathPolygons);

    std::array<float, 3 * kMaxPathCorners> points;
    int pointCount = 0;
    impl_->query->findStraightPath(&start.x, &goal.x, path.data(), pathSize, points.data(), nullptr, nullptr,
                                   &pointCount, kMaxPathCorners);
    for (int i = 0; i < pointCount; ++i)
        corners.emplace_back(points[3 * i], points[3 * i + 1], points[3 * i + 2]);
}

dtNavMesh* NavMesh::detourMesh() const {
    return impl_->mesh.get();
}

} // namespace tz
