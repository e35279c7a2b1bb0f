#pragma once
// The OpenGL and EGL entry points of the render backend. A phone links OpenGL ES 3.0 and EGL itself, with
// their Khronos headers, which declare nothing beyond ES 3.0: a call a phone cannot make does not build there
// (nor in the desktop build's check of the phone's code). Elsewhere libepoxy finds desktop GL or ES at run
// time.
#if defined(__ANDROID__)
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
// epoxy's EGL header must follow its GL header; the system <EGL/egl.h> clashes with epoxy's types.
#include <epoxy/egl.h>
#endif
