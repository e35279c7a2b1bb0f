// The game window through the built program. Without a display it stops at once with one line that names the
// headless run instead. On a private X server (Xvfb, drawn by Mesa's software rasteriser) a scenario script
// plays a visible game to the script's end and takes its picture from the window, and --seconds ends a run.
#include "support/program.h"
#include "support/xvfb.h"

#include <glm/glm.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tz {
namespace {

namespace fs = std::filesystem;
using test::kDisplayVariables;
using test::ProgramRun;
using test::runProgram;
using test::TempFolder;
using testing::HasSubstr;
using testing::IsEmpty;

/// Far beyond any run here, even a sanitized one on a busy machine; a run that never ends is killed then.
constexpr std::chrono::seconds kRunLimit{240};

TEST(WindowRun, WithoutADisplayStopsAtOnceWithOneLineThatNamesTheHeadlessRun) {
    TempFolder dir("tidyzoo-window");
    ASSERT_FALSE(dir.path().empty());
    const fs::path data = dir.path() / "data";
    // A generous bound for a stop that takes milliseconds: the run that never stopped must fail here.
    const ProgramRun r = runProgram({"--seed", "1", "--data-dir", data.string()}, dir.path(),
                                    {.unset = kDisplayVariables, .killAfter = std::chrono::seconds(20)});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.out, IsEmpty());
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_THAT(r.err, HasSubstr("no display"));
    EXPECT_THAT(r.err, HasSubstr("--headless"));
    EXPECT_FALSE(fs::exists(data)) << "the run touched its data folder";
}

class WindowOnXvfb : public test::OnXvfb {
  protected:
    /// Runs the game's window on the server with these options after a fresh data folder's.
    ProgramRun play(std::vector<std::string> options) const {
        std::vector<std::string> args{"--seed", "1",      "--data-dir", file("data").string(),
                                      "--size", "270x480"};
        args.insert(args.end(), options.begin(), options.end());
        return runProgram(args, folder(), onTheServer(kRunLimit));
    }
};

/// The keeper's place in a snapshot the script wrote.
std::optional<glm::vec3> keeperIn(const fs::path& snapshot) {
    std::ifstream in(snapshot);
    const auto scene = nlohmann::json::parse(in, nullptr, false);
    if (scene.is_discarded())
        return std::nullopt;
    for (const auto& o : scene["objects"])
        if (o.value("id", "") == "player")
            return glm::vec3(o["position"][0], o["position"][1], o["position"][2]);
    return std::nullopt;
}

TEST_F(WindowOnXvfb, AScriptPlaysTheWindowToItsEndAndTakesItsPictureFromIt) {
    // The level shows one frame plus 5 s after the splash; then the keeper is walked up the path for 1 s.
    std::ofstream(file("walk.txt")) << "wait 5.5\n"
                                    << "snapshot " << file("before.json").string() << "\n"
                                    << "stick 0 1 1\n"
                                    << "snapshot " << file("after.json").string() << "\n"
                                    << "screenshot " << file("shot.png").string() << "\n";
    const ProgramRun r = play({"--script", file("walk.txt").string()});
    ASSERT_EQ(r.status, 0) << r.err;

    const std::optional<glm::vec3> before = keeperIn(file("before.json")),
                                   after = keeperIn(file("after.json"));
    ASSERT_TRUE(before && after) << r.err;
    EXPECT_GT(after->z - before->z, 1.0f) << "the stick did not walk the keeper up the path";

    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load(file("shot.png").c_str(), &width, &height, &channels, 4), &stbi_image_free);
    ASSERT_TRUE(pixels) << "no picture: " << r.err;
    EXPECT_EQ(width, 270);
    EXPECT_EQ(height, 480);
    const auto* rgba = reinterpret_cast<const std::uint32_t*>(pixels.get());
    const auto count = static_cast<std::size_t>(width) * height;
    EXPECT_NE(std::count(rgba, rgba + count, rgba[0]), static_cast<std::ptrdiff_t>(count))
        << "the picture is one colour";
}

TEST_F(WindowOnXvfb, SecondsEndTheWindowRun) {
    const ProgramRun r = play({"--seconds", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
}

} // namespace
} // namespace tz
