#include "render/window.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include <SDL.h>

#include "render/gl_api.h"

namespace tz {
namespace {

bool windowOpen = false; // SDL's video subsystem serves one window here

// Context requests in order of preference; multisampling is dropped before core profile is, and on a software
// rasteriser.
struct ContextRequest {
    bool gles;
    int samples;
};
constexpr ContextRequest kRequests[] = {{false, 4}, {false, 0}, {true, 4}, {true, 0}};

void setAttributes(const ContextRequest& request) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        request.gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, request.gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, request.samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, request.samples);
}

bool isSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

/// Starts SDL's video on a display one can see. SDL falls back to its off-screen driver when no display
/// server answers, and would then play a game nobody sees; unless the user chose a driver with
/// SDL_VIDEODRIVER, only the display servers the environment names are tried (which also keeps a Wayland
/// probe from complaining about XDG_RUNTIME_DIR on a machine without Wayland), and an invisible driver that
/// starts anyway counts as no display.
Result<bool> startVideo() {
    const bool driverChosen = isSet("SDL_VIDEODRIVER");
    std::string named; // the display servers the environment names, for the message when none answers
#if defined(__unix__) && !defined(__ANDROID__)
    if (!driverChosen) {
        std::string drivers;
        for (const auto& [variable, driver] : {std::pair{"DISPLAY", "x11"}, {"WAYLAND_DISPLAY", "wayland"}}) {
            if (!isSet(variable))
                continue;
            drivers.append(drivers.empty() ? "" : ",").append(driver);
            named.append(named.empty() ? " (" : ", ")
                .append(variable)
                .append("=")
                .append(std::getenv(variable));
        }
        if (drivers.empty())
            return Error{"no display (DISPLAY and WAYLAND_DISPLAY are unset)"};
        named += ")";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
#endif
    // A phone's screen stays upright. SDL would stop its thread in the event poll when the app goes to the
    // background, before the loop could see the event and pause and save; it runs on instead, drawing nothing
    // while hidden. Both hints mean nothing to a desktop's video drivers.
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
    SDL_SetHint(SDL_HINT_ANDROID_BLOCK_ON_PAUSE, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::string message = "the display did not open" + named + ": " + SDL_GetError();
        SDL_Quit();
        return Error{std::move(message)};
    }
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (!driverChosen && (driver == "offscreen" || driver == "dummy")) {
        SDL_Quit();
        return Error{"no display (only SDL's " + std::string(driver) + " video driver started)"};
    }
    return true;
}

/// Whether the current context draws on the CPU. Multisampling costs a GPU little, but it more than triples
/// a software rasteriser's frame (llvmpipe, 540x960 at 60 Hz: 1.7 cores' worth with 4 samples, half a core
/// without), so a window there goes without.
bool isSoftwareRasteriser() {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr)
        return false;
    const std::string_view name = renderer;
    return name.find("llvmpipe") != std::string_view::npos ||
           name.find("softpipe") != std::string_view::npos ||
           name.find("Software Rasterizer") != std::string_view::npos;
}

std::string keyName(SDL_Keycode key) {
    std::string name = SDL_GetKeyName(key);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

} // namespace

struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool gles = false;
    std::optional<SDL_FingerID> finger; // the finger that acts as the pointer while it is down
    GLsync lastFrame = nullptr;         // set when the frame swapped last is done drawing

    ~Impl() {
        if (lastFrame != nullptr)
            glDeleteSync(lastFrame);
        if (context != nullptr)
            SDL_GL_DeleteContext(context);
        if (window != nullptr)
            SDL_DestroyWindow(window);
        SDL_Quit();
        windowOpen = false;
    }

    glm::ivec2 drawableSize() const {
        glm::ivec2 size;
        SDL_GL_GetDrawableSize(window, &size.x, &size.y);
        return size;
    }

    // Mouse positions come in screen points; the renderer and the UI work in drawable pixels.
    glm::vec2 fromPoints(int x, int y) const {
        glm::ivec2 points;
        SDL_GetWindowSize(window, &points.x, &points.y);
        const glm::vec2 scale = glm::vec2(drawableSize()) / glm::max(glm::vec2(points), glm::vec2(1.0f));
        return glm::vec2(static_cast<float>(x), static_cast<float>(y)) * scale;
    }

    glm::vec2 fromTouch(float x, float y) const { return glm::vec2(x, y) * glm::vec2(drawableSize()); }

    void translate(const SDL_Event& event, std::vector<InputEvent>& events) {
        const auto pointer = [&](InputEvent::Kind kind, glm::vec2 at) {
            events.push_back({kind, at, {}, 0, 0});
        };
        const auto key = [&](InputEvent::Kind kind, SDL_Keycode code) {
            std::string name = keyName(code);
            if (!name.empty())
                events.push_back({kind, {}, std::move(name), 0, 0});
        };
        switch (event.type) {
        case SDL_QUIT:
            events.push_back({InputEvent::Quit, {}, {}, 0, 0});
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                const glm::ivec2 size = drawableSize();
                events.push_back({InputEvent::Resized, {}, {}, size.x, size.y});
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                events.push_back({InputEvent::FocusLost, {}, {}, 0, 0});
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                events.push_back({InputEvent::FocusGained, {}, {}, 0, 0});
            } else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED ||
                       event.window.event == SDL_WINDOWEVENT_HIDDEN) {
                events.push_back({InputEvent::Hidden, {}, {}, 0, 0});
            } else if (event.window.event == SDL_WINDOWEVENT_RESTORED ||
                       event.window.event == SDL_WINDOWEVENT_SHOWN) {
                events.push_back({InputEvent::Shown, {}, {}, 0, 0});
            }
            break;
        // A phone's app leaving the screen or coming back. (The activity's pause also ends in a focus loss.)
        case SDL_APP_WILLENTERBACKGROUND:
            events.push_back({InputEvent::Hidden, {}, {}, 0, 0});
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            events.push_back({InputEvent::Shown, {}, {}, 0, 0});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches arrive as finger events; SDL's mouse copies of them are dropped.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                break;
            pointer(event.type == SDL_MOUSEBUTTONDOWN ? InputEvent::PointerDown : InputEvent::PointerUp,
                    fromPoints(event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID) {
                pointer(InputEvent::PointerMove, fromPoints(event.motion.x, event.motion.y));
            }
            break;
        case SDL_FINGERDOWN:
            if (finger)
                break;
            finger = event.tfinger.fingerId;
            pointer(InputEvent::PointerDown, fromTouch(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            if (finger == event.tfinger.fingerId) {
                pointer(InputEvent::PointerMove, fromTouch(event.tfinger.x, event.tfinger.y));
            }
            break;
        case SDL_FINGERUP:
            if (finger != event.tfinger.fingerId)
                break;
            finger.reset();
            pointer(InputEvent::PointerUp, fromTouch(event.tfinger.x, event.tfinger.y));
            break;
        case SDL_KEYDOWN:
            if (event.key.repeat == 0)
                key(InputEvent::KeyDown, event.key.keysym.sym);
            break;
        case SDL_KEYUP:
            key(InputEvent::KeyUp, event.key.keysym.sym);
            break;
        default:
            break;
        }
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Window::Window(Window&&) noexcept = default;
Window& Window::operator=(Window&&) noexcept = default;
Window::~Window() = default;

Result<Window> Window::create(const WindowOptions& options) {
    assert(!windowOpen && "one window at a time");
    if (auto started = startVideo(); !started)
        return Error{started.error()};
    windowOpen = true;
    auto impl = std::make_unique<Impl>();
    std::string lastError;
    for (const ContextRequest& request : kRequests) {
        setAttributes(request);
        impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                            SDL_WINDOW_HIDDEN);
        if (impl->window == nullptr) {
            lastError = SDL_GetError();
            continue;
        }
        impl->context = SDL_GL_CreateContext(impl->window);
        if (impl->context != nullptr && request.samples > 0 && isSoftwareRasteriser()) {
            SDL_GL_DeleteContext(impl->context);
            impl->context = nullptr;
        } else if (impl->context != nullptr) {
            impl->gles = request.gles;
            break;
        } else {
            lastError = SDL_GetError();
        }
        SDL_DestroyWindow(impl->window);
        impl->window = nullptr;
    }
    if (impl->context == nullptr) {
        return Error{"no window with an OpenGL 3.3 core or OpenGL ES 3.0 context: " + lastError};
    }
    SDL_GL_SetSwapInterval(1);
    return Window(std::move(impl));
}

void Window::pollEvents(std::vector<InputEvent>& events) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0)
        impl_->translate(event, events);
}

void Window::show() {
    SDL_ShowWindow(impl_->window);
}

glm::ivec2 Window::drawableSize() const {
    return impl_->drawableSize();
}
int Window::refreshRate() const {
    // The display's own mode: the window's display mode is the one it would take full screen.
    const int display = SDL_GetWindowDisplayIndex(impl_->window);
    SDL_DisplayMode mode{};
    if (display < 0 || SDL_GetDesktopDisplayMode(display, &mode) != 0)
        return 0;
    return mode.refresh_rate;
}
bool Window::isGles() const {
    return impl_->gles;
}
void Window::swap() {
    SDL_GL_SwapWindow(impl_->window);
    // A swap that waits for the display throttles the frames; one into a buffer nobody shows (SDL's
    // off-screen driver, a software rasteriser without vsync) returns at once, and llvmpipe then queues
    // every frame, with copies of its buffers, for its render threads without end.
    if (impl_->lastFrame != nullptr) {
        constexpr GLuint64 kPatience = 1'000'000'000; // a frame that takes a second is not waited for longer
        glClientWaitSync(impl_->lastFrame, GL_SYNC_FLUSH_COMMANDS_BIT, kPatience);
        glDeleteSync(impl_->lastFrame);
    }
    impl_->lastFrame = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

} // namespace tz
