#pragma once
// The rider and the booster model of the vehicle: the rider shows while the vehicle is enabled, the
// booster once the player owns a booster level for this vehicle.
#include <vector>

#include "engine/core/Behaviour.h"

namespace engine {
class GameObject;
}

namespace game {

class characterEnabling : public engine::Behaviour {
  ENGINE_COMPONENT(characterEnabling)
 public:
  engine::Ref<engine::GameObject> character;
  engine::Ref<engine::GameObject> boosterObject;
  std::vector<engine::Ref<engine::GameObject>> boosterParticles;
  bool canEnableCharacter = false;
  engine::Ref<engine::GameObject> disableObject;

  static constexpr float kBoosterDelay = 1.f;  // s after enabling

  void EnableBooster();

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace game
