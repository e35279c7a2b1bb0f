#pragma once
// What the built-in player reads of the zoo to decide: the balance, the bag, the priced places, the dung in
// a cage and the coins in its pile. Reading only: the player changes the game through its input alone.
#include <glm/vec3.hpp>
#include <vector>

namespace tz {

class Scene;
class GameObject;
class ZooCageController;

namespace zoo {

/// The stored coin balance, read as every purchase reads it. [Units: coins]
int balance();
bool tutorialRunning();
/// Dung pieces in the keeper's bag, and how many it holds. [Units: dung pieces]
int bagCount();
int bagCapacity();
/// The keeper, once the level runs; none in the splash.
GameObject* keeper();
glm::vec3 keeperPosition();

/// A tile or unlock spot that stands for sale now: shown, available and not bought.
bool forSale(const GameObject& place);
/// What is left to pay on a tile or unlock spot. [Units: coins]
int remainingPrice(const GameObject& place);
/// Every tile and unlock spot for sale, in scene order.
std::vector<GameObject*> placesForSale(Scene& scene);

/// Cages whose bought flag is set, in scene order.
std::vector<ZooCageController*> boughtCages(Scene& scene);
/// The dung lying in the cage, in the order it was dropped.
std::vector<GameObject*> dungIn(const ZooCageController& cage);
/// The coins lying in the cage's pile.
std::vector<GameObject*> coinsAt(const ZooCageController& cage);

/// Distance on the ground, heights left out. [Units: m]
float groundDistance(glm::vec3 a, glm::vec3 b);

} // namespace zoo
} // namespace tz
