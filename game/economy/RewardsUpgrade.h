#pragma once
// The coin-reward upgrade track of a level scene.
#include "engine/core/Behaviour.h"

namespace game {

class RewardsUpgrade : public engine::Behaviour {
  ENGINE_COMPONENT(RewardsUpgrade)
};

}  // namespace game
