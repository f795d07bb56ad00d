#pragma once
// The run's distance from the launch, on the play vehicle.
#include "engine/core/Behaviour.h"

namespace game {

class DistanceCounter : public engine::Behaviour {
  ENGINE_COMPONENT(DistanceCounter)
};

}  // namespace game
