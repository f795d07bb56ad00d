#pragma once
// The coin balance on the run screen and the coin shop opener.
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

namespace game {

class CashHandler : public engine::Behaviour {
  ENGINE_COMPONENT(CashHandler)
 public:
  bool canOpenShop = true;  // false from the tap to start until the player backs out to the menu

  engine::Event<> onCashUpdate;  // the balance changed: counters re-read Cash

  void OnCashUpdateInvoke() { onCashUpdate.raise(); }
};

}  // namespace game
