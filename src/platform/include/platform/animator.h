#pragma once
// An animation state machine's parameters: named floats, bools and integers, and layer weights, which the
// renderer turns into procedural poses for the object's `rig` (walking bob and lean by "MoveSpeed", eating,
// performing, waving, cheering, the vacuuming layer). Restarting returns every parameter to the values it had
// when the object was first activated.
#include "platform/component.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tz {

enum class Rig { Keeper, Helper, Visitor, Animal, Prop };
std::optional<Rig> parseEnum(std::string_view name, Rig*);
std::string_view enumName(Rig rig);

class Animator final : public Component {
    TZ_COMPONENT(Animator)
  public:
    Rig rig = Rig::Prop;
    std::map<std::string, float> floats;
    std::map<std::string, bool> bools;
    std::map<std::string, int> ints;
    /// Layer 0 is the base layer. [Limit: 0 .. 1 each]
    std::vector<float> layerWeights{1.0f};

    void setFloat(const std::string& name, float value) { floats[name] = value; }
    void setBool(const std::string& name, bool value) { bools[name] = value; }
    void setInteger(const std::string& name, int value) { ints[name] = value; }
    float getFloat(const std::string& name) const;
    bool getBool(const std::string& name) const;
    int getInteger(const std::string& name) const;
    void setLayerWeight(int layer, float weight);
    float getLayerWeight(int layer) const;
    /// Back to the initial state: the parameters the object was first activated with.
    void restart();
    /// Makes the memory of the initial state ahead of the first activation (for a pool filled as the level
    /// starts), which then takes the parameters into it without asking the heap.
    void prepareInitialState() { firstActivation(); }
    int restartCount() const { return restarts_; }

  protected:
    void firstActivation() override;

  private:
    std::map<std::string, float> initialFloats_;
    std::map<std::string, bool> initialBools_;
    std::map<std::string, int> initialInts_;
    std::vector<float> initialWeights_;
    int restarts_ = 0;
};

} // namespace tz
