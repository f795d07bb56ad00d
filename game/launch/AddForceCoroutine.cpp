/*
 * Launches a body by overwriting its velocity once, along this object's current forward axis. The
 * caller passes the strength of the pull, and the scene registry adds a further factor, taken as 1
 * when there is no registry.
 */
#include "game/launch/AddForceCoroutine.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/flow/ReferenceManger.h"

namespace game {

void AddForceCoroutine::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("rb", &AddForceCoroutine::rb);
  f.field("forceDirection", &AddForceCoroutine::forceDirection);
  f.field("forceMagnitude", &AddForceCoroutine::forceMagnitude);
  f.field("duration", &AddForceCoroutine::duration, "s");
}

void AddForceCoroutine::ApplyForce(float forceMultiplier) {
  if (!rb) {
    engine::log::error("AddForceCoroutine: no rigid body to launch");
    return;
  }
  const ReferenceManger* r = ReferenceManger::Instance;
  const float multiplier = r ? r->releaseForceMultiplyer : 1.f;
  // With a magnitude of 10, a registry factor of 1 and an argument of 0.5 the speed is 10 × 1.5 ×
  // 1 × 0.5 = 7.5.
  rb->setVelocity(transform().forward() * (forceMagnitude * 1.5f * multiplier * forceMultiplier));
}

}  // namespace game
