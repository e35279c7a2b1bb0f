// The screenshot key: each press of space saves a numbered JPEG of the screen in the data folder, named
// after the screen's height; holding the key saves one. Pictures are rendered off screen as in a headless
// run, and read back as JPEG.
#include "app/offscreen_pictures.h"
#include "devtools/CaputreSc.h"
#include "platform/engine.h"
#include "platform/input.h"
#include "render/headless_context.h"
#include "support/program.h"
#include "support/scene_fixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tz {
namespace {

namespace fs = std::filesystem;
using test::SceneFixture;
using test::TempFolder;
using testing::UnorderedElementsAreArray;

constexpr int kWidth = 96;
constexpr int kHeight = 1080;

std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

/// A JPEG file starts with the start-of-image marker; stb decodes it to the picture's size.
void expectJpegPicture(const fs::path& file) {
    SCOPED_TRACE(file.string());
    const std::string bytes = test::readFile(file);
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF");
    int width = 0, height = 0, channels = 0;
    const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
        stbi_load(file.c_str(), &width, &height, &channels, 3), &stbi_image_free);
    ASSERT_TRUE(pixels) << stbi_failure_reason();
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
}

class ScreenshotKeyTest : public testing::Test {
  protected:
    void SetUp() override {
        if (auto probe = HeadlessContext::create(8, 8); !probe)
            GTEST_SKIP() << "no off-screen GL here: " << probe.error();
        ASSERT_FALSE(data.path().empty());
        f.engine().setDataFolder(data.path());
        setScreen({kWidth, kHeight});
        f.load(R"({"objects": [
            {"id": "camera", "position": [0, 0, -6], "components": [{"type": "Camera"}]},
            {"id": "key", "components": [{"type": "CaputreSc"}]}]})");
        f.activate();
        f.engine().pictures = [this](const Scene& scene, const std::string& file) {
            pictures.write(scene, file);
        };
        f.step();
    }
    void TearDown() override { setScreen({}); }

    /// Holds space down for `frames` frames, then lets it go for one.
    void press(int frames = 1) {
        input().keyDown("space");
        f.step(frames);
        input().keyUp("space");
        f.step();
    }

    TempFolder data{"tidyzoo-screenshot-key"};
    OffscreenPictures pictures{kWidth, kHeight, {.samples = 0}};
    SceneFixture f;
};

TEST_F(ScreenshotKeyTest, EachPressSavesTheNextNumberedJpegInTheDataFolder) {
    press();
    press();
    const std::vector<std::string> expected{"img_0_1080.jpg", "img_1_1080.jpg"};
    EXPECT_THAT(filesIn(data.path()), UnorderedElementsAreArray(expected));
    for (const std::string& name : expected)
        expectJpegPicture(data.path() / name);
    EXPECT_EQ(f.component<CaputreSc>("key").i, 2);
}

TEST_F(ScreenshotKeyTest, HoldingTheKeySavesOnePicture) {
    press(30);
    EXPECT_THAT(filesIn(data.path()), UnorderedElementsAreArray({"img_0_1080.jpg"}));
}

} // namespace
} // namespace tz
