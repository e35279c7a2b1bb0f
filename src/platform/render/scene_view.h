#pragma once
// What the camera sees, as plain data for the renderer: the scene's meshes posed by their animations, blob
// shadows, lines, particle bursts, and the UI (canvas images and labels, world-space labels and images facing
// the camera), in screen pixels with the origin at the top left.
#include "platform/render_frame.h"

namespace tz {

class Scene;

/// Describes the frame of `scene` on a screen of `width` × `height` pixels. Without a camera the frame
/// holds only the screen canvases, over a black background.
RenderFrame describeFrame(const Scene& scene, int width, int height);

} // namespace tz
