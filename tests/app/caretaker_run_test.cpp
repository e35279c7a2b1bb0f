// The caretaker in the built program: a headless run of level2 with Cage1 bought lets dung pile up, presses
// Space, and the caretaker must clear every piece that lay there, go back to the cage's helper spot and stop
// there, Cage2 being clean (not bought).
#include "support/program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tz {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

/// A component of an object of a snapshot; an empty object when there is none.
json componentOf(const json& snapshot, const std::string& id, const std::string& type) {
    for (const json& o : snapshot.value("objects", json::array()))
        if (o.value("id", "") == id)
            for (const json& c : o.value("components", json::array()))
                if (c.value("type", "") == type)
                    return c;
    return json::object();
}

/// The caretaker's lines of the console log, in order (everything else the log carries is left out).
std::vector<std::string> caretakerLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line == "Reach" || line == ">................." ||
            line.find("...ZooCage....") != std::string::npos)
            lines.push_back(line);
    return lines;
}

TEST(CaretakerRun, SpaceClearsTheDirtyCageAndTheCaretakerStopsAtItsSpot) {
    test::TempFolder dir("tidyzoo-caretaker-run");
    ASSERT_FALSE(dir.path().empty());
    const fs::path data = dir.path() / "data";
    for (const auto& [key, value] :
         {std::pair{"TutorialDone", "1"}, {"Cage1", "1"}, {"Cage1_TotalNo", "2"}}) {
        const test::ProgramRun set =
            test::runProgram({"prefs", "set", key, "int", value, "--data-dir", data.string()}, dir.path());
        ASSERT_EQ(set.status, 0) << set.err;
    }
    const fs::path dirty = dir.path() / "dirty.json", after = dir.path() / "after.json";
    const fs::path script = dir.path() / "script.txt";
    std::ofstream(script) << "wait 60\nsnapshot " << dirty.string() << "\nkey space\nwait 150\nsnapshot "
                          << after.string() << "\n";

    // A seed whose animals drop nothing onto the caretaker at its spot in those 150 s: a piece landing on it
    // there would set it cleaning again, as it should.
    const test::ProgramRun run = test::runProgram(
        {"--headless", "--seed", "3", "--script", script.string(), "--data-dir", data.string()}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;

    const std::vector<std::string> lines = caretakerLines(run.out);
    ASSERT_GE(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines.front(), "Reach");
    EXPECT_EQ(lines.back(), "6...ZooCage....1") << "back at the spot once, and Cage2 is clean";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Reach"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), lines.back()), 1);

    const json before = json::parse(test::readFile(dirty), nullptr, false);
    const json later = json::parse(test::readFile(after), nullptr, false);
    ASSERT_FALSE(before.is_discarded() || later.is_discarded());
    const json listed =
        componentOf(before, "cage1", "ZooCageController").value("animalDungList", json::array());
    ASSERT_FALSE(listed.empty()) << "Cage1 is dirty when Space is pressed";
    std::set<std::string> remaining;
    for (const json& o : later.value("objects", json::array()))
        remaining.insert(o.value("id", ""));
    for (const json& piece : listed)
        EXPECT_EQ(remaining.count(piece.get<std::string>()), 0u) << piece << " was not cleared";

    const json caretaker = componentOf(later, "caretaker", "ZooCaringAIPerson");
    EXPECT_EQ(caretaker.value("zooController", json()), "cage1");
    EXPECT_EQ(caretaker.value("zooCageNo", -1), 1);
}

} // namespace
} // namespace tz
