#pragma once
// The play vehicle's controller: wheels, torques, speed (km/h), take-off and steering in flight.
#include "engine/core/Behaviour.h"

namespace game {

class C_CarController : public engine::Behaviour {
  ENGINE_COMPONENT(C_CarController)
};

}  // namespace game
