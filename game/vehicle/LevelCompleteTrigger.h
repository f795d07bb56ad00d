#pragma once
// The finish zone: confetti and a braking of the vehicle that enters it.
#include <vector>

#include "engine/core/Behaviour.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class LevelCompleteTrigger : public engine::Behaviour {
  ENGINE_COMPONENT(LevelCompleteTrigger)
 public:
  std::vector<engine::Ref<engine::ParticleSystem>> confetti;

  // A vehicle entering the zone sets the confetti off and is braked to half its speed.
  void onTriggerEnter(engine::Collider& other) override;

  static void describe(engine::Fields& f);
};

}  // namespace game
