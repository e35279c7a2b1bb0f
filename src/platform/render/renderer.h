#pragma once
// Draws a RenderFrame with OpenGL 3.3 core or OpenGL ES 3.0: lit primitives, blob shadows, ground lines, then
// the 2D UI. Knows nothing of game objects. Create, use and destroy it with its GL context current (a
// Window's or a HeadlessContext's), and destroy it before that context.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render_frame.h"
#include "platform/result.h"

namespace tz {

class Renderer {
  public:
    /// Builds the primitives' vertex buffers, the shaders and the UI font atlas on the current context.
    /// Fails with the driver's message when a shader does not build or the UI backend does not start.
    [[nodiscard]] static Result<Renderer> create();

    Renderer(Renderer&&) noexcept;
    Renderer& operator=(Renderer&&) noexcept;
    ~Renderer();

    /// Renders the frame into the currently bound framebuffer of `width`×`height` pixels: clears it to the
    /// sky colour, then draws opaque meshes, shadows, lines, translucent meshes (far to near) and the UI.
    void draw(const RenderFrame& frame, int width, int height);

    /// Waits until the GPU (or the software rasteriser) has finished the frame: for timing figures.
    void finish();

    /// The pixels of the currently bound framebuffer after a draw, RGBA8 with the top row first (a window's
    /// picture of the frame it is about to show).
    std::vector<std::uint8_t> readPixels(int width, int height) const;
    /// Whether UI text uses DejaVu Sans (false: ImGui's built-in font, when DejaVu is not installed).
    bool hasDejaVu() const;

  private:
    struct Impl;
    explicit Renderer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace tz
