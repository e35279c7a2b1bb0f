#pragma once
// A small walkable zoo for visitor tests, built in code: a 30 m ground, one cage ("Cage1") with its
// standing places in front, one exit point, the visitor pool and a coin wallet. Visitors walk at 6 m/s, so a
// walk from the exit to the cage takes about 3 s.
#include "economy/CoinManager.h"
#include "frame/StoredKeys.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "support/scene_fixture.h"
#include "support/visitor_template.h"
#include "tutorial/TutorialManager.h"
#include "visitors/CustomerManager.h"
#include "visitors/CustomerPetrol.h"
#include "zoo/ZooCageController.h"

#include <nlohmann/json.hpp>

#include <cassert>
#include <string>
#include <vector>

namespace tz::test {

struct VisitorSceneSetup {
    int poolSize = 3;
    /// Names of the cage's standing places, 4 m apart in front of it.
    std::vector<std::string> placeNames = {"Left_Visitorpos", "Right_Visitorpos"};
    bool withExit = true;
    /// Stored progress before the level starts.
    bool cageBought = true;
    int animalsBeyondFirst = 0;
    int tutorialDone = 1;
    /// The sideways offset range of coins paid from "Left_Visitorpos". [Units: local]
    float moneyRange = 7.0f;
    /// More level objects, appended to the zoo's.
    nlohmann::json extraObjects = nlohmann::json::array();
};

inline nlohmann::json visitorLevel(const VisitorSceneSetup& s) {
    using nlohmann::json;
    json places = json::array(), placeIds = json::array();
    for (size_t i = 0; i < s.placeNames.size(); ++i) {
        const std::string id = "place" + std::to_string(i);
        const float x = -2.0f + 4.0f * static_cast<float>(i);
        places.push_back({{"id", id}, {"name", s.placeNames[i]}, {"position", {x, 0, 6}}});
        placeIds.push_back(id);
    }
    json objects = json::array({
        {{"id", "ground"},
         {"name", "Ground"},
         {"position", {0, -0.1, 0}},
         {"components", {{{"type", "NavSurface"}, {"size", {30, 0.2, 30}}}}}},
        {{"id", "cage"},
         {"name", "Cage1"},
         {"tag", "Zoo"},
         {"position", {0, 0, 10}},
         {"components",
          {{{"type", "ZooCageController"},
            {"customerPos", placeIds},
            {"coinParentObject", "pile"},
            {"totalAnimals", {"animal0", "animal1", "animal2"}},
            {"minMoneyPos", s.moneyRange},
            {"maxMoneyPos", s.moneyRange}}}},
         {"children",
          {{{"id", "pile"}, {"name", "CoinPile"}, {"position", {0, 0, -3}}},
           {{"id", "animal0"}, {"name", "Animal"}, {"active", false}},
           {{"id", "animal1"}, {"name", "Animal"}, {"active", false}},
           {{"id", "animal2"}, {"name", "Animal"}, {"active", false}}}}},
        {{"id", "exit"}, {"name", "HBCustomerEntry_Gate"}, {"position", {0, 0, -10}}},
        visitorTemplate({{"type", "NavAgent"}, {"speed", 6}, {"acceleration", 30}}),
        {{"id", "pool"}, {"name", "Pool"}},
        {{"id", "manager"},
         {"name", "CustomerController"},
         {"components",
          {{{"type", "CustomerManager"},
            {"objectToPool", "visitor"},
            {"amountToPool", s.poolSize},
            {"parentObject", "pool"},
            {"customerExitPosList", s.withExit ? json{"exit"} : json::array()}}}}},
        {{"id", "coin"},
         {"name", "Coin"},
         {"tag", "Money"},
         {"active", false},
         {"components", {{{"type", "Moeny"}}}}},
        {{"id", "screenCoin"}, {"name", "ScreenCoin"}, {"active", false}},
        {{"id", "wallet"},
         {"name", "CoinManager"},
         {"components",
          {{{"type", "CoinManager"},
            {"moneyPrefb", "coin"},
            {"animatedCoinPrefab", "screenCoin"},
            {"target", "wallet"}}}}},
    });
    for (json& p : places)
        objects.push_back(p);
    for (const json& o : s.extraObjects)
        objects.push_back(o);
    return {{"objects", objects}};
}

/// A running visitor scene. The published behaviours and the tutorial's one-shot flag are cleared around it.
class VisitorScene {
  public:
    explicit VisitorScene(const VisitorSceneSetup& setup = {}) {
        resetStatics();
        Prefs& prefs = f.engine().prefs();
        prefs.setInt(keys::TutorialDone.name, setup.tutorialDone);
        prefs.setInt("Cage1", setup.cageBought ? 1 : 0);
        prefs.setInt("Cage1_TotalNo", setup.animalsBeyondFirst);
        f.load(visitorLevel(setup).dump());
        f.activate();
        f.step();
    }
    ~VisitorScene() { resetStatics(); }
    VisitorScene(const VisitorScene&) = delete;
    VisitorScene& operator=(const VisitorScene&) = delete;

    static void resetStatics() {
        CustomerManager::_instance = nullptr;
        CustomerPetrol::_instance = nullptr;
        CoinManager::_instance = nullptr;
        TutorialManager::_instance = nullptr;
    }

    CustomerManager& manager() { return f.component<CustomerManager>("manager"); }
    ZooCageController& cage() { return f.component<ZooCageController>("cage"); }
    GameObject& place(int i) { return f.object("place" + std::to_string(i)); }
    GameObject& exit() { return f.object("exit"); }

    /// The pool's copy `i` (creation order) and its behaviour.
    GameObject& copy(int i) { return *manager().pooledObjects.at(static_cast<size_t>(i)); }
    CustomerPetrol& visitor(int i) { return *copy(i).getComponent<CustomerPetrol>(); }
    /// The child of a copy by its template name ("Happy", "Sad", "Price").
    static GameObject& part(CustomerPetrol& v, const std::string& name) {
        GameObject* found = nullptr;
        v.gameObject()->scene().forEachObject([&](GameObject* o) {
            if (!found && o->name == name && o->isDescendantOf(v.gameObject()))
                found = o;
        });
        assert(found);
        return *found;
    }
    int out() {
        int n = 0;
        for (const Ref<GameObject>& c : manager().pooledObjects)
            n += c->activeSelf() ? 1 : 0;
        return n;
    }

    /// Steps until `done` holds or `limit` seconds have passed; true when it holds.
    template <typename Pred> bool runUntil(Pred done, float limit = 20.0f) {
        const double until = f.scene().time() + limit;
        while (!done()) {
            if (f.scene().time() > until)
                return false;
            f.step();
        }
        return true;
    }
    bool arrive(CustomerPetrol& v) {
        return runUntil([&] { return v.isAssigningNewPos; });
    }
    int coinsInPile() {
        int n = 0;
        for (GameObject* c : f.object("pile").children())
            n += c->activeSelf() ? 1 : 0;
        return n;
    }

    SceneFixture f;
};

} // namespace tz::test
