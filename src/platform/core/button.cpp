/*
 * Finds a button by screen point or by name and turns its click into a call of a method looked up
 * by name on the target's components. Both searches end in click(), which refuses when the button
 * is not live, not interactable, or lacks a target or a method name. By point the last match in
 * the scene's list wins, by name the first.
 */
#include "platform/button.h"

#include "platform/enum_names.h"
#include "platform/game_object.h"
#include "platform/image.h"
#include "platform/scene.h"
#include "platform/type_builder.h"

#include <glm/common.hpp>

namespace tz {

namespace {
constexpr EnumNames<ClickArgument, 3> kArguments{{{
    {ClickArgument::None, "None"},
    {ClickArgument::Int, "Int"},
    {ClickArgument::Object, "Object"},
}}};
} // namespace

std::optional<ClickArgument> parseEnum(std::string_view name, ClickArgument*) {
    return kArguments.parse(name);
}
std::string_view enumName(ClickArgument kind) {
    return kArguments.name(kind);
}

TZ_REGISTER_TYPE(Button, TZ_FIELD(interactable) TZ_FIELD(size) TZ_FIELD(onClickTarget) TZ_FIELD(onClickMethod)
                             TZ_FIELD(argument) TZ_FIELD(onClickInt) TZ_FIELD(onClickObject))

bool Button::click() {
    if (!isActiveAndEnabled() || !interactable || !onClickTarget || onClickMethod.empty())
        return false;
    CallArgument a;
    if (argument == ClickArgument::Int) {
        a.kind = CallArgument::Kind::Int;
        a.intValue = onClickInt;
    } else if (argument == ClickArgument::Object) {
        a.kind = CallArgument::Kind::Object;
        a.object = onClickObject.get();
    }
    // The first component whose method has this name and takes this kind of argument gets the
    // call. A method of the same name with another kind is passed over.
    for (const auto& c : onClickTarget->components()) {
        const MethodInfo* m = c->type().method(onClickMethod);
        if (m && m->argument == a.kind) {
            m->call(*c, a);
            return true;
        }
    }
    return false;
}

bool Button::contains(glm::vec2 screenPoint) const {
    glm::vec2 extent = size;
    // A zero size means the image's size; with no image either, only the exact centre hits.
    if (extent == glm::vec2(0.0f))
        if (const Image* image = gameObject()->getComponent<Image>())
            extent = image->size;
    const glm::vec3 centre = gameObject()->position();
    const glm::vec2 half = extent * glm::vec2(gameObject()->lossyScale()) * 0.5f;
    const glm::vec2 d = glm::abs(screenPoint - glm::vec2(centre));
    return d.x <= half.x && d.y <= half.y;
}

// The topmost hit ends the search even if its click() returns false, so buttons beneath it get
// nothing.
bool pressButtonAt(Scene& scene, glm::vec2 screenPoint) {
    const std::vector<Button*> buttons = scene.findAll<Button>();
    // Later in scene order is drawn on top.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it)
        if ((*it)->interactable && (*it)->isActiveAndEnabled() && (*it)->contains(screenPoint))
            return (*it)->click();
    return false;
}

bool clickButtonOn(Scene& scene, std::string_view name) {
    for (Button* b : scene.findAll<Button>())
        if (b->gameObject()->name == name)
            return b->click();
    return false;
}

} // namespace tz
