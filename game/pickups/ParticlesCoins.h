#pragma once
// The UI coin bursts of the three upgrade tracks; the tracks play them.
#include <vector>

#include "engine/core/Behaviour.h"

namespace engine {
class UiParticleEmitter;
}

namespace game {

class ParticlesCoins : public engine::Behaviour {
  ENGINE_COMPONENT(ParticlesCoins)
 public:
  std::vector<engine::Ref<engine::UiParticleEmitter>> slingShotUpgradeParticle;
  std::vector<engine::Ref<engine::UiParticleEmitter>> carUpgradeParticle;
  std::vector<engine::Ref<engine::UiParticleEmitter>> rewardUpgradeParticle;

  static void describe(engine::Fields& f);
};

}  // namespace game
