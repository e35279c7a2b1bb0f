// The picture of a scene: a level's camera, meshes, canvas labels and world-space labels described for the
// renderer and drawn off screen, checked at the pixels where known objects project; and a scene without a
// camera, which still shows its canvases. On desktop OpenGL and on OpenGL ES 3.0.
#include "gl/gl_apis.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "render/headless_context.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "support/scene_fixture.h"

#include <gtest/gtest.h>
#include <optional>

namespace tz {
namespace {

constexpr int kWidth = 180;
constexpr int kHeight = 320;

struct Pixel {
    int r, g, b;
};

Pixel at(const std::vector<std::uint8_t>& rgba, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

/// Pixels inside the rectangle (top-left origin) that are near the colour.
int countNear(const std::vector<std::uint8_t>& rgba, glm::ivec2 lo, glm::ivec2 hi, Pixel want) {
    int n = 0;
    for (int y = std::max(lo.y, 0); y < std::min(hi.y, kHeight); ++y)
        for (int x = std::max(lo.x, 0); x < std::min(hi.x, kWidth); ++x) {
            const Pixel p = at(rgba, x, y);
            if (std::abs(p.r - want.r) < 60 && std::abs(p.g - want.g) < 60 && std::abs(p.b - want.b) < 60)
                ++n;
        }
    return n;
}

constexpr const char* kScene = R"({
  "objects": [
    { "id": "camera", "position": [0, 0, -6],
      "components": [ { "type": "Camera", "fieldOfView": 50, "background": [0.5, 0.7, 0.9, 1] } ] },
    { "id": "box", "position": [0, 0, 0],
      "components": [ { "type": "MeshRenderer", "mesh": "Box", "size": [1.5, 1.5, 1.5], "color": [1, 0, 0, 1] } ] },
    { "id": "price", "position": [0, -2.2, 0],
      "components": [ { "type": "TextLabel", "worldSpace": true, "text": "888", "fontSize": 0.9, "color": [0, 1, 0, 1] } ] },
    { "id": "canvas", "components": [ { "type": "Canvas" } ],
      "children": [
        { "id": "counter", "position": [0, 800, 0],
          "components": [ { "type": "TextLabel", "text": "8888", "fontSize": 150, "color": [1, 1, 0, 1] } ] } ] }
  ]
})";

class ScenePicture : public testing::TestWithParam<test::GlApi> {};
TZ_ON_EVERY_GL_API(ScenePicture);

TEST_P(ScenePicture, ObjectsAndLabelsAreDrawnWhereTheyProject) {
    auto context = HeadlessContext::create(kWidth, kHeight, test::contextOptions(GetParam()));
    if (!context)
        GTEST_SKIP() << "no off-screen GL here: " << context.error();
    auto renderer = Renderer::create();
    ASSERT_TRUE(renderer) << renderer.error();

    test::SceneFixture f;
    setScreen({kWidth, kHeight});
    f.load(kScene);
    f.activate();
    f.step();
    renderer->draw(describeFrame(f.scene(), kWidth, kHeight), kWidth, kHeight);
    const std::vector<std::uint8_t> pixels = context->readPixels();

    const Pixel centre = at(pixels, kWidth / 2, kHeight / 2);
    EXPECT_GT(centre.r, 120) << "the red box is at the centre";
    EXPECT_LT(centre.g, 60);
    const Pixel corner = at(pixels, 2, 2);
    EXPECT_NEAR(corner.r, 0.5 * 255, 12) << "the sky at a corner";
    EXPECT_NEAR(corner.b, 0.9 * 255, 12);

    // The world-space label sits where the camera projects its object.
    const glm::vec3 p = Camera::main(f.scene())->worldToScreenPoint(f.object("price").position());
    const glm::ivec2 label{static_cast<int>(p.x), kHeight - static_cast<int>(p.y)};
    EXPECT_GT(countNear(pixels, label - glm::ivec2(40, 14), label + glm::ivec2(40, 14), {0, 255, 0}), 20);
    // The canvas label sits 800 reference units above the screen's centre.
    const int canvasY = kHeight / 2 - static_cast<int>(800.0f * kHeight / 1920.0f);
    EXPECT_GT(
        countNear(pixels, {kWidth / 2 - 60, canvasY - 14}, {kWidth / 2 + 60, canvasY + 14}, {255, 255, 0}),
        20);
}

// No camera: the canvas is drawn over black; the box and the world-space label would need a camera's view.
constexpr const char* kCameralessScene = R"({
  "objects": [
    { "id": "box", "components": [ { "type": "MeshRenderer", "mesh": "Box", "size": [50, 50, 50], "color": [1, 1, 1, 1] } ] },
    { "id": "price",
      "components": [ { "type": "TextLabel", "worldSpace": true, "text": "888", "fontSize": 50, "color": [1, 1, 1, 1] } ] },
    { "id": "canvas", "components": [ { "type": "Canvas" } ],
      "children": [
        { "id": "panel", "position": [0, 480, 0],
          "components": [ { "type": "Image", "color": [1, 0, 0, 1], "size": [540, 240], "shape": "Rect" } ] },
        { "id": "bar", "position": [0, -480, 0],
          "components": [ { "type": "Image", "color": [0, 0, 1, 1], "size": [540, 240], "shape": "Rect", "fillAmount": 0.25 } ] } ] }
  ]
})";

TEST_P(ScenePicture, SceneWithoutACameraDrawsItsCanvasOverBlack) {
    auto context = HeadlessContext::create(kWidth, kHeight, test::contextOptions(GetParam()));
    if (!context)
        GTEST_SKIP() << "no off-screen GL here: " << context.error();
    auto renderer = Renderer::create();
    ASSERT_TRUE(renderer) << renderer.error();

    test::SceneFixture f;
    setScreen({kWidth, kHeight});
    f.load(kCameralessScene);
    f.activate();
    f.step();
    renderer->draw(describeFrame(f.scene(), kWidth, kHeight), kWidth, kHeight);
    const std::vector<std::uint8_t> pixels = context->readPixels();

    // A canvas unit is 1/6 px here: the panel spans x 45..135, y 60..100 from the top left; the bar's box
    // spans x 45..135, y 220..260, its first quarter filled (x 45..67.5).
    const struct {
        const char* where;
        glm::ivec2 at;
        Pixel want;
    } probes[] = {
        {"the panel's centre", {90, 80}, {255, 0, 0}},
        {"inside the panel's left edge", {47, 62}, {255, 0, 0}},
        {"left of the panel", {40, 80}, {0, 0, 0}},
        {"above the panel", {90, 55}, {0, 0, 0}},
        {"the screen's centre, where the box and the label would be", {90, 160}, {0, 0, 0}},
        {"the bar's filled quarter", {56, 240}, {0, 0, 255}},
        {"the bar's empty rest", {90, 240}, {0, 0, 0}},
        {"right of the bar", {140, 240}, {0, 0, 0}},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.where);
        const Pixel got = at(pixels, p.at.x, p.at.y);
        EXPECT_NEAR(got.r, p.want.r, 8);
        EXPECT_NEAR(got.g, p.want.g, 8);
        EXPECT_NEAR(got.b, p.want.b, 8);
    }
}

} // namespace
} // namespace tz
