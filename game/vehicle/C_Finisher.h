#pragma once
// The vehicle template's finish-line trigger: a vehicle crossing it completes the game manager's run.
#include "engine/core/Behaviour.h"

namespace game {

class C_Finisher : public engine::Behaviour {
  ENGINE_COMPONENT(C_Finisher)
 public:
  void onTriggerEnter(engine::Collider& other) override;
};

}  // namespace game
