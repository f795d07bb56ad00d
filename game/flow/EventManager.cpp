/*
 * Empties all six shared events; a newly added event needs its own line here.
 */
#include "game/flow/EventManager.h"

namespace game {

void EventManager::clearAll() {
  OnJump.clear();
  OnMagnetCollect.clear();
  OnMagnetEnd.clear();
  OnCustomizationOpen.clear();
  OnCustomizationClose.clear();
  UpdateCoins.clear();
}

}  // namespace game
