#pragma once
// Marks the vehicle template's finish-line trigger.
#include "engine/core/Behaviour.h"

namespace game {

class C_Finisher : public engine::Behaviour {
  ENGINE_COMPONENT(C_Finisher)
};

}  // namespace game
