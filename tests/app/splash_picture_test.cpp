// The splash as a player sees it: the built program, headless, takes a screenshot a second into the splash;
// the picture must show the backdrop, the white title and the loading bar, a fifth filled, not one colour;
// the same on desktop OpenGL and, with --gles, on OpenGL ES 3.0.
#include "support/program.h"

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace tz {
namespace {

namespace fs = std::filesystem;
using test::ProgramRun;
using test::runProgram;
using test::TempFolder;

// A quarter of the 1080 × 1920 reference: a canvas unit is 0.25 px.
constexpr int kWidth = 270;
constexpr int kHeight = 480;

struct Rgb {
    int r, g, b;
};

struct Box {
    int x0, y0, x1, y1; ///< pixels from the top left, the far ends excluded
};

/// An RGB picture read from a PNG file; empty when the file cannot be read.
struct Picture {
    int width = 0, height = 0;
    std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> rgb{nullptr, &stbi_image_free};

    explicit Picture(const fs::path& file) {
        int channels = 0;
        rgb.reset(stbi_load(file.c_str(), &width, &height, &channels, 3));
    }

    /// The share of the box's pixels within 40 of `want` in every channel.
    double shareNear(Box box, Rgb want) const {
        int near = 0;
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x) {
                const stbi_uc* p = rgb.get() + (static_cast<std::size_t>(y) * width + x) * 3;
                near += std::abs(p[0] - want.r) < 40 && std::abs(p[1] - want.g) < 40 &&
                        std::abs(p[2] - want.b) < 40;
            }
        return static_cast<double>(near) / ((box.x1 - box.x0) * (box.y1 - box.y0));
    }
};

// The extra options of the run: none, or the ES context.
class SplashPicture : public testing::TestWithParam<std::vector<std::string>> {};
INSTANTIATE_TEST_SUITE_P(GlApis, SplashPicture,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"--gles"}),
                         [](const auto& info) { return info.param.empty() ? "DesktopGl" : "Gles3"; });

TEST_P(SplashPicture, ShowsTheBackdropTheTitleAndAFifthFilledLoadingBar) {
    TempFolder dir("tidyzoo-splash");
    ASSERT_FALSE(dir.path().empty());
    const fs::path script = dir.path() / "splash.txt", picture = dir.path() / "splash.png";
    std::ofstream(script) << "wait 1\nscreenshot " << picture.string() << "\n";
    std::vector<std::string> arguments = {
        "--headless", "--seed",       "1", "--size", "270x480", "--data-dir", (dir.path() / "data").string(),
        "--script",   script.string()};
    arguments.insert(arguments.end(), GetParam().begin(), GetParam().end());
    const ProgramRun run = runProgram(arguments, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;

    const Picture shot(picture);
    ASSERT_TRUE(shot.rgb) << "no picture at " << picture << ": " << run.err;
    ASSERT_EQ(shot.width, kWidth);
    ASSERT_EQ(shot.height, kHeight);

    // splash.json: the backdrop fills the screen; the title (160 units high) sits 200 units above the centre;
    // the bar's track (680 × 72) and fill (648 × 40) 560 below it. The load began one frame into the run, so
    // a second in the bar is (1 - 1/60) / 5 filled: x 54 to 86 of the fill's 54 to 216.
    const Rgb backdrop{84, 189, 107}, white{255, 255, 255}, fill{255, 199, 51}, track{38, 102, 51};
    const struct {
        const char* what;
        Box box;
        Rgb colour;
        double atLeast, atMost;
    } regions[] = {
        {"the backdrop at the top", {0, 0, kWidth, 100}, backdrop, 0.99, 1.0},
        {"the backdrop at the bottom", {0, 420, kWidth, kHeight}, backdrop, 0.99, 1.0},
        {"the title's letters", {60, 170, 210, 210}, white, 0.08, 0.8},
        {"white anywhere but the title", {0, 220, kWidth, kHeight}, white, 0.0, 0.0},
        {"the bar's filled part", {56, 377, 84, 383}, fill, 0.99, 1.0},
        {"the bar's empty part", {95, 377, 214, 383}, track, 0.99, 1.0},
        {"the track's rim", {60, 372, 210, 374}, track, 0.99, 1.0},
    };
    for (const auto& r : regions) {
        SCOPED_TRACE(r.what);
        const double share = shot.shareNear(r.box, r.colour);
        EXPECT_GE(share, r.atLeast);
        EXPECT_LE(share, r.atMost);
    }
}

} // namespace
} // namespace tz
