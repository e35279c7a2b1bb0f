/*
 * Moves dung from the ground to a stack and on to a bin; the caller keeps the stack's next free
 * place and passes it in for each piece.
 */
#include "zoo/DungCarrying.h"

#include "platform/collider.h"
#include "platform/named_animation.h"
#include "platform/rigidbody.h"
#include "platform/scene.h"
#include "platform/tweens.h"

namespace tz {

namespace {

/// The pause before an emptied stack leaves the bag, and the flight into the bin. [Units: s]
constexpr float kBinPause = 0.2f;
constexpr float kBinFlight = 0.5f;

} // namespace

void takeOntoStack(GameObject& piece, GameObject* stackParent, glm::vec3& nextPos, float yOffset) {
    if (Rigidbody* body = piece.getComponent<Rigidbody>())
        piece.removeComponent(body);
    if (NamedAnimation* animation = piece.getComponent<NamedAnimation>())
        animation->setEnabled(true);
    if (BoxCollider* box = piece.getComponent<BoxCollider>())
        box->setEnabled(false);
    // The parent changes first because the glide's goal is local to the stack.
    piece.setParent(stackParent, true);
    piece.scene().tweens().localMove(piece, nextPos, kStackGlide);
    // From y 0 with yOffset 0.2, pieces go to 0, 0.2, 0.4; x and z become 0 after the first.
    nextPos = {0.0f, nextPos.y + yOffset, 0.0f};
}

Routine flyIntoBin(Ref<GameObject> poop, Ref<GameObject> target) {
    co_await wait(kBinPause);
    // Either may be gone after the pause; a piece without a bin stays undestroyed here.
    if (!poop || !target)
        co_return;
    poop->scene().tweens().move(*poop, target->position(), kBinFlight, kDefaultEase, [poop] {
        if (poop)
            poop->scene().destroy(poop.get());
    });
}

std::string bagText(int count, int capacity) {
    return std::to_string(count) + " / " + std::to_string(capacity);
}

} // namespace tz
