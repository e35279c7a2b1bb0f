#include "app/keeper_steering.h"

#include "platform/log.h"

namespace tz {

Result<std::unique_ptr<KeeperSteering>> KeeperSteering::start(Scene&, const ScenarioCommand&, double) {
    return Error{"walk_to needs a keeper with a character controller in the level"};
}

KeeperSteering::State KeeperSteering::steer(Scene&, double) { return State::GaveUp; }

} // namespace tz
