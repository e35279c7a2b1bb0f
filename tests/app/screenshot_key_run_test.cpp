// The screenshot key in the built program, headless: a script presses space in level2 and the picture lands
// in the run's --data-dir as a JPEG named after the screen's height, the console log naming the folder.
#include "support/program.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tz {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::runProgram;
using test::TempFolder;
using testing::HasSubstr;

TEST(ScreenshotKeyRun, SpaceInTheLevelSavesAJpegInTheDataFolder) {
    TempFolder dir("tidyzoo-screenshot-run");
    ASSERT_FALSE(dir.path().empty());
    const fs::path script = dir.path() / "shot.txt", data = dir.path() / "data";
    // The splash shows level2 after one frame and 5 s.
    std::ofstream(script) << "wait 6\nkey space\nwait 0.1\n";
    const ProgramRun run = runProgram({"--headless", "--seed", "1", "--size", "270x480", "--data-dir",
                                       data.string(), "--script", script.string()},
                                      dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("....." + data.string() + "\n"));

    const std::string picture = test::readFile(data / "img_0_480.jpg");
    if (picture.empty() && run.err.find("no off-screen rendering") != std::string::npos)
        GTEST_SKIP() << "no off-screen GL here: " << run.err;
    ASSERT_GE(picture.size(), 3u) << run.err;
    EXPECT_EQ(picture.substr(0, 3), "\xFF\xD8\xFF");
}

} // namespace
} // namespace tz
