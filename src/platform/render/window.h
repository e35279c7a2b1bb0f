#pragma once
// The desktop (and phone) window over SDL2 with an OpenGL 3.3 core context, or OpenGL ES 3.0 where core is
// not to be had. The only place that starts SDL. One window at a time; use it from the thread that made it.
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render_frame.h"
#include "platform/result.h"

namespace tz {

struct WindowOptions {
    std::string title = "Tidy Zoo";
    /// The window's size in screen points (more drawable pixels on a high-DPI screen). [Units: pt]
    int width = 540;
    int height = 960;
};

class Window {
  public:
    /// Opens a resizable window, hidden until `show()`, with vsync on, multisampled where the driver allows,
    /// and makes its GL context current. Fails with a message when there is no display to open it on, or
    /// SDL's message when no window or no suitable context can be made.
    ///
    /// No display is there when the environment names none (DISPLAY and WAYLAND_DISPLAY unset on Linux),
    /// or when only SDL's off-screen or dummy video driver starts: a window nobody can see. A driver the user
    /// chose with SDL_VIDEODRIVER is taken as it is, the off-screen one included.
    [[nodiscard]] static Result<Window> create(const WindowOptions& options = {});

    Window(Window&&) noexcept;
    Window& operator=(Window&&) noexcept;
    /// Closes the window and shuts SDL down. Destroy the Renderer before.
    ~Window();

    /// Appends the input and window events that arrived since the last call, in order. Pointer events come
    /// from the left mouse button and from the first finger down (later fingers are ignored until it lifts),
    /// in drawable pixels.
    void pollEvents(std::vector<InputEvent>& events);

    /// Puts the window on the screen.
    void show();

    /// The size of the framebuffer to render into. [Units: px]
    glm::ivec2 drawableSize() const;
    /// The refresh rate of the display the window is on; 0 when the display does not say. [Units: Hz]
    int refreshRate() const;
    /// Whether the context is OpenGL ES (the fallback).
    bool isGles() const;
    /// Shows the rendered frame; waits for the display's refresh when vsync is honoured. Keeps at most one
    /// frame in flight: it waits until the frame before this one has been drawn, so that a driver that does
    /// not throttle swaps (SDL's off-screen one, a software rasteriser) cannot queue frames without end.
    void swap();

  private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace tz
