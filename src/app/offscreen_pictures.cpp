/*
 * Builds the off-screen context and renderer for the first picture and keeps them for later ones.
 * render draws the scene into the context, and write then reads the pixels back and passes them to
 * writePicture. A set-up that fails is remembered, so it is neither tried nor reported again.
 */
#include "app/offscreen_pictures.h"

#include "platform/log.h"
#include "render/headless_context.h"
#include "render/image_file.h"
#include "render/renderer.h"
#include "render/scene_view.h"

#include <filesystem>

namespace tz {

void writePicture(const std::string& file, int width, int height, const std::vector<std::uint8_t>& pixels) {
    const std::filesystem::path path(file);
    // A folder that cannot be made is not reported here; the message comes from writeImage if the
    // file cannot be written.
    std::error_code ignored;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ignored);
    if (auto ok = writeImage(path, width, height, pixels); !ok)
        notice("screenshot " + file + ": " + ok.error());
}

struct OffscreenPictures::Gl {
    HeadlessContext context;
    Renderer renderer; // declared after its context: destroyed first
};

OffscreenPictures::OffscreenPictures(int width, int height, HeadlessOptions context)
    : width_(width), height_(height), contextOptions_(context) {}
// Defined here because destroying the pointer needs the complete Gl, which the header only
// declares.
OffscreenPictures::~OffscreenPictures() = default;

bool OffscreenPictures::render(const Scene& scene) {
    if (!ready())
        return false;
    // GL calls go to whichever context is current, so this one is selected before every draw.
    gl_->context.makeCurrent();
    gl_->renderer.draw(describeFrame(scene, width_, height_), width_, height_);
    gl_->renderer.finish();
    return true;
}

void OffscreenPictures::write(const Scene& scene, const std::string& file) {
    if (render(scene))
        writePicture(file, width_, height_, gl_->context.readPixels());
}

bool OffscreenPictures::ready() {
    if (gl_)
        return true;
    if (failed_)
        return false;
    // Marked as failed beforehand, so that both early returns below leave the mark set; only full
    // success clears it.
    failed_ = true;
    auto context = HeadlessContext::create(width_, height_, contextOptions_);
    if (!context) {
        notice("tidyzoo: no off-screen rendering: " + context.error());
        return false;
    }
    auto renderer = Renderer::create();
    if (!renderer) {
        notice("tidyzoo: no renderer: " + renderer.error());
        return false;
    }
    gl_.reset(new Gl{std::move(*context), std::move(*renderer)});
    failed_ = false;
    return true;
}

} // namespace tz
