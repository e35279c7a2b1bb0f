/*
 * Threads each bucket's agents into a linked list through next_, so adding one allocates nothing.
 * An id added twice without a clear() between can close its list into a loop.
 */
#include "navigation/agent_grid.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cassert>

namespace tz {

// Twice as many buckets as agents keep the chains short.
AgentGrid::AgentGrid(int maxAgents)
    : first_(dtNextPow2(static_cast<unsigned>(2 * maxAgents)), -1), next_(maxAgents, -1), cellX_(maxAgents),
      cellZ_(maxAgents) {
    assert(maxAgents > 0 && "a grid for no agents");
}

void AgentGrid::clear() {
    // Stale links in next_ do no harm: add() overwrites an agent's link before a bucket leads to
    // it.
    std::fill(first_.begin(), first_.end(), -1);
}

void AgentGrid::add(int id, float x, float z) {
    assert(id >= 0 && id < static_cast<int>(next_.size()) && "agent id out of range");
    cellX_[id] = cellOf(x);
    cellZ_[id] = cellOf(z);
    int& first = first_[bucketOf(cellX_[id], cellZ_[id])];
    next_[id] = first;
    first = id;
}

} // namespace tz
