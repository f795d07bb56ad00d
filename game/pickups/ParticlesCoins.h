#pragma once
// Coin bursts of pickups and upgrade tracks.
#include "engine/core/Behaviour.h"

namespace game {

class ParticlesCoins : public engine::Behaviour {
  ENGINE_COMPONENT(ParticlesCoins)
};

}  // namespace game
