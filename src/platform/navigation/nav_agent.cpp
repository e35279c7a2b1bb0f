/*
 * Passes a component's requests on to the scene's navigation crowd, which does the walking.
 * Destination and speed are stored here first, so a call made without a crowd or an agent id is
 * still recorded.
 */
#include "platform/nav_agent.h"

#include "navigation/navigation_system.h"
#include "platform/game_object.h"
#include "platform/type_builder.h"

namespace tz {

TZ_REGISTER_TYPE(NavAgent, TZ_FIELD(speed) TZ_FIELD(acceleration) TZ_FIELD(radius) TZ_FIELD(height))

void NavAgent::liveChanged(bool live) {
    NavigationSystem& nav = gameObject()->scene().service<NavigationSystem>();
    if (live) {
        nav.attach(*this);
        return;
    }
    if (gameObject()->activeInHierarchy() && !gameObject()->destroyPending()) {
        // Only the component was switched off: the agent stands where it is until switched on again.
        if (agent_ >= 0 && nav.crowd())
            nav.crowd()->setEnabled(agent_, false);
        return;
    }
    // Reached when the object itself is inactive or about to be destroyed, so its agent is
    // detached, not just disabled.
    nav.detach(*this);
}

void NavAgent::setDestination(glm::vec3 target) {
    destination_ = target;
    hasDestination_ = true;
    NavigationSystem* nav = gameObject()->scene().findService<NavigationSystem>();
    // The crowd ignores a target within a centimetre of the current one unless that path failed,
    // so repeating a destination starts no new search.
    if (agent_ >= 0 && nav && nav->crowd())
        nav->crowd()->setDestination(agent_, target);
}

bool NavAgent::pathPending() const {
    NavigationSystem* nav = gameObject()->scene().findService<NavigationSystem>();
    // With no crowd to ask, a destination already set counts as pending, so a waiting caller does
    // not take the path for found.
    if (agent_ < 0 || !nav || !nav->crowd())
        return hasDestination_;
    return nav->crowd()->pathPending(agent_);
}

glm::vec3 NavAgent::velocity() const {
    NavigationSystem* nav = gameObject()->scene().findService<NavigationSystem>();
    return agent_ >= 0 && nav && nav->crowd() ? nav->crowd()->velocity(agent_) : glm::vec3(0.0f);
}

void NavAgent::setSpeed(float metresPerSecond) {
    speed = metresPerSecond;
    NavigationSystem* nav = gameObject()->scene().findService<NavigationSystem>();
    if (agent_ >= 0 && nav && nav->crowd())
        nav->crowd()->setSpeed(agent_, speed);
}

} // namespace tz
