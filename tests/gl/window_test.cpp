// The window on SDL's off-screen video driver: no display needed, the events are SDL's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <SDL2/SDL.h>

#include "render/renderer.h"
#include "render/window.h"

namespace tz {
namespace {

// Gives each test a freshly opened window. A skip in SetUp also skips the test's body, so the
// bodies may use the optional without checking it.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // SDL reads this when its video part starts, so it has to be set before the window is
        // created. The last argument replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        auto created = Window::create();
        if (!created)
            GTEST_SKIP() << "no off-screen SDL window here: " << created.error();
        window.emplace(std::move(*created));
    }
    std::optional<Window> window;
};

// The default `which` of 0 stands for an ordinary mouse; SDL_TOUCH_MOUSEID marks a mouse event
// that SDL made from a touch.
SDL_Event mouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window, from 0 to 1, not in pixels.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event appEvent(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// A non-zero repeat marks a key-down that comes from the key being held.
SDL_Event keyEvent(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

// No pixels are read back: beyond the size and the renderer's creation, this only shows that a
// frame with a mesh and a text can be drawn and swapped.
TEST_F(WindowTest, OpensAtThePortraitDefaultAndRenders) {
    EXPECT_EQ(window->drawableSize(), glm::ivec2(540, 960));
    auto renderer = Renderer::create();
    ASSERT_TRUE(renderer.ok()) << renderer.error();
    RenderFrame frame;
    frame.meshes.push_back({MeshKind::Box, glm::mat4(1.0f), {1, 0, 0, 1}});
    frame.ui.push_back(UiText{{270, 480}, 40, {1, 1, 1, 1}, "Tidy Zoo", TextAlign::Center});
    renderer->draw(frame, 540, 960);
    window->swap();
}

// A phone's app going to the background and back is the window hidden and shown.
TEST_F(WindowTest, TurnsMouseTouchKeysAndTheAppsBackgroundIntoInputEvents) {
    // Of these 22 events and the quit, 15 come out. Dropped are the right button, the touch's
    // mouse copy, the second finger's three events, the key repeat and one event of each
    // background and foreground pair.
    SDL_Event pushed[] = {
        mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20),
        mouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 11, 21),                 // not the pointer
        mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 22, SDL_TOUCH_MOUSEID), // SDL's copy of a touch
        mouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 40),
        finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f),
        finger(SDL_FINGERDOWN, 8, 0.1f, 0.1f), // a second finger is ignored
        finger(SDL_FINGERMOTION, 8, 0.2f, 0.2f),
        finger(SDL_FINGERMOTION, 7, 0.5f, 0.5f),
        finger(SDL_FINGERUP, 8, 0.2f, 0.2f),
        finger(SDL_FINGERUP, 7, 1.0f, 1.0f),
        finger(SDL_FINGERDOWN, 8, 0.0f, 0.0f), // the pointer again, once the first finger is up
        keyEvent(SDL_KEYDOWN, SDLK_w),
        keyEvent(SDL_KEYDOWN, SDLK_w, 1), // auto-repeat
        keyEvent(SDL_KEYUP, SDLK_w),
        keyEvent(SDL_KEYDOWN, SDLK_UP),
        keyEvent(SDL_KEYDOWN, SDLK_SPACE),
        keyEvent(SDL_KEYDOWN, SDLK_ESCAPE),
        keyEvent(SDL_KEYDOWN, SDLK_7),
        appEvent(SDL_APP_WILLENTERBACKGROUND),
        appEvent(SDL_APP_DIDENTERBACKGROUND),
        appEvent(SDL_APP_WILLENTERFOREGROUND),
        appEvent(SDL_APP_DIDENTERFOREGROUND),
    };
    std::vector<InputEvent> events;
    window->pollEvents(events); // whatever the window raised on opening
    events.clear();
    // SDL_PushEvent copies the event into the queue and returns 1 when it was added. A missing
    // event would shift all later comparisons, so the test stops here.
    for (SDL_Event& e : pushed)
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    window->pollEvents(events);

    struct Expected {
        InputEvent::Kind kind;
        glm::vec2 pointer;
        std::string key;
    };
    // Finger positions are scaled by the 540 x 960 window: (0.5, 0.25) becomes (270, 240). Key and
    // window events are expected to leave the pointer at zero.
    const Expected expected[] = {
        {InputEvent::PointerDown, {10, 20}, ""},
        {InputEvent::PointerUp, {30, 40}, ""},
        {InputEvent::PointerDown, {270, 240}, ""},
        {InputEvent::PointerMove, {270, 480}, ""},
        {InputEvent::PointerUp, {540, 960}, ""},
        {InputEvent::PointerDown, {0, 0}, ""},
        {InputEvent::KeyDown, {}, "w"},
        {InputEvent::KeyUp, {}, "w"},
        {InputEvent::KeyDown, {}, "up"},
        {InputEvent::KeyDown, {}, "space"},
        {InputEvent::KeyDown, {}, "escape"},
        {InputEvent::KeyDown, {}, "7"},
        {InputEvent::Hidden, {}, ""},
        {InputEvent::Shown, {}, ""},
        {InputEvent::Quit, {}, ""},
    };
    // Stops on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "event " << i);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        // Exact comparison works because the fractions that get through (0, 0.25, 0.5 and 1) have
        // exact binary values.
        EXPECT_EQ(events[i].pointer, expected[i].pointer);
        EXPECT_EQ(events[i].key, expected[i].key);
    }
}

TEST_F(WindowTest, ReportsTheNewDrawableSizeOnResize) {
    std::vector<InputEvent> events;
    // Clears out the events of the opening, so that what is read later comes from the resize.
    window->pollEvents(events);
    events.clear();
    // The window is found through the current GL context, so creating it must have left its
    // context current on this thread.
    SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), 300, 400);
    window->pollEvents(events);
    // back() on an empty vector is undefined, hence the assert. Only the last event is checked, so
    // others may come before it.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, InputEvent::Resized);
    EXPECT_EQ(events.back().width, 300);
    EXPECT_EQ(events.back().height, 400);
    EXPECT_EQ(window->drawableSize(), glm::ivec2(300, 400));
}

} // namespace
} // namespace tz
