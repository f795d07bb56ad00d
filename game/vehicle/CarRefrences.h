#pragma once
// The play vehicle's reference holder: writes the vehicle's own components into the scene registry.
#include "engine/core/Behaviour.h"

namespace game {

class CarRefrences : public engine::Behaviour {
  ENGINE_COMPONENT(CarRefrences)
};

}  // namespace game
