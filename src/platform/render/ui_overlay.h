#pragma once
// The 2D pass: UiItems drawn through Dear ImGui's draw lists and its OpenGL3 backend, in DejaVu Sans baked
// at several sizes (ImGui's built-in font when DejaVu is not installed). Owns one ImGui context of its own;
// create, draw and destroy it with its GL context current.
#include <memory>
#include <vector>

#include "platform/render_frame.h"
#include "platform/result.h"

namespace tz {

class UiOverlay {
  public:
    /// Loads the fonts and the ImGui backend's GL objects; fails when the backend cannot start.
    [[nodiscard]] static Result<UiOverlay> create();

    UiOverlay(UiOverlay&&) noexcept;
    UiOverlay& operator=(UiOverlay&&) noexcept;
    ~UiOverlay();

    /// Draws the items in order over the current framebuffer of `width`×`height` pixels.
    void draw(const std::vector<UiItem>& items, int width, int height);

    /// Whether text uses DejaVu Sans (false: ImGui's built-in bitmap font, scaled).
    bool hasDejaVu() const;

  private:
    struct State;
    explicit UiOverlay(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace tz
