/*
 * Copies the stored coin balance into a text when the component is enabled and again at each
 * UpdateCoins event, which it follows only while enabled.
 */
#include "game/economy/Coin.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/flow/EventManager.h"

namespace game {

void Coin::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("coinText", &Coin::coinText);
}

void Coin::onEnable() {
  // Read at once because changes made while this was disabled were not heard.
  UpdateTxt();
  EventManager::UpdateCoins.add(this, &Coin::UpdateTxt);
}

void Coin::onDisable() { EventManager::UpdateCoins.remove(this, &Coin::UpdateTxt); }

void Coin::UpdateTxt() {
  if (!coinText) {
    engine::log::error("Coin on '{}': no coinText; the balance is not shown", gameObject().name());
    return;
  }
  coinText->text = std::to_string(PlayerPrefManager::Cash());
}

}  // namespace game
