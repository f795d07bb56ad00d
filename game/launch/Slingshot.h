#pragma once
// The ramp's slingshot rig: the band between the winch posts; disabled until armed.
#include "engine/core/Behaviour.h"

namespace game {

class Slingshot : public engine::Behaviour {
  ENGINE_COMPONENT(Slingshot)
};

}  // namespace game
