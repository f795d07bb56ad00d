#pragma once
// The play vehicle's controller: wheels, torques, speed (km/h), take-off and steering in flight.
#include "engine/core/Behaviour.h"

namespace game {

class C_CarController : public engine::Behaviour {
  ENGINE_COMPONENT(C_CarController)
 public:
  float speed = 0.f;  // km/h (m/s × 3.6), kept by the controller

  // A boost of the given strength from the boost button; the controller drives it.
  void UseBoostPowerUp(float value) { (void)value; }
};

}  // namespace game
