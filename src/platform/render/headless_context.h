#pragma once
// An off-screen OpenGL context with no display: EGL's surfaceless platform (Mesa's llvmpipe on a machine
// without a GPU), rendering into a framebuffer object of a fixed size. For headless runs, screenshots and
// tests. Use from one thread; several contexts may live at once (makeCurrent picks one).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"

namespace tz {

struct HeadlessOptions {
    /// OpenGL ES 3.0 in place of OpenGL 3.3 core (or newer), to try what a phone runs.
    bool gles = false;
    /// Multisampling of the framebuffer, for smooth edges; 0 or 1 turns it off. Clamped to what the driver
    /// offers. [Default: 4]
    int samples = 4;
};

class HeadlessContext {
  public:
    /// Creates the context, makes it current and binds its framebuffer of `width`×`height` pixels.
    /// Fails with a message naming what is missing when EGL, the surfaceless platform or a GL 3.3 core
    /// (ES 3.0) context cannot be had. [Limit: width, height > 0]
    [[nodiscard]] static Result<HeadlessContext> create(int width, int height, HeadlessOptions options = {});

    HeadlessContext(HeadlessContext&&) noexcept;
    HeadlessContext& operator=(HeadlessContext&&) noexcept;
    /// Needs no current context; leaves none current.
    ~HeadlessContext();

    /// Makes this context current and binds its framebuffer.
    void makeCurrent();

    int width() const;
    int height() const;
    /// The renderer string of the driver, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    const std::string& rendererName() const;

    /// The framebuffer's pixels, RGBA8, top row first: width × height × 4 bytes. The context must be current.
    std::vector<std::uint8_t> readPixels() const;

  private:
    struct Impl;
    explicit HeadlessContext(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace tz
