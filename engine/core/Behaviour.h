#pragma once
// Behaviours: components with per-frame hooks, contact callbacks, routines and delayed calls.
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {

class Collider;
struct Collision;

class Behaviour : public Component {
 public:
  ~Behaviour() override;

  RoutineHandle startRoutine(Routine routine);
  void stopRoutine(RoutineHandle handle);
  void stopAllRoutines();
  // Calls fn after `delay` seconds (scaled unless realTime); cancelled with the object like routines.
  RoutineHandle invoke(std::function<void()> fn, float delay, bool realTime = false);

  // Contact callbacks arrive whether or not the behaviour is enabled.
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerExit(Collider& /*other*/) {}
  virtual void onCollisionEnter(const Collision& /*collision*/) {}
  virtual void onCollisionExit(const Collision& /*collision*/) {}

 protected:
  Behaviour();
  virtual void start() {}
  virtual void update() {}
  virtual void fixedUpdate() {}
  virtual void lateUpdate() {}

 private:
  friend class Engine;
  bool started_ = false;
  bool routineAllowed() const;
  std::size_t slot_ = 0;  // index in the engine's behaviour list
};

}  // namespace engine
