// A hired helper in the built program, from outside: a headless run of level2 buys the entrance and the first
// pair of cages with coins, hires the pair's helper with a click and then only waits. Snapshots show the
// helper keeping both cages clean by itself while visitors pay; a restart finds it hired where it was hired.
#include "support/program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ProgramRun;
using test::TempFolder;

/// Snapshots taken while the helper works alone. [Units: s of game time between them]
constexpr int kSnapshots = 24;
constexpr int kSnapshotEvery = 10;

const json* component(const json& object, const char* type) {
    for (const json& c : object["components"])
        if (c["type"] == type)
            return &c;
    return nullptr;
}

/// What one snapshot tells about the first pair of cages and its helper.
struct PairState {
    double time = 0;
    std::size_t dung[2] = {0, 0}; // dung listed in Cage1 and Cage2
    std::size_t coins = 0;        // coins lying in the two cages' piles
    bool helperActive = false;
    double helperX = 0;
};

PairState readPair(const fs::path& file) {
    std::ifstream in(file);
    const json snapshot = json::parse(in);
    PairState s;
    s.time = snapshot["time"];
    for (const json& o : snapshot["objects"]) {
        const std::string id = o["id"];
        if (const json* cage = component(o, "ZooCageController"); cage && (id == "cage1" || id == "cage2"))
            s.dung[id == "cage1" ? 0 : 1] = (*cage)["animalDungList"].size();
        if (o["parent"] == "cage1/coinPile" || o["parent"] == "cage2/coinPile")
            s.coins += o["active"].get<bool>() ? 1 : 0;
        if (id == "helper1") {
            s.helperActive = o["active"];
            s.helperX = o["position"][0];
        }
    }
    return s;
}

class HelpersRunTest : public testing::Test {
  protected:
    ProgramRun tidyzoo(std::vector<std::string> args) const {
        args.insert(args.end(), {"--data-dir", data.string()});
        return test::runProgram(args, scratch.path());
    }
    fs::path write(const char* name, const std::string& text) const {
        fs::path file = scratch.path() / name;
        std::ofstream(file) << text;
        return file;
    }

    TempFolder scratch{"tidyzoo-helpers"};
    fs::path data = scratch.path() / "data";
};

TEST_F(HelpersRunTest, AHiredHelperKeepsItsCagesCleanByItselfAndIsThereAfterARestart) {
    ASSERT_FALSE(scratch.path().empty());
    ASSERT_EQ(tidyzoo({"prefs", "set", "TutorialDone", "int", "1"}).status, 0);

    // The splash takes 5 s; then the entrance (200), Cage1 (500) and Cage2 (1,500) by standing on their
    // tiles.
    std::string script = "wait 6\n"
                         "walk_to 0 -21\nwait 3\n"
                         "walk_to -1.6 -6\nwait 6\n"
                         "walk_to 1.6 -6\nwait 16\n"
                         "walk_to HelperHireZone\nwait 1\n"
                         "click HelperBuy1\nprefs\n";
    for (int i = 0; i < kSnapshots; ++i)
        script += "wait " + std::to_string(kSnapshotEvery) + "\nsnapshot " +
                  (scratch.path() / ("work" + std::to_string(i) + ".json")).string() + "\n";
    const ProgramRun work =
        tidyzoo({"--headless", "--seed", "3", "--script", write("work.txt", script).string()});
    ASSERT_EQ(work.status, 0) << work.err;
    EXPECT_NE(work.err.find("Helper1\tint\t1"), std::string::npos) << work.err;
    // 100000 at the start, less three tiles and one hire of 1,000.
    EXPECT_NE(work.err.find("TotalCoins\tint\t96800"), std::string::npos) << work.err;

    std::vector<PairState> states;
    states.reserve(kSnapshots);
    for (int i = 0; i < kSnapshots; ++i)
        states.push_back(readPair(scratch.path() / ("work" + std::to_string(i) + ".json")));
    for (int cage = 0; cage < 2; ++cage) {
        SCOPED_TRACE("Cage" + std::to_string(cage + 1));
        bool dirtied = false, cleanedAfter = false;
        for (const PairState& s : states) {
            EXPECT_LE(s.dung[cage], 6u) << "at " << s.time << " s: the helper keeps up";
            dirtied = dirtied || s.dung[cage] > 0;
            cleanedAfter = cleanedAfter || (dirtied && s.dung[cage] == 0);
        }
        EXPECT_TRUE(dirtied) << "the animals drop dung";
        EXPECT_TRUE(cleanedAfter) << "and the helper takes it away";
    }
    EXPECT_GT(states.back().coins, states.front().coins) << "visitors pay into the piles";
    ASSERT_TRUE(states.back().helperActive);

    // A restart: the helper is hired and set up again at its stored position, before it walks off.
    const std::string restart = "wait 5.1\nsnapshot " + (scratch.path() / "restart.json").string() + "\n";
    const ProgramRun again =
        tidyzoo({"--headless", "--seed", "4", "--script", write("again.txt", restart).string()});
    ASSERT_EQ(again.status, 0) << again.err;
    const ProgramRun stored = tidyzoo({"prefs", "get", "Helper1_x"});
    const PairState after = readPair(scratch.path() / "restart.json");
    ASSERT_TRUE(after.helperActive);
    const double storedX = std::stod(stored.out);
    const double walked = 4.0 * after.time + 0.5; // at its speed since the level started [Units: m]
    EXPECT_NEAR(after.helperX, storedX, walked);
    EXPECT_LT(after.time, 1.0);
}

} // namespace
} // namespace tz
