#pragma once
// What the scene hands to the render backend each frame, and what the window hands back: plain data, no GL.
// World units are metres, +Y is up. Colours are RGBA in [0, 1], used as given (no gamma conversion).
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

namespace tz {

/// The built-in primitives, unit-sized and centred at the origin:
/// box 1×1×1; cylinder diameter 1, height 1 along Y; capsule diameter 1, height 2 along Y including its
/// hemispherical caps (a cylinder part of height 1); sphere diameter 1; cone base diameter 1, height 1
/// (base at y = -0.5, tip at y = +0.5); plane 1×1 in XZ facing +Y (one-sided).
enum class MeshKind { Box, Cylinder, Sphere, Capsule, Cone, Plane };

/// One primitive drawn lit. A colour with alpha < 1 is blended, sorted back to front.
struct DrawMesh {
    MeshKind mesh = MeshKind::Box;
    glm::mat4 model{1.0f}; ///< Object to world.
    glm::vec4 color{1.0f};
};

/// A soft dark disc on the ground, under a character. Drawn over the meshes, under the lines.
struct BlobShadow {
    glm::vec3 center{0.0f}; ///< On the ground surface. [Units: m]
    float radius = 0.5f;    ///< Where the darkening fades out. [Units: m] [Limit: > 0]
};

/// A flat ribbon from a to b, lying on the ground (facing the camera when a to b is near vertical), unlit.
struct DrawLine {
    glm::vec3 a{0.0f};
    glm::vec3 b{0.0f};
    float width = 0.1f; ///< [Units: m] [Limit: > 0]
    glm::vec4 color{1.0f};
};

/// 2D items are in screen pixels with the origin at the top left, drawn in list order after the 3D scene.
struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec4 color{1.0f};
    float rounding = 0.0f; ///< Corner radius. [Units: px]
    float outline = 0.0f;  ///< Outline thickness; 0 fills the rect. [Units: px]
};

struct UiCircle {
    glm::vec2 center{0.0f};
    float radius = 0.0f; ///< [Units: px]
    glm::vec4 color{1.0f};
    float outline = 0.0f; ///< Outline thickness; 0 fills the disc. [Units: px]
};

enum class TextAlign { Left, Center, Right };

/// Text in DejaVu Sans. Lines split at '\n' are aligned one by one.
struct UiText {
    /// Horizontally the left end, centre or right end of each line (by `align`); vertically the centre of the
    /// whole block of lines. [Units: px]
    glm::vec2 anchor{0.0f};
    float pixelSize = 24.0f; ///< Line height. [Units: px] [Limit: > 0]
    glm::vec4 color{1.0f};
    /// UTF-8. Covered: Latin-1, general punctuation, €, arrows ←↑→↓, stars ★☆, checks ✓✔; others show '?'.
    std::string text;
    TextAlign align = TextAlign::Left;
};

using UiItem = std::variant<UiRect, UiCircle, UiText>;

/// One frame for the renderer. It only reads the frame; the frame may be reused and refilled afterwards.
struct RenderFrame {
    glm::mat4 view{1.0f};       ///< World to camera.
    glm::mat4 projection{1.0f}; ///< Camera to clip space, OpenGL convention (depth -1..1).
    glm::vec3 cameraPosition{0.0f};
    glm::vec3 lightDirection{-0.4f, -1.0f, -0.3f}; ///< Where the light travels; need not be normalised.
    glm::vec4 skyColor{0.55f, 0.8f, 0.95f, 1.0f};  ///< The background.
    std::vector<DrawMesh> meshes;
    std::vector<BlobShadow> shadows;
    std::vector<DrawLine> lines;
    std::vector<UiItem> ui;
};

/// One input event from the window, in the order they happened.
struct InputEvent {
    /// Hidden: the window was minimised or hidden (a phone app sent to the background); Shown: it is back.
    enum Kind {
        PointerDown,
        PointerUp,
        PointerMove,
        KeyDown,
        KeyUp,
        Quit,
        FocusLost,
        FocusGained,
        Hidden,
        Shown,
        Resized
    };
    Kind kind = PointerMove;
    /// Pointer kinds: the left mouse button or the first finger, in drawable pixels, top-left origin. [Units:
    /// px]
    glm::vec2 pointer{0.0f};
    /// Key kinds: the key's name in lower case: "a".."z", "0".."9", "up", "down", "left", "right", "space",
    /// "escape", "return", "tab", "backspace", "left shift", ... KeyDown comes once per press, not repeated.
    std::string key;
    int width = 0; ///< Resized: the new drawable size. [Units: px]
    int height = 0;
};

} // namespace tz
