#pragma once
// Agents of a crowd by the ground cell that they stand in, to find those near one another without looking at
// every pair. Cells are hashed into a fixed number of buckets, so the grid covers a level of any size and is
// allocated once, when the crowd is made.
#include <vector>

namespace tz {

class AgentGrid {
  public:
    /// About the range within which an agent of the usual size (0.3 m) looks for others: 2.4 m. [Units: m]
    static constexpr float kCellSize = 2.5f;

    /// [Limit: maxAgents > 0]
    explicit AgentGrid(int maxAgents);

    /// Forgets every agent.
    void clear();
    /// Puts agent `id` at (x, z) until the next `clear`. [Limit: 0 <= id < maxAgents] [Units: m]
    void add(int id, float x, float z);

    /// Calls `visit(id)` once for each agent added in a cell that reaches within `range` of (x, z) on either
    /// axis: those nearer than `range` and a few more. [Units: m]
    template <class Visit> void forEachNear(float x, float z, float range, Visit&& visit) const {
        const int x0 = cellOf(x - range), x1 = cellOf(x + range);
        const int z0 = cellOf(z - range), z1 = cellOf(z + range);
        for (int cz = z0; cz <= z1; ++cz)
            for (int cx = x0; cx <= x1; ++cx)
                for (int id = first_[bucketOf(cx, cz)]; id >= 0; id = next_[id])
                    if (cellX_[id] == cx && cellZ_[id] == cz) // another cell may share the bucket
                        visit(id);
    }

  private:
    /// floor(coordinate / kCellSize), without the library's floor: it is called for every agent a few times
    /// per update.
    static int cellOf(float coordinate) {
        const float cells = coordinate / kCellSize;
        const int truncated = static_cast<int>(cells);
        return cells < static_cast<float>(truncated) ? truncated - 1 : truncated;
    }
    int bucketOf(int x, int z) const {
        const auto hash = static_cast<unsigned>(x) * 73856093u ^ static_cast<unsigned>(z) * 19349663u;
        return static_cast<int>(hash & static_cast<unsigned>(first_.size() - 1));
    }

    std::vector<int> first_; // first agent of each bucket, -1 for none; a power of two of them
    std::vector<int> next_;  // next agent of the same bucket, by agent id
    std::vector<int> cellX_, cellZ_;
};

} // namespace tz
