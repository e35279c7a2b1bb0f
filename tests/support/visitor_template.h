#pragma once
// The visitor copy of the pools of the visitor tests and benchmarks, as in level2: a navigation agent, the
// animation rig, the release effect, the emoji object with its two faces and the payment display. Free of the
// test framework, so that benchmarks share it.
#include <nlohmann/json.hpp>

namespace tz::test {

/// An inactive visitor object with id "visitor"; `agent` is its NavAgent component.
inline nlohmann::json visitorTemplate(nlohmann::json agent = {{"type", "NavAgent"}}) {
    using nlohmann::json;
    return {{"id", "visitor"},
            {"name", "Visitor"},
            {"active", false},
            {"components",
             {agent,
              {{"type", "Animator"}, {"rig", "Visitor"}},
              {{"type", "ParticleEffect"}},
              {{"type", "CustomerPetrol"},
               {"emojiObject", "emoji"},
               {"sadEmoji", "sad"},
               {"happyEmoji", "happy"},
               {"priceText", "price"},
               {"priceObject", "price"},
               {"customerReleaseParticle", "visitor"}}}},
            {"children",
             {{{"id", "emoji"},
               {"name", "Emoji"},
               {"position", {0, 2.2, 0}},
               {"children",
                {{{"id", "happy"}, {"name", "Happy"}, {"active", false}},
                 {{"id", "sad"}, {"name", "Sad"}, {"active", false}}}}},
              {{"id", "price"},
               {"name", "Price"},
               {"active", false},
               {"position", {0, 2.6, 0}},
               {"components",
                {{{"type", "TextLabel"}, {"worldSpace", true}},
                 {{"type", "NamedAnimation"}, {"clip", "PopUp"}}}}}}}};
}

} // namespace tz::test
