#pragma once
// How a dung piece is carried, by the keeper and by hired helpers alike: taken out of the world onto a
// carrier's stack, a column above the stack's origin, and later flown from the stack into a dustbin, where it
// is destroyed.
#include "platform/game_object.h"
#include "platform/routine.h"

#include <glm/vec3.hpp>
#include <string>

namespace tz {

/// How long a taken piece glides onto its place in the stack. [Units: s]
inline constexpr float kStackGlide = 0.75f;

/// Takes `piece` onto the stack under `stackParent`: its physics body goes, its animation starts, its box
/// stops sensing, and it glides to `nextPos` (local to the stack), which then moves up by `yOffset` for the
/// next piece.
void takeOntoStack(GameObject& piece, GameObject* stackParent, glm::vec3& nextPos, float yOffset);

/// Waits 0.2 s, then flies `poop` to where `target` stands in 0.5 s and destroys it on arrival. Started once
/// per stacked piece when a bag is emptied.
Routine flyIntoBin(Ref<GameObject> poop, Ref<GameObject> target);

/// "count / capacity", as a bag's label shows it.
std::string bagText(int count, int capacity);

} // namespace tz
