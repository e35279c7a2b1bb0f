/*
 * Decides the keeper's next errand from the scene, the stored prefs and the memory the caller
 * passes in. chooseErrand tries its choices in a fixed order and returns the first that applies:
 * the guide's target, a full bag, an affordable tile, an affordable upgrade, a part-filled bag,
 * dung, coins, and finally waiting. Each choice passes over places the memory still avoids, so a
 * caller that records a place with avoid gets a different errand next time. The times given to
 * avoid and chooseErrand must come from the same clock. The result only describes the errand;
 * carrying it out is left to the caller.
 */
#include "app/bot_errands.h"

#include "app/zoo_reading.h"
#include "economy/ShopPanel.h"
#include "economy/TileManager.h"
#include "economy/ZooShopManager.h"
#include "frame/StoredKeys.h"
#include "platform/button.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/kept_objects.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "player/ArrowManager.h"
#include "player/PlayerShopUpdate.h"
#include "zoo/ZooCageController.h"

#include <algorithm>
#include <optional>

namespace tz {
namespace {

/// A dung piece weighs as much as this many coins when the cleaning is weighed against the collecting.
constexpr int kDungWeight = 3;

/// One thing a shop sells now.
struct Offer {
    // Not owned: an offer lives only while one errand is being chosen.
    GameObject* area;
    std::string button;
    int price;
};

// The stored level is the index of the next price: at level 1 with prices 50, 100, 200 the offer
// costs 100. A missing button, a level at the maximum or a price list that is too short adds
// nothing. The negative test must precede the cast, which would turn -1 into a huge index.
void addOffer(std::vector<Offer>& offers, GameObject* area, const Ref<Button>& button,
              const std::vector<int>& prices, int level) {
    if (!button || level < 0 || level >= kMaxUpgradeLevel || static_cast<size_t>(level) >= prices.size())
        return;
    offers.push_back({area, button->gameObject()->name, prices[static_cast<size_t>(level)]});
}

/// Every upgrade on sale at a shop the keeper can walk into: the keeper's own, behind the hedge of its tile,
/// and the cages'.
std::vector<Offer> upgradesOnSale(Scene& scene) {
    std::vector<Offer> offers;
    if (prefs().getInt(TileManager::kPlayerUpgradeTile, 0) == 1)
        scene.service<KeptObjects<PlayerShopUpdate>>().forEach([&](GameObject* area) {
            const auto* shop = area->getComponent<PlayerShopUpdate>();
            addOffer(
                offers, area, shop->speedBuyButton, shop->speedUpgradeLevelPrice,
                prefs().getInt(keys::PlayerSpeedUpdate_Level.name, keys::PlayerSpeedUpdate_Level.fallback));
            addOffer(
                offers, area, shop->poopBuyButton, shop->poopUpgradeLevelPrice,
                prefs().getInt(keys::PlayerPoopUpdate_Level.name, keys::PlayerPoopUpdate_Level.fallback));
        });
    scene.service<KeptObjects<ZooShopManager>>().forEach([&](GameObject* area) {
        const auto* shop = area->getComponent<ZooShopManager>();
        const ZooCageController* cage = shop->zooCageController.get();
        // A cage's own name is the key that marks it as bought, and the same name with "_Level"
        // holds its upgrade level, so "Cage1" uses "Cage1_Level". Renaming a cage object would
        // lose both.
        if (!cage || prefs().getInt(cage->gameObject()->name, 0) != 1)
            return;
        addOffer(offers, area, shop->buyButton, shop->upgradeLevelPrice,
                 prefs().getInt(cage->gameObject()->name + "_Level", 0));
    });
    return offers;
}

// The candidate with the highest score; the first one wins a tie, and an empty list gives null. A
// winner may still score 0, so callers check the score as well.
template <typename T, typename Score> T* best(const std::vector<T*>& candidates, Score score) {
    T* found = nullptr;
    for (T* c : candidates)
        if (!found || score(c) > score(found))
            found = c;
    return found;
}

Errand errand(Errand::Kind kind, std::string line, GameObject* place) {
    Errand e;
    e.kind = kind;
    e.line = std::move(line);
    e.place = place;
    e.what = place ? place->name : "";
    return e;
}

// Prefers the bin of the cage cleaned last, and otherwise takes the nearest active bin among the
// bought cages. Gives nothing when every such bin is inactive or avoided, and the caller then goes
// on to its next choice.
std::optional<Errand> emptyBag(Scene& scene, const ErrandMemory& memory, double now, const std::string& why) {
    GameObject* bin = memory.lastCleaned ? memory.lastCleaned->dustBin.get() : nullptr;
    if (!bin || !bin->activeInHierarchy() || memory.avoids(bin, now)) {
        // Cleared so that an unusable bin does not compete on distance in the search below.
        bin = nullptr;
        const glm::vec3 here = zoo::keeperPosition();
        for (ZooCageController* cage : zoo::boughtCages(scene)) {
            GameObject* b = cage->dustBin.get();
            if (b && b->activeInHierarchy() && !memory.avoids(b, now) &&
                (!bin ||
                 zoo::groundDistance(b->position(), here) < zoo::groundDistance(bin->position(), here)))
                bin = b;
        }
    }
    if (!bin)
        return std::nullopt;
    const std::string owner = bin->parent() ? " of " + bin->parent()->name : "";
    return errand(Errand::Kind::EmptyBag, "empty bag at " + bin->name + owner + " (" + why + ")", bin);
}

} // namespace

// The end time itself is no longer avoided: with an end of 30, a place is skipped at 29.9 and
// allowed at 30.
bool ErrandMemory::avoids(const GameObject* place, double now) const {
    return std::any_of(avoided.begin(), avoided.end(),
                       [&](const auto& a) { return a.first.get() == place && now < a.second; });
}

// Drops entries whose object is gone, so the list does not keep them. Expired entries may stay,
// since avoids compares the time. A place added twice is avoided until the later of its two times.
void ErrandMemory::avoid(GameObject* place, double until) {
    std::erase_if(avoided, [](const auto& a) { return !a.first; });
    avoided.emplace_back(place, until);
}

GameObject* guideTarget(Scene& scene) {
    GameObject* target = nullptr;
    scene.service<KeptObjects<ArrowManager>>().forEach([&](const GameObject* o) {
        const ArrowManager* arrow = o->getComponent<ArrowManager>();
        // forEach visits every arrow, so the test on target is what makes the first active one
        // win.
        if (!target && arrow->target && arrow->target->activeInHierarchy())
            target = arrow->target.get();
    });
    return target;
}

Errand chooseErrand(Scene& scene, const ErrandMemory& memory, double now) {
    // An avoided target does not end the choice: the keeper does other work until the time runs
    // out.
    if (GameObject* target = guideTarget(scene); target && !memory.avoids(target, now))
        return errand(Errand::Kind::FollowGuide, "follow the guide line to " + target->name, target);

    const int bag = zoo::bagCount(), capacity = zoo::bagCapacity();
    if (bag >= capacity)
        if (auto e = emptyBag(scene, memory, now, "bag full, " + std::to_string(bag) + " dung"))
            return *e;

    const int coins = zoo::balance();
    // Tiles first: each opens more of the zoo, and more visitors with it. The cheapest comes first, so the
    // zoo grows from the entrance outwards as its prices do.
    GameObject* tile = nullptr;
    int tilePrice = 0;
    for (GameObject* place : zoo::placesForSale(scene)) {
        const int price = zoo::remainingPrice(*place);
        // The test for no tile yet is needed because tilePrice starts at 0, and no positive price
        // would be below that. Equal prices keep the earlier place.
        if (price <= coins && !memory.avoids(place, now) && (!tile || price < tilePrice)) {
            tile = place;
            tilePrice = price;
        }
    }
    if (tile)
        return errand(Errand::Kind::StandOnTile,
                      "stand on " + tile->name + " (price " + std::to_string(tilePrice) + ")", tile);

    // The shops are shut while the tutorial runs.
    if (!zoo::tutorialRunning()) {
        std::optional<Offer> upgrade;
        // The memory avoids the whole area, not one button, so avoiding the keeper's shop drops
        // both its speed and its dung upgrade.
        for (const Offer& offer : upgradesOnSale(scene))
            if (offer.price <= coins && !memory.avoids(offer.area, now) &&
                (!upgrade || offer.price < upgrade->price))
                upgrade = offer;
        if (upgrade) {
            Errand e = errand(Errand::Kind::Buy,
                              "walk to " + upgrade->area->name + " for " + upgrade->button + " (price " +
                                  std::to_string(upgrade->price) + ")",
                              upgrade->area);
            // One area can sell two upgrades, so the place alone would not say which to buy.
            e.button = upgrade->button;
            return e;
        }
    }
    // Hired helpers would be bought here, as the next purchase after the upgrades, once the level has a
    // helper hire panel.

    const std::vector<ZooCageController*> cages = zoo::boughtCages(scene);
    const auto dungCount = [](ZooCageController* c) { return static_cast<int>(zoo::dungIn(*c).size()); };
    const auto coinCount = [](ZooCageController* c) { return static_cast<int>(zoo::coinsAt(*c).size()); };
    ZooCageController* dirtiest = best(cages, dungCount);
    ZooCageController* richest = best(cages, coinCount);
    // A part-filled bag is emptied when no bought cage has dung, since the dirtiest then counts 0,
    // or when the cage cleaned last is done. With 4 dung in the bag and that cage clean, the bin
    // comes before another cage holding 6.
    if (bag > 0 && (!dirtiest || dungCount(dirtiest) == 0 ||
                    (memory.lastCleaned && zoo::dungIn(*memory.lastCleaned).empty())))
        if (auto e = emptyBag(scene, memory, now, "cage clean, " + std::to_string(bag) + " dung"))
            return *e;

    // Both cages are null when none is bought; the zeros then keep the branches below from using
    // them.
    const int dung = dirtiest ? dungCount(dirtiest) : 0, pile = richest ? coinCount(richest) : 0;
    // With a weight of 3, 2 dung count as 6: they win against 6 coins and lose against 7.
    if (dung > 0 && dung * kDungWeight >= pile && !memory.avoids(dirtiest->gameObject(), now)) {
        Errand e = errand(Errand::Kind::Clean,
                          "walk to " + dirtiest->gameObject()->name + " (dirtiest, " + std::to_string(dung) +
                              " dung)",
                          dirtiest->gameObject());
        e.cage = dirtiest;
        return e;
    }
    // Also reached when dung outweighs the coins but its cage is being avoided.
    if (pile > 0 && !memory.avoids(richest->gameObject(), now)) {
        Errand e = errand(Errand::Kind::CollectCoins,
                          "collect coins at " + richest->gameObject()->name + " (" + std::to_string(pile) +
                              " coins)",
                          richest->gameObject());
        e.cage = richest;
        return e;
    }
    // The one errand without a place: its pointer is null and its name empty, so callers must
    // check before walking.
    return errand(Errand::Kind::Idle, "wait (nothing to do)", nullptr);
}

} // namespace tz
