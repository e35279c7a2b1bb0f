#pragma once
// An unlock tile: a priced spot on the ground that opens a cage or another part of the zoo once it is paid
// for. While for sale it shows its locked object with the remaining price; while the keeper stands on it, 5
// coins drain into it every 0.05 s through the coin wallet; when the price is paid it shows its unlocked
// object, unlocks its cage and bounces its cubes. Its progress lives under keys made from the tile's object
// name: the name alone is the bought flag, "<name>_currPrice" the remaining price. The tutorial makes tiles
// available one at a time; once it is finished every tile makes itself available when started.
#include "platform/collider.h"
#include "platform/component.h"
#include "platform/easing.h"
#include "platform/named_animation.h"
#include "platform/particle_effect.h"
#include "platform/text_label.h"

#include <vector>

namespace tz {

class ZooCageController;

class TileManager final : public Behaviour {
    TZ_COMPONENT(TileManager)
  public:
    /// Shown while the tile is for sale; its animation is the pop-up played while the keeper pays.
    Ref<GameObject> lockedObject;
    /// Shown once the tile is bought.
    Ref<GameObject> unlockedObject;
    /// The tile's trigger: enabled while for sale, disabled once bought. Unset: the tile's own box trigger.
    Ref<BoxCollider> collider;
    /// The cage the tile unlocks (optional).
    Ref<ZooCageController> zooCage;
    /// True once the tile has been made available (`unlockAll`); until then the trigger does nothing.
    bool isActive = false;
    /// The full price, used while no remaining price is stored. [Units: coins]
    int PriceVal = 0;
    /// Shows the remaining price.
    Ref<TextLabel> PriceValText;
    /// Decorative cubes that bounce when the tile is bought.
    std::vector<Ref<GameObject>> cubeList;
    /// One effect per cube, by index, played with the bounce; cubes without one bounce without it.
    std::vector<Ref<ParticleEffect>> unlockCubeParticle;
    /// Curve of the cube bounce.
    Ease ease_Type = Ease::OutBounce;
    /// An entry point added to the visitor pool's exit points when the tile is bought (optional).
    Ref<GameObject> zooEntry;
    /// For the tile named "PlayerUpgradtionTile" only: the keeper's world z after the purchase. [Units: m]
    float zOffsetPlayer = 0.0f;
    /// The animation of `lockedObject`, taken on creation: enabled while the keeper pays.
    Ref<NamedAnimation> popupAnim;
    /// Made active on start when the stored integer under its own name is 1 (optional).
    Ref<GameObject> helperColliderObject;
    /// The remaining price while the keeper pays. [Units: coins]
    int currentCoin = 0;

    /// The tile whose purchase moves the keeper to `zOffsetPlayer`.
    static constexpr const char* kPlayerUpgradeTile = "PlayerUpgradtionTile";

    void created() override;
    void started() override;
    void triggerEnter(GameObject& other) override;
    void triggerExit(GameObject& other) override;

    /// Makes the tile available and shows its stored state: for sale with its remaining price, or bought.
    void unlockAll();
    /// Shrinks every cube a little and bounces them back.
    void btnClick();

  private:
    /// One draining step (repeating call "MoneyDecreasement").
    void MoneyDecreasement();
    /// Every cube grows back to full size with the bounce curve, with its effect.
    void cubeAnimation();

    bool bought() const;
    int storedRemainingPrice(int fallback) const;
    /// Stores `price` as the remaining price, reads it back into `currentCoin` and shows it.
    void storeRemainingPrice(int price);
    /// Stores the tile as bought and shows it bought.
    void markBought();
    /// The cage's part of a purchase.
    void unlockCage();
    void moveKeeperIfUpgradeTile();
    void addZooEntry();
    void stopDraining();
    void disablePopup();
};

} // namespace tz
