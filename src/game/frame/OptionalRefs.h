#pragma once
// Level references that a level may leave unset (an effect, a label, a marker): showing, hiding or labelling
// through one that is unset does nothing.
#include "platform/game_object.h"
#include "platform/object.h"
#include "platform/text_label.h"

#include <string>
#include <utility>

namespace tz {

inline void show(const Ref<GameObject>& object, bool shown) {
    if (object)
        object->setActive(shown);
}

inline void setText(const Ref<TextLabel>& label, std::string text) {
    if (label)
        label->text = std::move(text);
}

} // namespace tz
