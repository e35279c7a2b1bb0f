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
        // Rows without a fault end here, which also keeps the null pointer away from StartsWith,
        // as it builds a string from its argument.
        if (!c.fault) {
            EXPECT_TRUE(script.ok()) << script.error();
            continue;
        }
        ASSERT_FALSE(script.ok());
        EXPECT_THAT(script.error(), StartsWith(c.fault));
        // The message must go on to list the keys the game reads. No refused row contains a
        // lowercase "space", so a match cannot come from the quoted word.
        EXPECT_THAT(script.error(), HasSubstr("space"));
    }
}

TEST(ScenarioScript, EachFaultNamesTheLineAndShowsTheWordOnOneShortLine) {
    // The length 4 is needed because the third byte is zero, where a plain C string would end. In
    // the message each of these four bytes becomes a \x escape, and the printable x stays as it
    // is.
    const std::string binary = std::string("\x01\xff\x00\x7f", 4) + "x";
    const struct {
        // Strings instead of pointers, since one row holds a zero byte and others are built at run
        // time.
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
        // Cut to 60 characters so that the row of 100000 does not flood a failure's trace.
        SCOPED_TRACE(c.text.substr(0, 60));
        const auto script = parseScenarioScript(c.text, "tour.txt");
        // An empty fault is a prefix of any message, so these rows must leave before StartsWith.
        if (c.fault.empty()) {
            EXPECT_TRUE(script.ok()) << script.error();
            continue;
        }
        ASSERT_FALSE(script.ok());
        EXPECT_THAT(script.error(), StartsWith(c.fault));
        // StartsWith leaves the rest of the message open; this bounds all of it. The
        // 100000-character word is cut to 40 and marked with dots, which makes 73 characters in
        // all.
        EXPECT_LT(script.error().size(), 200u);
    }
}

// A recording's lines, as the recorder writes them: each reads back as what it says, and is written again
// letter for letter.
constexpr const char* kRecording = "seed 18446744073709551615\n"
                                   "size 270 480\n"
                                   "settings 2\n"
                                   "setting PlayerSpeed float 1.25\n"
                                   "setting TutorialDone int 1\n"
                                   "at 0 resize 270 480\n"
                                   "at 0 pointer_move 135 240\n"
                                   "at 330 pointer_down 135.5 400.25\n"
                                   "at 331 pointer_up 135.5 400.25\n"
                                   "at 331 joystick -0.38562894 0.9226539\n"
                                   "at 391 key_down d\n"
                                   "at 421 key_up d\n"
                                   "at 481 click Cage1Button\n"
                                   "at 600 prefs\n"
                                   "at 600 snapshot final.json\n"
                                   "at 600 screenshot end.png\n"
                                   "at 675 quit\n";

TEST(ScenarioScript, ARecordingReadsBackAsItsStartAndItsFramesAndIsWrittenAgainLetterForLetter) {
    auto script = parseScenarioScript(kRecording, "recording.txt");
    ASSERT_TRUE(script.ok()) << script.error();
    const ScenarioStart& start = script->start;
    // The largest 64-bit unsigned value: a seed read through a signed integer or a double would
    // not survive.
    EXPECT_EQ(start.seed, 18446744073709551615u);
    // Both parts are optional in a script, so their presence is settled before they are
    // dereferenced below.
    ASSERT_TRUE(start.size && start.settings);
    EXPECT_EQ(start.size->width, 270);
    EXPECT_EQ(start.size->height, 480);
    ASSERT_EQ(start.settings->size(), 2u);
    EXPECT_EQ(start.settings->front().kind, PrefKind::Float);
    EXPECT_EQ(start.settings->front().floatValue, 1.25f);
    EXPECT_EQ(start.settings->back().intValue, 1);
    // The seed, size and setting lines make no commands, so index 4 is the fifth "at" line. It
    // shares frame 331 with the pointer_up before it: equal frames are allowed and keep their
    // order.
    const ScenarioCommand& stick = script->commands[4];
    EXPECT_EQ(stick.kind, ScenarioCommand::Kind::Joystick);
    EXPECT_EQ(stick.atFrame, 331);
    // Compared exactly, because a replay needs the very float that was recorded, not a near one.
    EXPECT_EQ(stick.a, -0.38562894f);
    EXPECT_TRUE(script->countsFrames());

    std::string written = formatScenarioStart(start);
    // The start's text brings its own line ends, while a command is formatted without one.
    for (const ScenarioCommand& c : script->commands)
        written += formatScenarioCommand(c) + "\n";
    EXPECT_EQ(written, kRecording);
}

TEST(ScenarioScript, TheStartAndTheFramesSayWhatIsWrongWithThem) {
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {"at 5", "tour.txt:1: usage: at FRAME COMMAND"},
        {"at -1 quit", "tour.txt:1: usage: at FRAME COMMAND"},
        {"at 10 quit\nat 5 quit", "tour.txt:2: at 5 comes after at 10"},
        {"at 1 key_down q", "tour.txt:1: unknown key 'q'"},
        {"joystick 1", "tour.txt:1: usage: joystick DX DZ"},
        {"resize 270 -1", "tour.txt:1: usage: resize WIDTH HEIGHT"},
        {"wait 1\nseed 3", "tour.txt:2: seed belongs to the script's first lines"},
        {"seed 1\nseed 1", "tour.txt:2: a second seed line"},
        {"size 8 8", "tour.txt:1: usage: size WIDTH HEIGHT"},
        {"setting A int 1", "tour.txt:1: a setting line comes after the settings line"},
        {"settings 2\nsetting A int 1\nwait 1",
         "tour.txt:3: the settings line counts 2 setting lines, 1 follow"},
        {"settings 2\nsetting A int 1", "tour.txt:2: the settings line counts 2 setting lines, 1 follow"},
        {"settings 2\nsetting B int 1\nsetting A int 1", "tour.txt:3: setting A comes after B"},
        {"settings 1\nsetting A text 1", "tour.txt:2: usage: setting KEY int|float VALUE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto script = parseScenarioScript(c.text, "tour.txt");
        // No row here is a good script, so unlike the tables above there is no case to skip.
        ASSERT_FALSE(script.ok());
        EXPECT_THAT(script.error(), StartsWith(c.fault));
    }
}

} // namespace
} // namespace tz
