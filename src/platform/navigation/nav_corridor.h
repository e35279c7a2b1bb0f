#pragma once
// The corridor an agent walks: the polygons from the one it stands on to the one its target lies on, its
// place in the first of them and the target in the last. Detour's path corridor, as much of it as the crowd
// uses and giving the same results, with a cheaper move for the usual step of a crowd: one that stays on the
// polygon the agent stands on, and on a flat polygon at that, where no search and no height lookup is needed.
#include <DetourNavMeshQuery.h>

#include <vector>

namespace tz {

class NavCorridor {
  public:
    /// Makes room for `maxPath` polygons. [Limit: maxPath > 0]
    void init(int maxPath);

    /// The corridor of polygon `ref` alone, with place and target `pos`, a point on it.
    void reset(dtPolyRef ref, const float* pos);
    /// A new path and its target, in its last polygon; the place stays where it is, in the first.
    void setCorridor(const float* target, const dtPolyRef* polygons, int count);

    /// The corners of the straight path from the place to the target, those within a centimetre of the place
    /// left out: at most `maxCorners` in `verts` (x, y, z each), `flags` and `polygons`. Their count.
    int findCorners(float* verts, unsigned char* flags, dtPolyRef* polygons, int maxCorners,
                    const dtNavMeshQuery& query) const;
    /// Searches a little way ahead for a shorter start of the path and takes it; true when the search found
    /// something.
    bool optimizePathTopology(dtNavMeshQuery& query, const dtQueryFilter& filter);
    /// Moves the place toward `wanted` along the mesh, sliding along its edges, on top of the mesh, the
    /// path's start following; false (nothing moved) when the move cannot be made.
    bool movePosition(const float* wanted, const dtNavMeshQuery& query, const dtQueryFilter& filter);

    const float* getPos() const { return pos_; }
    const float* getTarget() const { return target_; }
    dtPolyRef getFirstPoly() const { return count_ > 0 ? path_[0] : 0; }
    const dtPolyRef* getPath() const { return path_.data(); }
    int getPathCount() const { return count_; }

  private:
    /// True when `point` lies on the first polygon (on the ground plane); its height there in `height` when
    /// the polygon is flat, else `height` is left as it is.
    bool onFirstPolygon(const float* point, const dtNavMeshQuery& query, float& height, bool& flat) const;

    float pos_[3] = {0, 0, 0};
    float target_[3] = {0, 0, 0};
    std::vector<dtPolyRef> path_;
    int count_ = 0;
};

} // namespace tz
