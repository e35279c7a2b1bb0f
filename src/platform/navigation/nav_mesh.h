#pragma once
// The navigation mesh of a level: its walkable surfaces minus its static solid obstacles, kept clear of them
// by the agent radius. Built once when the level loads, in tiles spread over the machine's cores; then
// queried for nearest points and paths from one thread, as the queries share one search buffer.
#include "platform/result.h"

#include <glm/vec3.hpp>

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

class dtNavMesh; // Detour's mesh, opaque here; only the crowd's implementation reaches it.

namespace tz {

/// An oriented box: a walkable surface (its top face is walked on) or a solid obstacle.
struct NavBox {
    glm::vec3 center{0.0f};      ///< [Units: m]
    glm::vec3 halfExtents{0.0f}; ///< [Units: m] [Limit: x, z > 0; y >= 0]
    float yawDegrees = 0;        ///< Turn about +Y, counter-clockwise seen from above. [Units: degrees]
};

/// How the mesh is built. The agent sizes are those of the largest agent that walks on it.
struct NavBuildSettings {
    /// Clearance kept from obstacles and edges. [Units: m] [Limit: >= 0]
    float agentRadius = 0.3f;
    /// Headroom needed under overhangs. [Units: m] [Limit: > 0]
    float agentHeight = 1.8f;
    /// Grid cell on the ground; the cell height is half of it. [Units: m] [Limit: > 0]
    float cellSize = 0.2f;
    /// Highest step walked up or down. [Units: m] [Limit: >= 0]
    float maxClimb = 0.3f;
    /// Steepest surface walked on. [Units: degrees] [Limit: 0 < value < 90]
    float maxSlopeDegrees = 45;
};

/// A built navigation mesh. Move-only; a `NavCrowd` keeps a reference to it, so it must outlive its crowds
/// and not be moved while they live.
class NavMesh {
  public:
    /// Builds a mesh from walkable boxes (ground and paths, walked on their top faces) minus obstacle boxes
    /// (fences, bins, walls: they clear the mesh under their footprint, from an agent's height below their
    /// bottom up to their top, and the agent radius around it). Heights are kept to a cell height. Gives an
    /// error text for bad boxes or settings, a level too large for the cell size, or no walkable area at all.
    /// [Limit: a grid of at most 4096 x 4096 cells]
    [[nodiscard]] static Result<NavMesh> build(std::span<const NavBox> walkable,
                                               std::span<const NavBox> obstacles,
                                               const NavBuildSettings& settings = {});

    NavMesh(NavMesh&&) noexcept;
    NavMesh& operator=(NavMesh&&) noexcept;
    ~NavMesh();

    /// Number of convex polygons in the mesh. [Limit: >= 1]
    int polygonCount() const;

    /// Smallest and largest corner of the box around the mesh surface. [Units: m]
    std::pair<glm::vec3, glm::vec3> bounds() const;

    /// Nearest point on the mesh to `p` within the search box around it; none when the box holds no mesh.
    /// [Units: m]
    std::optional<glm::vec3> nearestPoint(glm::vec3 p, glm::vec3 searchHalfExtents = {2, 4, 2}) const;

    /// Corners of the straight path from `from` to `to`, both ends included. An unreachable `to` (inside an
    /// obstacle, on an island) ends the path at the nearest reachable point. Empty when `from` is not near
    /// the mesh (within the default search box). [Limit: at most 256 corners]
    std::vector<glm::vec3> findPath(glm::vec3 from, glm::vec3 to) const;
    /// The same corners into `corners`, emptied first and keeping its memory: a walker choosing a new goal
    /// every few seconds asks the heap for nothing.
    void findPath(glm::vec3 from, glm::vec3 to, std::vector<glm::vec3>& corners) const;

    /// The mesh for Detour's parts that walk it (the crowd's queries and corridors), which only read it.
    dtNavMesh* detourMesh() const;

  private:
    friend class NavCrowd;
    struct Impl;

    explicit NavMesh(std::unique_ptr<Impl> impl);

    /// Nearest point on the mesh to `p`: within the default search box, else anywhere on the mesh.
    glm::vec3 closestPoint(glm::vec3 p) const;

    std::unique_ptr<Impl> impl_;
};

} // namespace tz
