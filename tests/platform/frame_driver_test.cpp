// The one frame driver that the window, headless runs, benchmarks and this fixture share: what a whole frame
// does after the scene's own phases, in order.
#include "platform/component.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/type_builder.h"
#include "support/scene_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tz {
namespace {

using test::SceneFixture;

/// Writes a stored setting and asks for a picture in every tick, and records what input it saw.
class FrameDriverProbe final : public Behaviour {
    TZ_COMPONENT(FrameDriverProbe)
  public:
    int ticks = 0;
    std::vector<bool> pressSeen;
    void tick() override {
        ++ticks;
        prefs().setInt("Ticks", ticks);
        pressSeen.push_back(input().pointerPressed());
        requestScreenshot("frame" + std::to_string(ticks) + ".png");
    }
};
TZ_REGISTER_TYPE(FrameDriverProbe)

/// Input that ends the run after a number of frames and counts its calls.
class CountedInput final : public FrameInput {
  public:
    explicit CountedInput(int frames) : frames_(frames) {}
    std::vector<std::string> calls;
    bool beforeFrame(double now) override {
        calls.push_back("before " + std::to_string(std::lround(now * 60)));
        if (frames_-- <= 0)
            return false;
        input().pointerDown({1, 1});
        return true;
    }
    void afterFrame() override { calls.push_back("after"); }

  private:
    int frames_;
};

class FrameDriverTest : public testing::Test {
  protected:
    FrameDriverTest() {
        f.load(R"({"objects": [{"id": "probe", "components": [{"type": "FrameDriverProbe"}]}]})");
        f.activate();
        f.engine().pictures = [this](const Scene&, const std::string& file) { pictures.push_back(file); };
    }
    SceneFixture f;
    std::vector<std::string> pictures;
};

TEST_F(FrameDriverTest, EachFrameFlushesTheSettingsEndsTheInputFrameAndServesItsPictures) {
    f.step();
    EXPECT_FALSE(f.engine().prefs().hasPendingWrites());
    EXPECT_EQ(f.engine().prefs().getInt("Ticks"), 1);
    EXPECT_EQ(pictures, std::vector<std::string>{"frame1.png"});

    f.engine().input().pointerDown({5, 5});
    f.step(2);
    // The press belongs to the frame after it and to that frame only.
    EXPECT_EQ(f.component<FrameDriverProbe>("probe").pressSeen, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(pictures, (std::vector<std::string>{"frame1.png", "frame2.png", "frame3.png"}));
    EXPECT_FALSE(f.engine().prefs().hasPendingWrites());
    EXPECT_NEAR(f.engine().elapsed(), 3.0 / 60, 1e-6);
}

TEST_F(FrameDriverTest, TheFrameInputComesFirstAndCanEndTheRunBeforeAFrame) {
    CountedInput script(2);
    f.engine().frameInput = &script;
    EXPECT_EQ(f.engine().frame(f.scene(), kFixedStep), Engine::FrameResult::Ran);
    EXPECT_EQ(f.engine().frame(f.scene(), kFixedStep), Engine::FrameResult::Ran);
    EXPECT_EQ(f.engine().frame(f.scene(), kFixedStep), Engine::FrameResult::Ended);
    EXPECT_EQ(script.calls, (std::vector<std::string>{"before 0", "after", "before 1", "after", "before 2"}));
    EXPECT_EQ(f.component<FrameDriverProbe>("probe").pressSeen, (std::vector<bool>{true, true}));
    EXPECT_EQ(f.scene().frameCount(), 2);
    // A picture asked for between the last frame and the end shows that last frame.
    pictures.clear();
    requestScreenshot("last.png");
    EXPECT_EQ(f.engine().frame(f.scene(), kFixedStep), Engine::FrameResult::Ended);
    EXPECT_EQ(pictures, std::vector<std::string>{"last.png"});
    f.engine().frameInput = nullptr;
}

} // namespace
} // namespace tz
