#pragma once
// The car upgrade track of a level scene.
#include "engine/core/Behaviour.h"

namespace game {

class CarUpgradeManager : public engine::Behaviour {
  ENGINE_COMPONENT(CarUpgradeManager)
};

}  // namespace game
