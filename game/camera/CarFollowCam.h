#pragma once
// The follow camera of the launched vehicle, on the main camera object.
#include "engine/core/Behaviour.h"

namespace game {

class CarFollowCam : public engine::Behaviour {
  ENGINE_COMPONENT(CarFollowCam)
};

}  // namespace game
