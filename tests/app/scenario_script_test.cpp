// Scenario scripts as the parser reads them: what it takes, and the message of each fault (file and line).
#include "app/scenario_script.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

} // namespace
} // namespace tz
