/*
 * Keeps named floats, bools and integers and a list of layer weights, and can put them back to a
 * remembered state. firstActivation() copies the four containers; restart() writes the copies back
 * and counts the restart, so values set before that first copy are the ones a restart returns to.
 */
#include "platform/animator.h"

#include "platform/enum_names.h"
#include "platform/type_builder.h"

namespace tz {

namespace {
constexpr EnumNames<Rig, 5> kRigs{{{
    {Rig::Keeper, "Keeper"},
    {Rig::Helper, "Helper"},
    {Rig::Visitor, "Visitor"},
    {Rig::Animal, "Animal"},
    {Rig::Prop, "Prop"},
}}};
template <typename M> auto valueOr(const M& map, const std::string& name, typename M::mapped_type fallback) {
    // find() leaves the map as it is, where operator[] would add an entry for a name that was
    // merely asked for.
    auto it = map.find(name);
    return it == map.end() ? fallback : it->second;
}
} // namespace

std::optional<Rig> parseEnum(std::string_view name, Rig*) {
    return kRigs.parse(name);
}
std::string_view enumName(Rig rig) {
    return kRigs.name(rig);
}

TZ_REGISTER_TYPE(Animator,
                 TZ_FIELD(rig) TZ_FIELD(floats) TZ_FIELD(bools) TZ_FIELD(ints) TZ_FIELD(layerWeights))

float Animator::getFloat(const std::string& name) const {
    return valueOr(floats, name, 0.0f);
}
bool Animator::getBool(const std::string& name) const {
    return valueOr(bools, name, false);
}
int Animator::getInteger(const std::string& name) const {
    return valueOr(ints, name, 0);
}

void Animator::setLayerWeight(int layer, float weight) {
    if (layer < 0)
        return;
    // Grows the list just far enough and fills the gap with 0: setting layer 3 on an empty list
    // gives 0, 0, 0, weight.
    if (static_cast<size_t>(layer) >= layerWeights.size())
        layerWeights.resize(static_cast<size_t>(layer) + 1, 0.0f);
    layerWeights[static_cast<size_t>(layer)] = weight;
}

float Animator::getLayerWeight(int layer) const {
    return layer >= 0 && static_cast<size_t>(layer) < layerWeights.size()
               ? layerWeights[static_cast<size_t>(layer)]
               : 0.0f;
}

void Animator::firstActivation() {
    initialFloats_ = floats;
    initialBools_ = bools;
    initialInts_ = ints;
    initialWeights_ = layerWeights;
}

void Animator::restart() {
    floats = initialFloats_;
    bools = initialBools_;
    ints = initialInts_;
    layerWeights = initialWeights_;
    ++restarts_;
}

} // namespace tz
