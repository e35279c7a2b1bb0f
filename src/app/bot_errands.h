#pragma once
// What the built-in player does next. It looks at the zoo as a player looks at the screen and picks one
// errand: follow the guide line while it is shown, empty a full bag, stand on the cheapest tile it can pay
// for, buy the cheapest upgrade it can pay for, empty the bag once the cage it cleaned is clean, then clean
// the dirtiest cage or collect the fullest coin pile, whichever has more waiting.
#include "platform/object.h"

#include <string>
#include <vector>

namespace tz {

class Scene;
class GameObject;
class ZooCageController;

struct Errand {
    enum class Kind { FollowGuide, StandOnTile, Clean, EmptyBag, CollectCoins, Buy, Idle };
    Kind kind = Kind::Idle;
    /// The decision as the player prints it.
    std::string line;
    /// Where it leads: the guide line's target, the tile, the cage, the dustbin, the shop area.
    Ref<GameObject> place;
    /// The place's name, for the lines printed after it is gone.
    std::string what;
    /// Clean and CollectCoins: the cage.
    Ref<ZooCageController> cage;
    /// Buy: the button to press there.
    std::string button;
};

/// What the choice remembers of the errands before.
struct ErrandMemory {
    /// The cage cleaned last: once it is clean, the bag is emptied at its dustbin.
    Ref<ZooCageController> lastCleaned;
    /// Places the player could not get to or use, left alone until the time given. [Units: s]
    std::vector<std::pair<Ref<GameObject>, double>> avoided;

    bool avoids(const GameObject* place, double now) const;
    void avoid(GameObject* place, double until);
};

/// The guide line's target while the line is shown; none while it is hidden.
GameObject* guideTarget(Scene& scene);

/// The next errand for the keeper in `scene` at game time `now`. [Units: s]
Errand chooseErrand(Scene& scene, const ErrandMemory& memory, double now);

} // namespace tz
