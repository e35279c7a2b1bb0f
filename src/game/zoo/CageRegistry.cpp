#include "zoo/CageRegistry.h"

#include "platform/game_object.h"
#include "zoo/ZooCageController.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace tz {
namespace {

/// The object's place in the scene's depth-first walk: its index among the roots, then each index among a
/// parent's children on the way down. A walk visits objects in the lexicographic order of these.
std::vector<std::size_t> treePosition(const GameObject& object) {
    const auto indexIn = [](const auto& siblings, const GameObject* o) {
        return static_cast<std::size_t>(
            std::distance(siblings.begin(), std::find(siblings.begin(), siblings.end(), o)));
    };
    std::vector<std::size_t> position;
    for (const GameObject* o = &object; o; o = o->parent())
        position.push_back(o->parent() ? indexIn(o->parent()->children(), o)
                                       : indexIn(o->scene().roots(), o));
    std::reverse(position.begin(), position.end());
    return position;
}

} // namespace

void CageRegistry::add(ZooCageController& cage) {
    // Cages come alive in scene order as the level starts: the search from the back ends at once then.
    const std::vector<std::size_t> position = treePosition(*cage.gameObject());
    auto at = cages_.end();
    while (at != cages_.begin() && position < treePosition(*(*std::prev(at))->gameObject()))
        --at;
    cages_.insert(at, &cage);
}

void CageRegistry::remove(ZooCageController& cage) {
    std::erase(cages_, &cage);
}

bool CageRegistry::listed(const ZooCageController& cage) {
    const GameObject& o = *cage.gameObject();
    return o.activeInHierarchy() && !o.destroyPending();
}

} // namespace tz
