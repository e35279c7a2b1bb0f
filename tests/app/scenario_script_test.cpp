// Scenario scripts as the parser reads them: what it takes, and the message of each fault (file and line).
#include "app/scenario_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

namespace tz {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

TEST(ScenarioScript, KeyTakesTheKeysTheGameReadsAndNoOthers) {
    const struct {
        const char* text;
        const char* fault; ///< nullptr: the script is read
    } cases[] = {
        {"key space", nullptr},
        {"key w\nkey d", nullptr},
        {"key left # steers", nullptr},
        {"wait 1\nkey q", "tour.txt:2: unknown key 'q'"},
        {"key Space", "tour.txt:1: unknown key 'Space'"},
        {"key escape", "tour.txt:1: unknown key 'escape'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto script = parseScenarioScript(c.text, "tour.txt");
        if (!c.fault) {
            EXPECT_TRUE(script.ok()) << script.error();
            continue;
        }
        ASSERT_FALSE(script.ok());
        EXPECT_THAT(script.error(), StartsWith(c.fault));
        EXPECT_THAT(script.error(), HasSubstr("space"));
    }
}

TEST(ScenarioScript, EachFaultNamesTheLineAndShowsTheWordOnOneShortLine) {
    const std::string binary = std::string("\x01\xff\x00\x7f", 4) + "x";
    const struct {
        std::string text;
        std::string fault; ///< empty: the script is read
    } cases[] = {
        {"wait 0\nstick -1 1 0\nwait 1000000", ""},
        {"frobnicate 1", "tour.txt:1: unknown command 'frobnicate'"},
        {"wait", "tour.txt:1: usage: wait SECONDS (a number from 0 to 1000000)"},
        {"wait abc", "tour.txt:1: usage: wait SECONDS (a number from 0 to 1000000)"},
        {"wait nan", "tour.txt:1: usage: wait SECONDS (a number from 0 to 1000000)"},
        {"wait -1", "tour.txt:1: usage: wait SECONDS (a number from 0 to 1000000)"},
        {"wait 1000001", "tour.txt:1: usage: wait SECONDS (a number from 0 to 1000000)"},
        {"wait 1e39", "tour.txt:1: usage: wait SECONDS (a number from 0 to 1000000)"},
        {"wait 1 2", "tour.txt:1: usage: wait SECONDS (a number from 0 to 1000000)"},
        {"\n\nstick 1.5 0 1",
         "tour.txt:3: usage: stick DX DZ SECONDS (DX and DZ from -1 to 1, SECONDS from 0 "
         "to 1000000)"},
        {"stick 0 -2 1", "tour.txt:1: usage: stick DX DZ SECONDS (DX and DZ from -1 to 1, SECONDS from 0 to "
                         "1000000)"},
        {"stick 0 0 1e30",
         "tour.txt:1: usage: stick DX DZ SECONDS (DX and DZ from -1 to 1, SECONDS from 0 to "
         "1000000)"},
        {"tap 10", "tour.txt:1: usage: tap X Y (screen pixels from the top left)"},
        {"tap inf 1", "tour.txt:1: usage: tap X Y (screen pixels from the top left)"},
        {"walk_to 1 2 3", "tour.txt:1: usage: walk_to NAME or walk_to X Z"},
        {"click", "tour.txt:1: usage: click NAME"},
        {"screenshot shot.bmp", "tour.txt:1: screenshot FILE must end in .png, .jpg or .jpeg"},
        {"quit now", "tour.txt:1: usage: quit (no arguments)"},
        {binary, "tour.txt:1: unknown command '\\x01\\xff\\x00\\x7fx'"},
        {std::string(100000, 'x'), "tour.txt:1: unknown command '" + std::string(40, 'x') + "'..."},
        {"key " + std::string(50, 'k'),
         "tour.txt:1: unknown key '" + std::string(40, 'k') + "'... (the game reads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const auto script = parseScenarioScript(c.text, "tour.txt");
        if (c.fault.empty()) {
            EXPECT_TRUE(script.ok()) << script.error();
            continue;
        }
        ASSERT_FALSE(script.ok());
        EXPECT_THAT(script.error(), StartsWith(c.fault));
        EXPECT_LT(script.error().size(), 200u);
    }
}

} // namespace
} // namespace tz
