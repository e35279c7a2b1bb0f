#pragma once
// Pictures of a run without a window, rendered off screen (EGL) on first use, so that runs that take no
// pictures need no GL at all.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/headless_context.h"

namespace tz {

class Scene;

/// Writes RGBA8 pixels, top row first, to `file` (PNG or JPEG by its extension), making its folder; a
/// failure is reported on standard error.
void writePicture(const std::string& file, int width, int height, const std::vector<std::uint8_t>& pixels);

class OffscreenPictures {
  public:
    /// `context`: OpenGL ES or desktop GL, and the multisampling of the pictures (smooth edges; costs time on
    /// a software rasteriser).
    OffscreenPictures(int width, int height, HeadlessOptions context);
    ~OffscreenPictures();
    OffscreenPictures(const OffscreenPictures&) = delete;
    OffscreenPictures& operator=(const OffscreenPictures&) = delete;

    /// Renders the scene as it stands; false (with a message, once) when no off-screen GL can be had.
    bool render(const Scene& scene);
    /// Renders the scene and writes the picture to `file`.
    void write(const Scene& scene, const std::string& file);

  private:
    struct Gl;
    bool ready();

    int width_, height_;
    HeadlessOptions contextOptions_;
    std::unique_ptr<Gl> gl_;
    bool failed_ = false;
};

} // namespace tz
