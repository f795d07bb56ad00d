#pragma once
// The coin balance on the run screen and the coin shop opener.
#include "engine/core/Behaviour.h"

namespace game {

class CashHandler : public engine::Behaviour {
  ENGINE_COMPONENT(CashHandler)
 public:
  bool canOpenShop = true;  // false from the tap to start until the player backs out to the menu
};

}  // namespace game
