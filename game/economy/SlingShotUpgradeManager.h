#pragma once
// The slingshot upgrade track of a level scene.
#include "engine/core/Behaviour.h"

namespace game {

class SlingShotUpgradeManager : public engine::Behaviour {
  ENGINE_COMPONENT(SlingShotUpgradeManager)
};

}  // namespace game
