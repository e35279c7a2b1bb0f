#pragma once
// A UI button. A tap inside its rectangle, or the scenario command `click`, calls the method bound by name
// on the target object's behaviours, with no argument, an integer or an object. A button that is hidden or
// not interactable takes no taps.
#include "platform/component.h"

#include <optional>

#include <glm/vec2.hpp>
#include <string>

namespace tz {

class Scene;

enum class ClickArgument { None, Int, Object };
std::optional<ClickArgument> parseEnum(std::string_view name, ClickArgument*);
std::string_view enumName(ClickArgument kind);

class Button final : public Component {
    TZ_COMPONENT(Button)
  public:
    bool interactable = true;
    /// The tappable rectangle; zero takes the size of the object's Image. [Units: canvas units]
    glm::vec2 size{0.0f};
    Ref<GameObject> onClickTarget;
    std::string onClickMethod;
    ClickArgument argument = ClickArgument::None;
    int onClickInt = 0;
    Ref<GameObject> onClickObject;

    /// Presses the button: false when it is hidden, not interactable or bound to nothing.
    bool click();
    /// Whether the screen point (pixels, bottom-left origin) lies inside the button's rectangle.
    bool contains(glm::vec2 screenPoint) const;
};

/// Presses the topmost shown, interactable button under the screen point; false when there is none.
bool pressButtonAt(Scene& scene, glm::vec2 screenPoint);
/// Presses the button on the first active object called `name`; false when none could be pressed.
bool clickButtonOn(Scene& scene, std::string_view name);

} // namespace tz
