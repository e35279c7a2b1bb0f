// A behaviour's screenshot request, served by the frame driver with the headless run's off-screen pictures.
#include "app/offscreen_pictures.h"
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/type_builder.h"
#include "render/headless_context.h"
#include "support/scene_fixture.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace tz {
namespace {

/// Asks for a picture of its first frame, as the screenshot key does.
class PictureAsker final : public Behaviour {
    TZ_COMPONENT(PictureAsker)
  public:
    std::string file;
    // An empty name asks for nothing. Clearing it after the request keeps the picture to one
    // frame, however many ticks follow.
    void tick() override {
        if (!file.empty())
            requestScreenshot(file);
        file.clear();
    }
};
TZ_REGISTER_TYPE(PictureAsker, TZ_FIELD(file))

std::uint32_t bigEndian(const std::vector<char>& bytes, size_t at) {
    // PNG stores its integers most significant byte first. The cast to an unsigned byte matters
    // where char is signed: a byte of 0x80 or more would otherwise widen to a negative number and
    // set the higher bits. Bytes 00 00 01 40 give 1 * 256 + 64 = 320.
    std::uint32_t v = 0;
    for (size_t i = at; i < at + 4; ++i)
        v = v << 8 | static_cast<std::uint8_t>(bytes[i]);
    return v;
}

TEST(ScreenshotRequest, ABehavioursRequestIsWrittenAsAPictureOfThatFrame) {
    // The probe's context is gone when this if ends, before the pictures are set up.
    if (auto probe = HeadlessContext::create(8, 8); !probe)
        GTEST_SKIP() << "no off-screen GL here: " << probe.error();
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "tidyzoo-screenshot-request";
    // A picture left by an earlier run would otherwise pass the checks below.
    std::filesystem::remove_all(folder);
    const std::filesystem::path file = folder / "shots" / "img_0_320.png";

    test::SceneFixture f;
    f.load(R"({"objects": [
        {"id": "camera", "position": [0, 0, -6], "components": [{"type": "Camera"}]},
        {"id": "asker", "components": [{"type": "PictureAsker", "file": ")" +
           file.string() + R"("}]}]})");
    f.activate();
    OffscreenPictures pictures(180, 320, {.samples = 0});
    // Set before the step, because the request comes in the first tick.
    f.engine().pictures = [&](const Scene& scene, const std::string& name) { pictures.write(scene, name); };
    f.step();

    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "no picture at " << file;
    const std::vector<char> png{std::istreambuf_iterator<char>(in), {}};
    // The size and the letters are read at fixed offsets: 8 bytes of signature, 4 of chunk length
    // and 4 of chunk type put the width at 16 and the height at 20, ending at 24.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    EXPECT_EQ(bigEndian(png, 16), 180u); // the header's width and height
    EXPECT_EQ(bigEndian(png, 20), 320u);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace tz
