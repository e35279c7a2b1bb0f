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
    /// Opens a resizable window with vsync on, multisampled where the driver allows, and makes its GL
    /// context current. Fails with SDL's message when no window or no suitable context can be made.
    [[nodiscard]] static Result<Window> create(const WindowOptions& options = {});

    Window(Window&&) noexcept;
    Window& operator=(Window&&) noexcept;
    /// Closes the window and shuts SDL down. Destroy the Renderer before.
    ~Window();

    /// Appends the input that arrived since the last call, in order. Pointer events come from the left mouse
    /// button and from the first finger down (later fingers are ignored until it lifts), in drawable pixels.
    void pollEvents(std::vector<InputEvent>& events);

    /// The size of the framebuffer to render into. [Units: px]
    glm::ivec2 drawableSize() const;
    /// Whether the context is OpenGL ES (the fallback).
    bool isGles() const;
    /// Shows the rendered frame; waits for the display's refresh when vsync is honoured.
    void swap();

  private:
    struct Impl;
    explicit Window(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace tz
