/*
 * Answers questions about the state of the zoo from three sources: stored settings, the player
 * singleton and the live scene objects. Nothing is cached, so each call reflects the moment it is
 * made, and the returned pointers are borrowed from the scene.
 */
#include "app/zoo_reading.h"

#include "economy/TileManager.h"
#include "economy/UnlockPrice.h"
#include "economy/UnlockSpotManager.h"
#include "frame/StoredKeys.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/kept_objects.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "player/PlayerManager.h"
#include "zoo/ZooCageController.h"

#include <glm/geometric.hpp>

namespace tz::zoo {

int balance() {
    return prefs().getInt(keys::TotalCoins.name, keys::TotalCoins.fallback);
}

// An absent or zero flag, given a fallback of 0, means the tutorial is still running.
bool tutorialRunning() {
    return prefs().getInt(keys::TutorialDone.name, keys::TutorialDone.fallback) == 0;
}

int bagCount() {
    return PlayerManager::_instance ? PlayerManager::_instance->tempDungCounter : 0;
}

int bagCapacity() {
    return prefs().getInt(keys::MaxDungCollect.name, keys::MaxDungCollect.fallback);
}

GameObject* keeper() {
    PlayerManager* player = PlayerManager::_instance.get();
    return player && player->gameObject()->activeInHierarchy() ? player->gameObject() : nullptr;
}

// Without a keeper this is the origin, which a real position could equal; keeper() tells the two
// apart.
glm::vec3 keeperPosition() {
    const GameObject* k = keeper();
    return k ? k->position() : glm::vec3(0.0f);
}

bool forSale(const GameObject& place) {
    if (!place.activeInHierarchy() || place.destroyPending())
        return false;
    if (prefs().getInt(unlock::boughtKey(place), 0) == 1)
        return false;
    // An object with a TileManager is judged as a tile and the unlock spot test is not reached.
    if (const auto* tile = place.getComponent<TileManager>())
        return tile->isActive && tile->lockedObject && tile->lockedObject->activeInHierarchy();
    return place.getComponent<UnlockSpotManager>() != nullptr;
}

int remainingPrice(const GameObject& place) {
    int full = 0;
    if (const auto* tile = place.getComponent<TileManager>())
        full = tile->PriceVal;
    else if (const auto* spot = place.getComponent<UnlockSpotManager>())
        full = spot->priceCoins;
    // The full price stands in until a remainder is stored: a place priced 100 gives 100, and 40
    // once 40 is stored.
    return prefs().getInt(unlock::remainingPriceKey(place), full);
}

std::vector<GameObject*> placesForSale(Scene& scene) {
    std::vector<GameObject*> places;
    scene.service<KeptObjects<TileManager, UnlockSpotManager>>().forEach([&](GameObject* o) {
        if (forSale(*o))
            places.push_back(o);
    });
    return places;
}

std::vector<ZooCageController*> boughtCages(Scene& scene) {
    std::vector<ZooCageController*> cages;
    scene.service<KeptObjects<ZooCageController>>().forEachComponent([&](ZooCageController* cage) {
        // A cage's flag is stored under its object's name, so renaming the object loses the
        // purchase.
        if (prefs().getInt(cage->gameObject()->name, 0) == 1)
            cages.push_back(cage);
    });
    return cages;
}

std::vector<GameObject*> dungIn(const ZooCageController& cage) {
    std::vector<GameObject*> dung;
    // The reference is tested first, since a listed piece may be gone already.
    for (const Ref<GameObject>& piece : cage.animalDungList)
        if (piece && piece->activeInHierarchy() && !piece->destroyPending())
            dung.push_back(piece.get());
    return dung;
}

std::vector<GameObject*> coinsAt(const ZooCageController& cage) {
    std::vector<GameObject*> coins;
    if (!cage.coinParentObject)
        return coins;
    // Inactive coins are skipped because CoinManager can leave a collected coin under its pile
    // while it waits in the pool.
    for (GameObject* coin : cage.coinParentObject->children())
        if (coin->tag == "Money" && coin->activeInHierarchy())
            coins.push_back(coin);
    return coins;
}

// For (0, 5, 0) and (3, 1, 4) the result is 5; the height difference of 4 does not count.
float groundDistance(glm::vec3 a, glm::vec3 b) {
    return glm::length(glm::vec3(a.x - b.x, 0.0f, a.z - b.z));
}

} // namespace tz::zoo
