#pragma once
// The play vehicle in the air: contacts, crash, landing and the end of the run; disabled until take-off.
#include "engine/core/Behaviour.h"

namespace game {

class FlyHandler : public engine::Behaviour {
  ENGINE_COMPONENT(FlyHandler)
};

}  // namespace game
