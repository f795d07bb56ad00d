#include "engine/core/Component.h"

#include <nlohmann/json.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/Engine.h"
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
  if (!gameObject_ || !gameObject_->activeInHierarchy() || destroyed_) return;
  Engine& e = Engine::current();
  if (enabled) {
    std::vector<Component*> batch{this};
    e.activate(batch);
  } else if (enableCalled_) {
    enableCalled_ = false;
    onDisable();
  }
}

void Component::inspect(nlohmann::json& out) const { out["enabled"] = enabled_; }

// ---- Behaviour

Behaviour::Behaviour() { Engine::current().registerBehaviour(this); }
Behaviour::~Behaviour() {
  if (Engine::exists()) {
    Engine::current().routines().stopAll(this);
    Engine::current().unregisterBehaviour(this);
  }
}

RoutineHandle Behaviour::startRoutine(Routine routine) {
  if (!routineAllowed()) {
    log::warn("Routine not started: '{}' ({}) is inactive", name(), typeName());
    return {};
  }
  return Engine::current().routines().start(this, std::move(routine));
}

bool Behaviour::routineAllowed() const { return gameObject().activeInHierarchy(); }

void Behaviour::stopRoutine(RoutineHandle handle) { Engine::current().routines().stop(handle.id); }
void Behaviour::stopAllRoutines() { Engine::current().routines().stopAll(this); }

namespace {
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

void Behaviour::inspect(nlohmann::json& out) const { Component::inspect(out); }

}  // namespace engine
