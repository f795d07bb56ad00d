#pragma once
// A coin balance shown outside the run screen's counter (the customization shop, panels): shows the
// stored balance when enabled and again on every EventManager::UpdateCoins.
#include "engine/core/Behaviour.h"

namespace engine {
class Text;
}

namespace game {

class Coin : public engine::Behaviour {
  ENGINE_COMPONENT(Coin)
 public:
  engine::Ref<engine::Text> coinText;

  void UpdateTxt();

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace game
