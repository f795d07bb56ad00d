#pragma once
// Marks the launcher trigger at the ramp's lip: passing it is the take-off.
#include "engine/core/Behaviour.h"

namespace game {

class C_Launcher : public engine::Behaviour {
  ENGINE_COMPONENT(C_Launcher)
};

}  // namespace game
