#include "render/headless_context.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <utility>

#include "render/gl_api.h"

namespace tz {
namespace {

bool hasExtension(const char* list, const char* name) {
    if (list == nullptr)
        return false;
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + length, name)) {
        const bool starts = at == list || at[-1] == ' ';
        const bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

std::string eglFailure(const char* what) {
    char code[16];
    std::snprintf(code, sizeof(code), "0x%04X", static_cast<unsigned>(eglGetError()));
    return std::string(what) + " (EGL error " + code + ")";
}

} // namespace

struct HeadlessContext::Impl {
    // Every context shares the process's one surfaceless display. It is never terminated: that would unload
    // the driver under any other live context, and a later context reuses it.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    int width = 0;
    int height = 0;
    std::string rendererName;
    GLuint drawFbo = 0, resolveFbo = 0; // resolveFbo is 0 without multisampling
    GLuint renderbuffers[3] = {};       // colour, depth-stencil, resolved colour

    ~Impl() {
        if (context != EGL_NO_CONTEXT) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
            const GLuint fbos[] = {drawFbo, resolveFbo};
            glDeleteFramebuffers(2, fbos);
            glDeleteRenderbuffers(3, renderbuffers);
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
    }

    void bind() const {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
    }

    // Fails with a message, leaving what was made for the destructor.
    Result<bool> start(bool gles, int samples) {
#if !defined(__ANDROID__) // epoxy loads EGL when first called and aborts if there is none; a phone links it
        if (!epoxy_has_egl())
            return Error{"no EGL library (libEGL.so.1) could be loaded"};
#endif
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") ||
            !hasExtension(clientExtensions, "EGL_EXT_platform_base")) {
            return Error{
                "EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless; Mesa's libegl-mesa0)"};
        }
        // An extension's entry point: a phone's EGL library does not export it.
        const auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr)
            return Error{"EGL offers no eglGetPlatformDisplayEXT"};
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY)
            return Error{eglFailure("no EGL surfaceless display")};
        if (eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
            return Error{eglFailure("the EGL surfaceless display did not initialise (no usable EGL device)")};
        }
        if (!hasExtension(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
            return Error{"the EGL display cannot make a context current without a surface"};
        }
        if (eglBindAPI(gles ? EGL_OPENGL_ES_API : EGL_OPENGL_API) != EGL_TRUE) {
            return Error{eglFailure(gles ? "EGL offers no OpenGL ES" : "EGL offers no desktop OpenGL")};
        }
        // No surface is ever made (the default asks for window surfaces, which this platform has none of).
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE,
                                           gles ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configCount = 0;
        if (eglChooseConfig(display, configAttributes, &config, 1, &configCount) != EGL_TRUE ||
            configCount < 1) {
            return Error{eglFailure("no EGL configuration renders with the requested OpenGL API")};
        }
        const EGLint coreAttributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                         3,
                                         EGL_CONTEXT_MINOR_VERSION,
                                         3,
                                         EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                         EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                         EGL_NONE};
        const EGLint esAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, gles ? esAttributes : coreAttributes);
        if (context == EGL_NO_CONTEXT) {
            return Error{eglFailure(gles ? "no OpenGL ES 3.0 context" : "no OpenGL 3.3 core context")};
        }
        if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) != EGL_TRUE) {
            return Error{eglFailure("the OpenGL context could not be made current")};
        }
        rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        return makeFramebuffers(samples);
    }

    Result<bool> makeFramebuffers(int samples) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        samples = std::min(samples, static_cast<int>(maxSamples));
        const bool multisampled = samples > 1;
        glGenRenderbuffers(multisampled ? 3 : 2, renderbuffers);
        const auto storage = [&](GLuint renderbuffer, GLenum format, int count) {
            glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, count, format, width, height);
        };
        storage(renderbuffers[0], GL_RGBA8, multisampled ? samples : 0);
        storage(renderbuffers[1], GL_DEPTH24_STENCIL8, multisampled ? samples : 0);
        glGenFramebuffers(1, &drawFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  renderbuffers[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            return Error{"the off-screen framebuffer is incomplete"};
        }
        if (multisampled) {
            storage(renderbuffers[2], GL_RGBA8, 0);
            glGenFramebuffers(1, &resolveFbo);
            glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                      renderbuffers[2]);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                return Error{"the off-screen resolve framebuffer is incomplete"};
            }
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
        glViewport(0, 0, width, height);
        return true;
    }
};

HeadlessContext::HeadlessContext(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HeadlessContext::HeadlessContext(HeadlessContext&&) noexcept = default;
HeadlessContext& HeadlessContext::operator=(HeadlessContext&&) noexcept = default;
HeadlessContext::~HeadlessContext() = default;

Result<HeadlessContext> HeadlessContext::create(int width, int height, HeadlessOptions options) {
    assert(width > 0 && height > 0);
    auto impl = std::make_unique<Impl>();
    impl->width = width;
    impl->height = height;
    const Result<bool> started = impl->start(options.gles, options.samples);
    if (!started)
        return Error{"off-screen OpenGL: " + started.error()};
    return HeadlessContext(std::move(impl));
}

void HeadlessContext::makeCurrent() {
    impl_->bind();
}
int HeadlessContext::width() const {
    return impl_->width;
}
int HeadlessContext::height() const {
    return impl_->height;
}
const std::string& HeadlessContext::rendererName() const {
    return impl_->rendererName;
}

std::vector<std::uint8_t> HeadlessContext::readPixels() const {
    const Impl& c = *impl_;
    GLuint source = c.drawFbo;
    if (c.resolveFbo != 0) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, c.drawFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, c.resolveFbo);
        glBlitFramebuffer(0, 0, c.width, c.height, 0, 0, c.width, c.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        source = c.resolveFbo;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(c.width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(c.height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, c.width, c.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    glBindFramebuffer(GL_FRAMEBUFFER, c.drawFbo);
    std::vector<std::uint8_t> topDown(bottomUp.size());
    for (int row = 0; row < c.height; ++row) {
        std::memcpy(topDown.data() + static_cast<std::size_t>(row) * rowBytes,
                    bottomUp.data() + static_cast<std::size_t>(c.height - 1 - row) * rowBytes, rowBytes);
    }
    return topDown;
}

} // namespace tz
