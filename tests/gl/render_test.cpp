// The renderer on a real off-screen context (Mesa's llvmpipe through EGL's surfaceless platform), every check
// on desktop OpenGL and on OpenGL ES 3.0.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "gl/gl_apis.h"
#include "render/gl_api.h"
#include "render/headless_context.h"
#include "render/image_file.h"
#include "render/renderer.h"
#include "render/shader_program.h"

namespace tz {
namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 240;
const glm::vec4 kSky(0.5f, 0.7f, 0.9f, 1.0f);

struct Rgb {
    int r, g, b;
};

// Debian's Dear ImGui is built for desktop GL, and its GL3 backend then also queries and sets polygon mode
// and primitive restart (glPolygonMode: Mesa's "unsupported function") on an ES context, which ES lacks. The
// phone's build compiles that backend in its ES 3 mode, which leaves those calls out: they are not the
// renderer's errors. The renderer's own calls go through epoxy, which stops the program at a function the
// context lacks.
constexpr std::string_view kDesktopImGuiCalls[] = {"GL_POLYGON_MODE", "GL_PRIMITIVE_RESTART",
                                                   "unsupported function called"};

// The driver's reports of GL errors as they happen (KHR_debug, which Mesa offers on both APIs), but those.
void GLAPIENTRY collectError(GLenum /*source*/, GLenum type, GLuint /*id*/, GLenum /*severity*/,
                             GLsizei /*length*/, const GLchar* message, const void* errors) {
    const std::string_view text = message;
    const bool imgui = std::any_of(std::begin(kDesktopImGuiCalls), std::end(kDesktopImGuiCalls),
                                   [&](std::string_view call) { return text.find(call) != text.npos; });
    if (type == GL_DEBUG_TYPE_ERROR && !imgui)
        static_cast<std::vector<std::string>*>(const_cast<void*>(errors))->emplace_back(text);
}

// A context with a renderer on it, or the reason there is none.
struct Target {
    std::optional<HeadlessContext> context;
    std::optional<Renderer> renderer;
    std::string failure;
    std::vector<std::string> glErrors;

    explicit Target(HeadlessOptions options) {
        auto created = HeadlessContext::create(kWidth, kHeight, options);
        if (!created) {
            failure = created.error();
            return;
        }
        context.emplace(std::move(*created));
        glEnable(GL_DEBUG_OUTPUT);
        glEnable(GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback(collectError, &glErrors);
        auto made = Renderer::create();
        if (!made) {
            failure = made.error();
            return;
        }
        renderer.emplace(std::move(*made));
    }
    ~Target() {
        if (!context)
            return;
        context->makeCurrent();
        renderer.reset();
    }

    // Also fails the test on any GL error since the last frame (the renderer's making included): an enum,
    // a format or a shader the context's API does not take.
    std::vector<std::uint8_t> render(const RenderFrame& frame) {
        context->makeCurrent();
        renderer->draw(frame, kWidth, kHeight);
        std::vector<std::uint8_t> pixels = context->readPixels();
        EXPECT_THAT(glErrors, testing::IsEmpty());
        glErrors.clear();
        return pixels;
    }
};

Rgb pixel(const std::vector<std::uint8_t>& image, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * kWidth + x) * 4;
    return {image[at], image[at + 1], image[at + 2]};
}

// The camera looks at the origin from above and in front, like the game's.
RenderFrame baseFrame() {
    RenderFrame frame;
    frame.cameraPosition = {0.0f, 4.0f, 6.0f};
    frame.view = glm::lookAt(frame.cameraPosition, glm::vec3(0.0f), glm::vec3(0, 1, 0));
    frame.projection = glm::perspective(glm::radians(45.0f), float(kWidth) / kHeight, 0.1f, 100.0f);
    frame.skyColor = kSky;
    return frame;
}

void addGround(RenderFrame& frame) {
    frame.meshes.push_back(
        {MeshKind::Plane, glm::scale(glm::mat4(1.0f), glm::vec3(20.0f)), {0.5f, 0.8f, 0.4f, 1}});
}

glm::ivec2 toPixel(const RenderFrame& frame, glm::vec3 world) {
    const glm::vec4 clip = frame.projection * frame.view * glm::vec4(world, 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {int((ndc.x * 0.5f + 0.5f) * kWidth), int((0.5f - ndc.y * 0.5f) * kHeight)};
}

glm::mat4 at(glm::vec3 position, float scale = 1.0f) {
    return glm::scale(glm::translate(glm::mat4(1.0f), position), glm::vec3(scale));
}

// One context of each kind for the whole suite.
class RenderTest : public ::testing::TestWithParam<test::GlApi> {
  protected:
    static void TearDownTestSuite() { targets.clear(); }
    void SetUp() override {
        std::unique_ptr<Target>& made = targets[GetParam()];
        if (!made)
            made = std::make_unique<Target>(test::contextOptions(GetParam()));
        target = made.get();
        if (!target->renderer)
            GTEST_SKIP() << "no off-screen context here: " << target->failure;
        target->context->makeCurrent();
        ASSERT_EQ(currentContextIsGles(), GetParam() == test::GlApi::Gles3);
    }
    Target* target = nullptr;
    static std::map<test::GlApi, std::unique_ptr<Target>> targets;
};
std::map<test::GlApi, std::unique_ptr<Target>> RenderTest::targets;
TZ_ON_EVERY_GL_API(RenderTest);

TEST_P(RenderTest, BoxInFrontOfTheCameraAndSkyAround) {
    RenderFrame frame = baseFrame();
    frame.meshes.push_back({MeshKind::Box, glm::mat4(1.0f), {1, 0, 0, 1}});
    const auto image = target->render(frame);

    const Rgb centre = pixel(image, kWidth / 2, kHeight / 2);
    EXPECT_GT(centre.r, 120);
    EXPECT_LT(centre.g, 30);
    EXPECT_LT(centre.b, 30);
    for (const glm::ivec2 corner : {glm::ivec2(0, 0), glm::ivec2(kWidth - 1, kHeight - 1)}) {
        const Rgb sky = pixel(image, corner.x, corner.y);
        EXPECT_NEAR(sky.r, 128, 1);
        EXPECT_NEAR(sky.g, 179, 1);
        EXPECT_NEAR(sky.b, 230, 1);
    }
}

// The light wraps around: the lit top is brighter than the side facing away, and that side is not black.
TEST_P(RenderTest, SoftLightShadesFacesByTheirTurnToTheLight) {
    RenderFrame frame = baseFrame();
    frame.lightDirection = {0.0f, -1.0f, 0.0f};
    frame.meshes.push_back({MeshKind::Box, glm::mat4(1.0f), {1, 1, 1, 1}});
    const auto image = target->render(frame);

    const Rgb top = pixel(image, toPixel(frame, {0, 0.5f, 0}).x, toPixel(frame, {0, 0.5f, 0}).y);
    const Rgb front = pixel(image, toPixel(frame, {0, 0, 0.5f}).x, toPixel(frame, {0, 0, 0.5f}).y);
    EXPECT_GT(top.g, front.g + 40);
    EXPECT_GT(front.g, 40);
}

// Instances are regrouped by primitive for drawing; each must keep its own transform and colour.
TEST_P(RenderTest, EveryPrimitiveKeepsItsPlaceAndColourWhenRegrouped) {
    const std::array<std::pair<MeshKind, glm::vec4>, 6> row = {{
        {MeshKind::Sphere, {1, 0, 0, 1}},
        {MeshKind::Box, {0, 1, 0, 1}},
        {MeshKind::Capsule, {0, 0, 1, 1}},
        {MeshKind::Sphere, {1, 1, 0, 1}},
        {MeshKind::Cylinder, {1, 0, 1, 1}},
        {MeshKind::Cone, {0, 1, 1, 1}},
    }};
    RenderFrame frame = baseFrame();
    frame.lightDirection = {0.0f, 0.0f, -1.0f}; // straight from the camera's side: every front face lit
    for (std::size_t i = 0; i < row.size(); ++i) {
        const glm::vec3 position(0.0f, 2.6f - float(i), 0.0f);
        frame.meshes.push_back({row[i].first, at(position, 0.6f), row[i].second});
    }
    const auto image = target->render(frame);

    for (std::size_t i = 0; i < row.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "mesh " << i);
        const glm::ivec2 p = toPixel(frame, {0.0f, 2.6f - float(i), 0.0f});
        const Rgb c = pixel(image, p.x, p.y);
        EXPECT_EQ(c.r > 100, row[i].second.r > 0.5f);
        EXPECT_EQ(c.g > 100, row[i].second.g > 0.5f);
        EXPECT_EQ(c.b > 100, row[i].second.b > 0.5f);
    }
}

// Meshes out of view are skipped; one whose centre is off screen but which reaches into view is not.
TEST_P(RenderTest, MeshReachingIntoViewFromOffScreenIsDrawn) {
    RenderFrame frame = baseFrame();
    frame.meshes.push_back({MeshKind::Box, glm::scale(at({6.5f, 0, 0}), {10, 1, 1}), {1, 0, 0, 1}});
    ASSERT_GT(toPixel(frame, {6.5f, 0, 0}).x, kWidth) << "the centre must be off screen";
    const glm::ivec2 p = toPixel(frame, {1.8f, 0, 0.5f});
    const Rgb c = pixel(target->render(frame), p.x, p.y);
    EXPECT_GT(c.r, 120);
    EXPECT_LT(c.g, 30);
}

TEST_P(RenderTest, TranslucentMeshBlendsOverWhatIsBehindIt) {
    RenderFrame frame = baseFrame();
    frame.meshes.push_back({MeshKind::Box, at({0, 0, 1.5f}), {0, 0, 1, 0.5f}}); // nearer, listed first
    frame.meshes.push_back({MeshKind::Box, glm::mat4(1.0f), {1, 0, 0, 1}});
    const glm::ivec2 p = toPixel(frame, {0, 0, 0.5f});
    const Rgb c = pixel(target->render(frame), p.x, p.y);
    EXPECT_GT(c.r, 50);
    EXPECT_GT(c.b, 50);
    EXPECT_LT(c.g, 30);
}

TEST_P(RenderTest, BlobShadowDarkensTheGroundUnderItOnly) {
    RenderFrame frame = baseFrame();
    addGround(frame);
    const auto bare = target->render(frame);
    frame.shadows.push_back({{0.0f, 0.0f, 0.0f}, 1.0f});
    const auto shaded = target->render(frame);

    const glm::ivec2 under = toPixel(frame, {0, 0, 0});
    const glm::ivec2 beside = toPixel(frame, {2.5f, 0, 0});
    EXPECT_LT(pixel(shaded, under.x, under.y).g, pixel(bare, under.x, under.y).g * 0.8);
    EXPECT_EQ(pixel(shaded, beside.x, beside.y).g, pixel(bare, beside.x, beside.y).g);
}

TEST_P(RenderTest, LineLiesOnTheGroundInItsColour) {
    RenderFrame frame = baseFrame();
    addGround(frame);
    frame.lines.push_back({{-2, 0, 0}, {2, 0, 0}, 0.3f, {1, 1, 1, 1}});
    const auto image = target->render(frame);
    const glm::ivec2 on = toPixel(frame, {1, 0, 0});
    const glm::ivec2 off = toPixel(frame, {1, 0, 1});
    const Rgb line = pixel(image, on.x, on.y);
    EXPECT_GT(std::min({line.r, line.g, line.b}), 240);
    EXPECT_LT(pixel(image, off.x, off.y).r, 200);
}

// Green text over a dark rect: the text's pixels sit inside the rect, placed by the anchor and alignment.
TEST_P(RenderTest, UiTextIsDrawnAtItsAnchorOverARect) {
    struct Case {
        TextAlign align;
        float anchorX;
    };
    const glm::vec2 rectMin(10, 100), rectMax(150, 140);
    for (const Case& c :
         {Case{TextAlign::Left, 20.0f}, Case{TextAlign::Center, 80.0f}, Case{TextAlign::Right, 140.0f}}) {
        SCOPED_TRACE(testing::Message() << "align " << int(c.align));
        RenderFrame frame = baseFrame();
        frame.ui = {UiRect{rectMin, rectMax, {0.1f, 0.1f, 0.1f, 1}, 6.0f, 0.0f},
                    UiText{{c.anchorX, 120.0f}, 28.0f, {0, 1, 0, 1}, "Zoo 42", c.align}};
        const auto image = target->render(frame);

        int minX = kWidth, maxX = -1, minY = kHeight, maxY = -1, dark = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const Rgb p = pixel(image, x, y);
                if (p.r < 40 && p.b < 40 && p.g < 40)
                    ++dark;
                if (p.g < 200 || p.r > 60 || p.b > 60)
                    continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
        }
        ASSERT_GE(maxX, 0) << "no text pixels";
        EXPECT_GT(dark, 1000);
        EXPECT_GE(minX, rectMin.x);
        EXPECT_LE(maxX, rectMax.x);
        EXPECT_GE(minY, rectMin.y);
        EXPECT_LE(maxY, rectMax.y);
        EXPECT_GT(maxX - minX, 50) << "the text is some 28 px letters wide";
        EXPECT_NEAR((minY + maxY) / 2.0, 120.0, 4.0);
        const double measured = c.align == TextAlign::Left     ? minX
                                : c.align == TextAlign::Center ? (minX + maxX) / 2.0
                                                               : maxX;
        EXPECT_NEAR(measured, c.anchorX, 6.0) << "the side bearings of the glyphs are a few pixels";
    }
    EXPECT_TRUE(target->renderer->hasDejaVu()) << "DejaVu Sans is installed on this machine";
}

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t bigEndian(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) << 24 | std::uint32_t(bytes[at + 1]) << 16 |
           std::uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

TEST_P(RenderTest, WriteImageStoresTheFrameAsPngOrJpeg) {
    RenderFrame frame = baseFrame();
    frame.meshes.push_back({MeshKind::Sphere, glm::mat4(1.0f), {1, 0.5f, 0, 1}});
    const auto image = target->render(frame);
    // A file name of each API's own: the two run side by side in the suite, and each removes its files.
    const std::filesystem::path folder = testing::TempDir();
    const std::string name = "tidyzoo_render_test_" + std::to_string(static_cast<int>(GetParam()));

    const std::filesystem::path png = folder / (name + ".PNG");
    ASSERT_TRUE(writeImage(png, kWidth, kHeight, image).ok());
    const auto pngBytes = readFile(png);
    ASSERT_GT(pngBytes.size(), 24u);
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), pngBytes.begin()));
    EXPECT_EQ(bigEndian(pngBytes, 16), std::uint32_t(kWidth));
    EXPECT_EQ(bigEndian(pngBytes, 20), std::uint32_t(kHeight));

    const std::filesystem::path jpeg = folder / (name + ".jpeg");
    ASSERT_TRUE(writeImage(jpeg, kWidth, kHeight, image).ok());
    const auto jpegBytes = readFile(jpeg);
    ASSERT_GT(jpegBytes.size(), 3u);
    EXPECT_EQ(jpegBytes[0], 0xFF);
    EXPECT_EQ(jpegBytes[1], 0xD8);
    std::filesystem::remove(png);
    std::filesystem::remove(jpeg);

    for (const std::filesystem::path& bad :
         {folder / "shot.bmp", folder / "shot", folder / "missing" / "shot.png"}) {
        const Result<bool> written = writeImage(bad, kWidth, kHeight, image);
        ASSERT_FALSE(written.ok()) << bad;
        EXPECT_NE(written.error().find(bad.string()), std::string::npos) << written.error();
    }
}

} // namespace
} // namespace tz
