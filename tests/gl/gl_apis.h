#pragma once
// The two kinds of context the renderer draws on, for tests that make the same checks on each: desktop OpenGL
// and OpenGL ES 3.0, what a phone runs (the shaders in their ES form, ImGui's backend in its ES mode).
#include <gtest/gtest.h>

#include <string>

#include "render/headless_context.h"

namespace tz::test {

enum class GlApi { Desktop, Gles3 };

inline HeadlessOptions contextOptions(GlApi api) {
    return {.gles = api == GlApi::Gles3};
}

inline std::string glApiName(const testing::TestParamInfo<GlApi>& info) {
    return info.param == GlApi::Gles3 ? "Gles3" : "DesktopGl";
}

} // namespace tz::test

#define TZ_ON_EVERY_GL_API(Suite)                                                                            \
    INSTANTIATE_TEST_SUITE_P(GlApis, Suite,                                                                  \
                             testing::Values(tz::test::GlApi::Desktop, tz::test::GlApi::Gles3),              \
                             tz::test::glApiName)
