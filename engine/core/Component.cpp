/*
 * Applies changes of a component's enabled flag and ties each behaviour to its engine. A behaviour
 * registers when constructed; its destructor stops its routines, then unregisters it. Delayed
 * calls are routines too: invoke wraps the function in a coroutine and passes it through
 * startRoutine, so the same activity check and owner apply.
 */
#include "engine/core/Component.h"

#include "engine/core/Behaviour.h"
#include "engine/core/EngineInternal.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"

namespace engine {

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name(); }

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }

void Component::setEnabled(bool enabled) {
  if (dynamic_cast<Transform*>(this)) return;
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // On an inactive object, or once onDestroy has run, only the flag changes and no hook runs from
  // here.
  if (!gameObject_ || !gameObject_->activeInHierarchy() || destroyed_) return;
  Engine& e = engine();
  if (enabled) {
    std::vector<Component*> batch{this};
    EngineInternal::activate(e, batch);
  } else if (enableCalled_) {
    // Cleared before the hook, so code reached from onDisable already sees the enable as closed.
    enableCalled_ = false;
    onDisable();
  }
}

void Component::describe(Fields& f) {
  f.property("enabled", &Component::enabled, &Component::setEnabled);
}

// ---- Behaviour

Behaviour::Behaviour() { EngineInternal::registerBehaviour(engine(), this); }
Behaviour::~Behaviour() {
  engine().routines().stopAll(this);
  EngineInternal::unregisterBehaviour(engine(), this);
}

RoutineHandle Behaviour::startRoutine(Routine routine) {
  if (!routineAllowed()) {
    log::warn("Routine not started: '{}' ({}) is inactive", name(), typeName());
    return {};
  }
  return engine().routines().start(this, std::move(routine));
}

// Looks at the object only: a disabled behaviour on an active object may still start routines.
bool Behaviour::routineAllowed() const { return gameObject().activeInHierarchy(); }

void Behaviour::stopRoutine(RoutineHandle handle) { engine().routines().stop(handle.id); }
void Behaviour::stopAllRoutines() { engine().routines().stopAll(this); }

namespace {
// `fn` is taken by value so that the coroutine frame owns it across the wait; a reference could
// dangle by the time it resumes.
Routine delayedCall(std::function<void()> fn, float delay, bool realTime) {
  if (realTime)
    co_await realSeconds(delay);
  else
    co_await seconds(delay);
  fn();
}
}  // namespace

RoutineHandle Behaviour::invoke(std::function<void()> fn, float delay, bool realTime) {
  return startRoutine(delayedCall(std::move(fn), delay, realTime));
}


}  // namespace engine
