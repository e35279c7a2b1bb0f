// The keeper's bag count and stack count are legible on a phone: in level2 at 540 × 960 with the game's
// camera, their digits stand at least 16 px high. Each label is drawn alone, as the scene describes it,
// and its lit rows are counted.
#include "platform/camera.h"
#include "platform/game_object.h"
#include "platform/scene.h"
#include "platform/text_label.h"
#include "platform/time_step.h"
#include "render/headless_context.h"
#include "render/renderer.h"
#include "render/scene_view.h"
#include "support/bought_zoo.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>
#include <optional>

namespace tz {
namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;
constexpr int kLegible = 16; // [Units: px]

/// The text item the scene describes for the label on `object`: the one with its text at its projection.
std::optional<UiText> describedText(const RenderFrame& frame, const GameObject& object) {
    const std::string& text = object.getComponent<TextLabel>()->text;
    const glm::vec3 p = Camera::main(object.scene())->worldToScreenPoint(object.position());
    const glm::vec2 at{p.x, static_cast<float>(kHeight) - p.y};
    for (const UiItem& item : frame.ui)
        if (const auto* t = std::get_if<UiText>(&item);
            t && t->text == text && glm::distance(t->anchor, at) < 2)
            return *t;
    return std::nullopt;
}

/// Rows of the picture with a pixel brighter than the sky in every channel: the drawn text's height.
int litRows(const std::vector<std::uint8_t>& rgba) {
    int rows = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4];
            if (p[0] > 200 && p[1] > 230 && p[2] > 250) {
                ++rows;
                break;
            }
        }
    return rows;
}

TEST(KeeperLabels, BagAndStackCountsStandAtLeastSixteenPixelsHighOnAPhoneScreen) {
    auto context = HeadlessContext::create(kWidth, kHeight);
    if (!context)
        GTEST_SKIP() << "no off-screen GL here: " << context.error();
    auto renderer = Renderer::create();
    ASSERT_TRUE(renderer) << renderer.error();
    setScreen({kWidth, kHeight});

    auto engine = test::openBoughtZoo();
    ASSERT_NE(engine, nullptr) << "level2 did not load";
    Scene& scene = *engine->scenes().active();
    GameObject* keeper = scene.findByName("Keeper");
    GameObject* cage = scene.findByName("Cage1");
    ASSERT_TRUE(keeper && cage);
    // The camera takes its offset from the keeper at its first frame, and follows it from then on.
    engine->frame(kFixedStep);
    // Inside a cage, where the bag is on the keeper's back and its label above the keeper.
    keeper->setPosition(cage->position());
    for (int i = 0; i < 60; ++i)
        engine->frame(kFixedStep);

    const RenderFrame described = describeFrame(scene, kWidth, kHeight);
    for (const char* name : {"BagCount", "BagLabelText"}) {
        SCOPED_TRACE(name);
        const GameObject* label = scene.findByName(name);
        ASSERT_NE(label, nullptr);
        ASSERT_TRUE(label->activeInHierarchy()) << "shown while the keeper is in a cage";
        std::optional<UiText> text = describedText(described, *label);
        ASSERT_TRUE(text) << "the scene describes the label where its object projects";
        // A digit alone, white, on the sky: the slash of "0 / 5" would stand taller than the digits.
        text->text = text->text.substr(0, 1);
        text->color = glm::vec4(1.0f);
        RenderFrame alone = described;
        alone.meshes.clear();
        alone.shadows.clear();
        alone.lines.clear();
        alone.ui = {*text};
        renderer->draw(alone, kWidth, kHeight);
        EXPECT_GE(litRows(context->readPixels()), kLegible);
    }
}

} // namespace
} // namespace tz
