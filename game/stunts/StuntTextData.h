#pragma once
// One stunt label: the stunt's name, its multiplier (hidden until the stunt repeats) and a coin
// figure of baseCoinVal per multiplier step.
#include "engine/core/Behaviour.h"
#include "game/flow/GameTypes.h"

namespace engine {
class Text;
}

namespace game {

class StuntTextData : public engine::Behaviour {
  ENGINE_COMPONENT(StuntTextData)
 public:
  engine::Ref<engine::Text> displayedText;
  engine::Ref<engine::Text> multiplierText;
  engine::Ref<engine::Text> displayedCoin;
  int baseCoinVal = 100;
  int multiplier = 1;

  // "Flip" for either flip, "Roll" for a barrel roll; None leaves the text.
  void SetTextToDisplay(StuntTypes stuntType);
  void IncreaseMultiplier() { ++multiplier; }
  void UpdateTextWithMultiplier();
  void UpdateCoinWithMultiplier();
  void UpdateAllTexts() {
    UpdateTextWithMultiplier();
    UpdateCoinWithMultiplier();
  }

  static void describe(engine::Fields& f);
};

}  // namespace game
