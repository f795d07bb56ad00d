#pragma once
// Sets the launch speed: along this object's forward axis, so it must turn with the vehicle.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {
class Rigidbody;
}

namespace game {

class AddForceCoroutine : public engine::Behaviour {
  ENGINE_COMPONENT(AddForceCoroutine)
 public:
  engine::Ref<engine::Rigidbody> rb;
  engine::Vec3 forceDirection{0, 0, 1};
  float forceMagnitude = 10.f;
  float duration = 3.f;  // s

  // Replaces the body's velocity: forward × forceMagnitude × 1.5 × the registry's multiplier × m.
  void ApplyForce(float forceMultiplier);

  static void describe(engine::Fields& f);
};

}  // namespace game
