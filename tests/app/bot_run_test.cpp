// The built-in player from outside: headless runs of level2 with `--bot`, checked through what they leave in
// the stored settings (`tidyzoo prefs list`) and the decisions they print. A run of ten game minutes opens
// the zoo, buys cages and upgrades with the coins the level starts with, and prints one line per decision.
#include "support/program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace tz {
namespace {

using test::ProgramRun;
using test::runProgram;
using test::TempFolder;
using testing::StartsWith;

/// What the level's start sets the balance to, and what the entrance and the first two cages cost.
/// [Units: coins]
constexpr int kStartCoins = 100000;
constexpr int kFirstTiles = 200 + 500 + 1500;

/// Stored int settings as `prefs list` prints them.
std::map<std::string, int> storedInts(const std::string& listing) {
    std::map<std::string, int> ints;
    std::istringstream in(listing);
    for (std::string key, kind, value; in >> key >> kind >> value;)
        if (kind == "int")
            ints[key] = std::stoi(value);
    return ints;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct BotStart {
    std::uint64_t seed;
    /// Starts from an empty data folder, so the run begins with the first-run tutorial; otherwise the
    /// tutorial is marked done first.
    bool withTutorial;
};

void PrintTo(const BotStart& start, std::ostream* out) {
    *out << "seed " << start.seed << (start.withTutorial ? ", from an empty folder" : ", tutorial done");
}

class BotRun : public testing::TestWithParam<BotStart> {
  protected:
    ProgramRun run(const std::vector<std::string>& args) {
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--data-dir", data()});
        return runProgram(all, scratch_.path());
    }
    std::string data() const { return (scratch_.path() / "data").string(); }

    TempFolder scratch_{"tidyzoo-bot"};
};

TEST_P(BotRun, TenMinutesBuyTilesAndUpgradesWithOneLinePerDecision) {
    const BotStart start = GetParam();
    ASSERT_FALSE(scratch_.path().empty());
    if (!start.withTutorial) {
        ASSERT_EQ(run({"prefs", "set", "TutorialDone", "int", "1"}).status, 0);
    }

    const ProgramRun game =
        run({"--headless", "--bot", "--seed", std::to_string(start.seed), "--seconds", "600"});
    ASSERT_EQ(game.status, 0) << game.err;
    const std::vector<std::string> lines = linesOf(game.err);
    EXPECT_GT(lines.size(), 10u);
    for (const std::string& line : lines) {
        EXPECT_THAT(line, StartsWith("bot: ")) << "the bot gave up a walk or found no button";
    }

    const ProgramRun listing = run({"prefs", "list"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    std::map<std::string, int> stored = storedInts(listing.out);
    EXPECT_EQ(stored["TutorialDone"], 1);
    for (const char* tile : {"ZooEntrance", "Cage1", "Cage2"}) {
        EXPECT_EQ(stored[tile], 1) << tile << " not bought\n" << listing.out;
    }
    int cageUpgrades = 0;
    for (const auto& [key, value] : stored)
        if (key.starts_with("Cage") && key.ends_with("_Level"))
            cageUpgrades += value;
    EXPECT_GE(cageUpgrades, 1) << listing.out;
    EXPECT_LT(stored["TotalCoins"], kStartCoins - kFirstTiles) << "the purchases were not paid for";
}

TEST_F(BotRun, AWatchingScriptTakesPicturesWhileTheBotPlays) {
    ASSERT_FALSE(scratch_.path().empty());
    const std::filesystem::path script = scratch_.path() / "watch.txt", picture = scratch_.path() / "bot.png";
    std::ofstream(script) << "wait 20\nscreenshot " << picture.string() << "\n";
    const ProgramRun game =
        run({"--headless", "--bot", "--seed", "3", "--size", "108x192", "--script", script.string()});
    ASSERT_EQ(game.status, 0) << game.err;
    EXPECT_THAT(game.err, StartsWith("bot: "));
    EXPECT_TRUE(std::filesystem::exists(picture));
}

INSTANTIATE_TEST_SUITE_P(Seeds, BotRun,
                         testing::Values(BotStart{1, false}, BotStart{2, false}, BotStart{4, true},
                                         BotStart{5, true}, BotStart{6, true}),
                         [](const testing::TestParamInfo<BotStart>& info) {
                             return (info.param.withTutorial ? "FromEmptyFolderSeed" : "TutorialDoneSeed") +
                                    std::to_string(info.param.seed);
                         });

TEST(BotRunRepeat, TheSameSeedPlaysTheSameGame) {
    std::vector<std::string> decisions, settings;
    for (int i = 0; i < 2; ++i) {
        TempFolder scratch("tidyzoo-bot-repeat");
        ASSERT_FALSE(scratch.path().empty());
        const std::string data = (scratch.path() / "data").string();
        ASSERT_EQ(runProgram({"prefs", "set", "TutorialDone", "int", "1", "--data-dir", data}, scratch.path())
                      .status,
                  0);
        const ProgramRun game = runProgram(
            {"--headless", "--bot", "--seed", "7", "--seconds", "240", "--data-dir", data}, scratch.path());
        ASSERT_EQ(game.status, 0) << game.err;
        decisions.push_back(game.err);
        settings.push_back(runProgram({"prefs", "list", "--data-dir", data}, scratch.path()).out);
    }
    EXPECT_EQ(decisions[0], decisions[1]);
    EXPECT_EQ(settings[0], settings[1]);
}

} // namespace
} // namespace tz
