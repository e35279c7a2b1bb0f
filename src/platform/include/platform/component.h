#pragma once
// Components live on game objects. Behaviours are the components with game logic: they receive the
// lifecycle events (created, enabled, started, tick, late tick, disabled, destroyed) and physics events,
// and may schedule calls by name, run routines and start tweens.
#include "platform/object.h"
#include "platform/type_info.h"

#include <string_view>

namespace tz {

class GameObject;
class Routine;

class Component : public Object {
  public:
    GameObject* gameObject() const { return owner_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    /// Enabled and on an object active in the hierarchy (and not being destroyed).
    bool isActiveAndEnabled() const { return live_; }
    virtual const TypeInfo& type() const = 0;
    /// The owning object has been active at least once (behaviours: they have been created).
    bool activatedOnce() const { return activatedOnce_; }

  protected:
    /// The component became live (active and enabled) or stopped being live. Engine components attach to
    /// or detach from their service here; behaviours get their enabled/disabled events from it.
    virtual void liveChanged(bool live) { (void)live; }
    /// The owning object was activated for the first time (behaviours: created).
    virtual void firstActivation() {}
    /// Called once right before the component is deleted.
    virtual void beingDestroyed() {}

  private:
    friend class GameObject;
    friend class Scene;
    void refreshLive();
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool live_ = false;
    bool activatedOnce_ = false;
};

class Behaviour : public Component {
  public:
    // --- hooks (all optional) ----------------------------------------------------------------------------
    virtual void created() {}
    virtual void onEnabled() {}
    virtual void started() {}
    virtual void tick() {}
    virtual void lateTick() {}
    virtual void onDisabled() {}
    virtual void destroyed() {}
    virtual void triggerEnter(GameObject& other) { (void)other; }
    virtual void triggerExit(GameObject& other) { (void)other; }
    virtual void contactEnter(GameObject& other) { (void)other; }
    virtual void contactExit(GameObject& other) { (void)other; }

    // --- calls by name -----------------------------------------------------------------------------------
    /// Calls the named method once after `delay` seconds. Several pending calls of one name may coexist.
    void invoke(std::string_view method, float delay);
    /// Calls the named method after `first` seconds and then every `period` seconds until cancelled.
    void invokeRepeating(std::string_view method, float first, float period);
    /// Cancels every pending call of that name on this behaviour.
    void cancelInvoke(std::string_view method);
    bool isInvoking(std::string_view method) const;
    /// Calls a registered method now; false when the class registers no method of that name.
    bool callByName(std::string_view method, const CallArgument& argument = {});

    // --- routines ------------------------------------------------------------------------------------------
    /// Runs the routine up to its first wait now; it resumes once per frame after its wait has passed.
    /// Routines stop when the object is deactivated or destroyed.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    bool hasStarted() const { return started_; }

    /// Leaves the ticks until code places the object or one above it, or the behaviour is switched off and
    /// on again: for a behaviour whose tick only waits for its object to move (a coin lying in a pile), so
    /// that it costs a frame nothing meanwhile. It ticks again in the first tick loop that begins after that
    /// placement.
    void restUntilPlaced();

  protected:
    void liveChanged(bool live) override;
    void firstActivation() override { created(); }
    void beingDestroyed() override {
        if (activatedOnce())
            destroyed();
    }

  private:
    friend class Scene;
    bool started_ = false;
    bool startQueued_ = false;
    bool resting_ = false; // out of the ticks until placed (`restUntilPlaced`)
};

/// Declares the class's type description; the .cpp registers it with TZ_REGISTER_TYPE.
#define TZ_COMPONENT(Class)                                                                                  \
  public:                                                                                                    \
    static const ::tz::TypeInfo& staticType();                                                               \
    const ::tz::TypeInfo& type() const override {                                                            \
        return staticType();                                                                                 \
    }                                                                                                        \
                                                                                                             \
  private:

} // namespace tz
