#include "platform/engine.h"

#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/random.h"
#include "platform/scene_manager.h"

#include <cassert>

namespace tz {
namespace {
Engine* current = nullptr;
ScreenSize screenSize;
} // namespace

ScreenSize screen() {
    return screenSize;
}
void setScreen(ScreenSize size) {
    screenSize = size;
}

Prefs& prefs() {
    assert(current && "no Engine installed");
    return current->prefs();
}
Random& random() {
    assert(current && "no Engine installed");
    return current->random();
}
Input& input() {
    assert(current && "no Engine installed");
    return current->input();
}
SceneManager& scenes() {
    assert(current && "no Engine installed");
    return current->scenes();
}

Engine::Engine(std::unique_ptr<Prefs> prefs, std::uint64_t seed, std::unique_ptr<SceneManager> scenes)
    : prefs_(std::move(prefs)), random_(std::make_unique<Random>(seed)), input_(std::make_unique<Input>()),
      scenes_(std::move(scenes)) {
    assert(!current && "only one Engine at a time");
    current = this;
}

Engine::~Engine() {
    // Scenes go first: their behaviours may still read settings while they are torn down.
    scenes_.reset();
    current = nullptr;
}

} // namespace tz
