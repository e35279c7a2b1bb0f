// The invariant checker on a small zoo of real parts: the wallet with its coin pools, a cage's pile and a
// visitor pool. Each case breaks one rule as a fault of the game would, and the checker must stop the run
// (at once for a coin's event, else at the next whole game second) with a message that names the rule; a
// zoo that keeps the rules runs on.
#include "app/invariant_checker.h"
#include "economy/CoinManager.h"
#include "frame/StoredKeys.h"
#include "platform/game_object.h"
#include "platform/prefs.h"
#include "support/scene_fixture.h"
#include "support/visitor_template.h"
#include "support/wallet_objects.h"
#include "visitors/CustomerManager.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace tz {
namespace {

using test::SceneFixture;

const std::string kLevel = std::string(R"({"objects": [)") + test::kWalletObjects + R"(
    {"id": "pile", "position": [0, 0, 5]},
    {"id": "face", "position": [2, 1.5, 3]},
    {"id": "visitors"},
    {"id": "visitorManager",
     "components": [{"type": "CustomerManager", "objectToPool": "visitor", "amountToPool": 2,
                     "parentObject": "visitors"}]},
)" + test::visitorTemplate().dump() +
                           "]}";

struct Case {
    const char* name;
    std::function<void(SceneFixture&, CoinManager&)> fault;
    const char* message; ///< none: the rules hold
};

void pay(SceneFixture& f, CoinManager& wallet, int amount) {
    wallet.AddCoins(&f.object("face"), amount, &f.object("pile"), false, 0.0f, 0.0f);
}

TEST(InvariantCheckerTest, StopsTheRunAtTheFirstBrokenRuleAndNamesIt) {
    const Case cases[] = {
        {"coins laid, collected and credited, a payment",
         [](SceneFixture& f, CoinManager& wallet) {
             pay(f, wallet, 10);
             wallet.animateMoney(f.object("pile").child(0));
             wallet.deductCoin(-30);
         },
         nullptr},
        {"a coin laid and collected again while its first flight is in the air",
         [](SceneFixture& f, CoinManager& wallet) {
             pay(f, wallet, 5);
             GameObject* coin = f.object("pile").child(0);
             wallet.animateMoney(coin);         // back in the pool as it flies
             wallet.coinsQueue.assign(1, coin); // the pool's only coin: the next payment lays it again
             pay(f, wallet, 5);
             wallet.animateMoney(coin);
         },
         nullptr},
        {"the balance written past the wallet",
         [](SceneFixture& f, CoinManager&) {
             Prefs& prefs = f.engine().prefs();
             prefs.setInt(keys::TotalCoins.name, prefs.getInt(keys::TotalCoins.name) + 50);
         },
         "the stored balance is"},
        {"a laid coin gone from its pile",
         [](SceneFixture& f, CoinManager& wallet) {
             pay(f, wallet, 5);
             f.object("pile").child(0)->setActive(false);
         },
         "a coin laid in a pile left it without being collected"},
        {"a coin collected twice",
         [](SceneFixture& f, CoinManager& wallet) {
             pay(f, wallet, 5);
             GameObject* coin = f.object("pile").child(0);
             wallet.animateMoney(coin);
             coin->setParent(&f.object("pile"));
             wallet.animateMoney(coin);
         },
         "the keeper collected a coin that was not laid in a pile"},
        {"a destroyed coin in the pool",
         [](SceneFixture& f, CoinManager& wallet) { f.scene().destroy(wallet.coinsQueue.front().get()); },
         "the world coin pool holds a destroyed coin"},
        {"a position that is not a number",
         [](SceneFixture& f, CoinManager&) {
             f.object("pile").setPosition(glm::vec3(std::numeric_limits<float>::quiet_NaN()));
         },
         "an object's position is not a number"},
        {"objects without bound",
         [](SceneFixture& f, CoinManager&) {
             for (int i = 0; i < InvariantChecker::kMaxObjects; ++i)
                 f.scene().createObject("litter");
         },
         "objects, more than"},
        {"a visitor pool that grows",
         [](SceneFixture& f, CoinManager&) {
             f.component<CustomerManager>("visitorManager")
                 .pooledObjects.push_back(f.scene().instantiate(f.object("visitor"), &f.object("visitors")));
         },
         "the visitor pool holds 3 visitors, made for 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneFixture f;
        f.load(kLevel);
        f.activate();
        InvariantChecker checker(nullptr, [&f] { return &f.scene(); });
        f.engine().frameInput = &checker;
        f.step(2); // the checker takes the balance as the level's first frame left it
        testing::internal::CaptureStderr();
        c.fault(f, f.component<CoinManager>("wallet"));
        f.step(120); // two seconds, or fewer frames run once the checker has stopped the run
        const std::string said = testing::internal::GetCapturedStderr();
        f.engine().frameInput = nullptr;

        EXPECT_EQ(checker.broken(), c.message != nullptr) << said;
        if (c.message) {
            EXPECT_NE(said.find("tidyzoo: invariant broken at level time "), std::string::npos) << said;
            EXPECT_NE(said.find(c.message), std::string::npos) << said;
        }
    }
}

} // namespace
} // namespace tz
