// Buying the zoo in the built program, from outside: headless runs of level2 driven by scenario scripts,
// checked through the stored settings (`tidyzoo prefs list`, the `prefs` command of a script, SQLite itself)
// and the scene snapshots. A fresh zoo is bought tile by tile with the coins the level starts with, its first
// visitors pay, and both shops sell. (Runs killed while they spend: tests/harness/kill_storm.cpp.)
#include "support/program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ProgramRun;
using test::TempFolder;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

/// What the level's start sets "TotalCoins" to, at every start. [Units: coins]
constexpr int kStartCoins = 100000;
/// Cage1's tile. [Units: coins]
constexpr int kCage1Price = 500;

/// The first price of a shop's list in the shipped level2, as a designer tunes it: the cage shop of Cage1 (an
/// override of its instance) or the keeper's shop.
int firstShopPrice(const char* objectId) {
    std::ifstream in(std::filesystem::path(TIDYZOO_ASSETS_DIR) / "scenes" / "level2.json");
    const auto level = nlohmann::json::parse(in);
    for (const auto& o : level["objects"]) {
        if (o["id"] != objectId)
            continue;
        if (o.contains("overrides"))
            return o["overrides"]["upgradeArea"]["components"]["ZooShopManager"]["upgradeLevelPrice"][0];
        for (const auto& c : o["components"])
            if (c["type"] == "PlayerShopUpdate")
                return c["speedUpgradeLevelPrice"][0];
    }
    ADD_FAILURE() << "no shop " << objectId << " in level2";
    return 0;
}

/// Stored settings as `prefs list` prints them: key -> "int 1", "float 2.5".
using Listing = std::map<std::string, std::string>;

/// The value of a "KEY<TAB>int|float<TAB>VALUE" line, or nothing for any other line.
std::optional<std::pair<std::string, std::string>> listingLine(const std::string& line) {
    const size_t kindAt = line.find('\t');
    const size_t valueAt = kindAt == std::string::npos ? kindAt : line.find('\t', kindAt + 1);
    if (valueAt == std::string::npos)
        return std::nullopt;
    const std::string kind = line.substr(kindAt + 1, valueAt - kindAt - 1);
    if (kind != "int" && kind != "float")
        return std::nullopt;
    return std::pair{line.substr(0, kindAt), kind + " " + line.substr(valueAt + 1)};
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// The listings a run's script printed with `prefs`, in order (each framed by a "--- prefs (" line and a
/// "--- end of prefs" line), and in `others` every other line.
std::vector<Listing> listingsIn(const std::string& err, std::vector<std::string>& others) {
    std::vector<Listing> listings;
    bool inListing = false;
    for (const std::string& line : linesOf(err)) {
        if (line.starts_with("--- prefs (")) {
            listings.emplace_back();
            inListing = true;
        } else if (line == "--- end of prefs") {
            inListing = false;
        } else if (const auto entry = listingLine(line); inListing && entry) {
            listings.back().insert(*entry);
        } else {
            others.push_back(line);
        }
    }
    return listings;
}

/// Listing with `changes` applied.
Listing with(Listing listing, const Listing& changes) {
    for (const auto& [key, value] : changes)
        listing[key] = value;
    return listing;
}

json readSnapshot(const fs::path& file) {
    json snapshot = json::parse(test::readFile(file), nullptr, false);
    EXPECT_FALSE(snapshot.is_discarded()) << file << " is no snapshot";
    return snapshot.is_discarded() ? json::object() : snapshot;
}

/// The list under `key` of a snapshot or one of its objects; an empty list when there is none.
const json& listIn(const json& from, const char* key) {
    static const json none = json::array();
    const auto it = from.find(key);
    return it != from.end() && it->is_array() ? *it : none;
}

/// The object of that id in a snapshot; an empty object when it is missing.
const json& objectIn(const json& snapshot, const std::string& id) {
    static const json none = json::object();
    for (const json& o : listIn(snapshot, "objects"))
        if (o.value("id", "") == id)
            return o;
    ADD_FAILURE() << "no object '" << id << "' in the snapshot";
    return none;
}

bool shown(const json& snapshot, const std::string& id) {
    return objectIn(snapshot, id).value("activeInHierarchy", false);
}

std::string labelText(const json& snapshot, const std::string& id) {
    for (const json& c : listIn(objectIn(snapshot, id), "components"))
        if (c.value("type", "") == "TextLabel")
            return c.value("text", "");
    ADD_FAILURE() << "object '" << id << "' has no TextLabel";
    return "";
}

/// Coins (objects tagged "Money") lying active under `parent`.
int coinsUnder(const json& snapshot, const std::string& parent) {
    int coins = 0;
    for (const json& o : listIn(snapshot, "objects"))
        if (o.value("tag", "") == "Money" && o.value("activeInHierarchy", false) && o["parent"] == parent)
            ++coins;
    return coins;
}

class PurchaseRun : public testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    fs::path at(const std::string& name) const { return dir_.path() / name; }

    /// Runs the program with `args` to its end.
    ProgramRun tidyzoo(const std::vector<std::string>& args) const {
        return test::runProgram(args, dir_.path());
    }

    void store(const fs::path& data, const std::string& key, int value) const {
        const ProgramRun r =
            tidyzoo({"prefs", "set", key, "int", std::to_string(value), "--data-dir", data.string()});
        ASSERT_EQ(r.status, 0) << r.err;
    }

    /// The stored settings through `tidyzoo prefs list`, which must read the file without a word.
    Listing stored(const fs::path& data) const {
        const ProgramRun r = tidyzoo({"prefs", "list", "--data-dir", data.string()});
        EXPECT_EQ(r.status, 0);
        EXPECT_THAT(r.err, IsEmpty());
        Listing listing;
        for (const std::string& line : linesOf(r.out)) {
            const auto entry = listingLine(line);
            EXPECT_TRUE(entry) << "not a listing line: " << line;
            if (entry)
                listing.insert(*entry);
        }
        return listing;
    }

    fs::path writeScript(const std::string& name, const std::string& text) const {
        fs::path file = at(name);
        std::ofstream(file) << text;
        return file;
    }

    TempFolder dir_{"tidyzoo-purchase-run"};
};

TEST_F(PurchaseRun, FreshZooIsBoughtWithCoinsAloneAndItsVisitorsPay) {
    const fs::path data = at("data");
    store(data, "TutorialDone", 1);
    const std::string dir = dir_.path().string();
    const fs::path script = writeScript("purchase.txt", R"(# The splash, then the level: one frame plus 5 s.
wait 5.5
# The entrance tile, 200 coins: 5 coins every 0.05 s from 0.1 s after the keeper steps on.
walk_to 0 -21
wait 2.5
prefs
# Cage1's tile, 500 coins. Its coin pile lies under it: the keeper leaves before visitors pay there.
walk_to -1.2 -6
wait 5.5
prefs
# Cage1's shop sells a second animal.
walk_to -0.9 -10.4
wait 0.5
snapshot )" + dir + R"(/shop.json
click CageShopBuy
prefs
wait 30
snapshot )" + dir + R"(/paid.json
# Round the cages on the west: on the main path the tiles of each pair of cages leave no room between them.
walk_to -1.5 -12.5
walk_to -15 -12.5
walk_to -15 30
# The keeper's upgrade tile, 1000 coins: bought, it puts the keeper past the hedge, by the keeper's shop.
walk_to 0 29.8
wait 10.5
prefs
snapshot )" + dir + R"(/past-hedge.json
walk_to 0 35
wait 0.5
click SpeedBuy
prefs
snapshot )" + dir + R"(/end.json
)");
    const ProgramRun run =
        tidyzoo({"--headless", "--seed", "7", "--data-dir", data.string(), "--script", script.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, Not(HasSubstr("Not Enough Coins")));

    std::vector<std::string> others; // a walk that gave up, a click that found no button
    const std::vector<Listing> seen = listingsIn(run.err, others);
    EXPECT_THAT(others, IsEmpty());
    ASSERT_EQ(seen.size(), 5u) << run.err;

    // Nothing but the prices leaves the balance: the keeper touches no coin and no other tile on the way.
    int balance = kStartCoins;
    const auto pay = [&balance](int price) { return "int " + std::to_string(balance -= price); };
    const Listing entrance = {{"TotalCoins", pay(200)},
                              {"TutorialDone", "int 1"},
                              {"ZooEntrance", "int 1"},
                              {"ZooEntrance_currPrice", "int 0"}};
    const Listing cage = with(entrance, {{"Cage1", "int 1"},
                                         {"Cage1_currPrice", "int 0"},
                                         {"TotalCoins", pay(kCage1Price)},
                                         {"TotalZooUnlock", "int 1"}});
    const int animalPrice = firstShopPrice("cage1"), speedPrice = firstShopPrice("playerShop");
    const Listing animal =
        with(cage, {{"Cage1_Level", "int 1"}, {"Cage1_TotalNo", "int 1"}, {"TotalCoins", pay(animalPrice)}});
    const Listing keeperTile = with(animal, {{"PlayerUpgradtionTile", "int 1"},
                                             {"PlayerUpgradtionTile_currPrice", "int 0"},
                                             {"TotalCoins", pay(1000)}});
    const Listing speed = with(keeperTile, {{"PlayerCurrentSpeed", "int 3"},
                                            {"PlayerSpeedUpdate_Level", "int 1"},
                                            {"TotalCoins", pay(speedPrice)}});
    EXPECT_EQ(seen[0], entrance);
    EXPECT_EQ(seen[1], cage);
    EXPECT_EQ(seen[2], animal);
    EXPECT_EQ(seen[3], keeperTile);
    EXPECT_EQ(seen[4], speed);
    EXPECT_EQ(stored(data), speed) << "what the run left stored";

    // The cage came with its first animal; the shop's panel showed the price of the second.
    const json shop = readSnapshot(at("shop.json"));
    EXPECT_TRUE(shown(shop, "cage1/animal1"));
    EXPECT_FALSE(shown(shop, "cage1/animal2"));
    EXPECT_TRUE(shown(shop, "cage1/shopPanel"));
    EXPECT_EQ(labelText(shop, "cage1/shopBuyPrice"), std::to_string(animalPrice));

    const json paid = readSnapshot(at("paid.json"));
    EXPECT_TRUE(shown(paid, "cage1/animal2"));
    EXPECT_GT(coinsUnder(paid, "cage1/coinPile"), 0)
        << "no visitor paid at Cage1 by " << paid["time"] << " s";

    const json pastHedge = readSnapshot(at("past-hedge.json"));
    EXPECT_NEAR(objectIn(pastHedge, "player").value("position", std::vector<double>(3))[2], 33.2, 0.01);

    const json end = readSnapshot(at("end.json"));
    EXPECT_TRUE(shown(end, "cage1/animal2"));
    EXPECT_TRUE(shown(end, "playerShopPanel"));
    EXPECT_EQ(labelText(end, "speedValue"), "3");
}

} // namespace
} // namespace tz
