/*
 * Fills in the texts of one stunt label. The name is set from the stunt type, while the multiplier
 * and the coin figure are rebuilt from the current multiplier on each update. A text reference
 * that is not set is skipped, so a label can do without it.
 */
#include "game/stunts/StuntTextData.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"

namespace game {

void StuntTextData::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("displayedText", &StuntTextData::displayedText);
  f.field("multiplierText", &StuntTextData::multiplierText);
  f.field("displayedCoin", &StuntTextData::displayedCoin);
  f.field("baseCoinVal", &StuntTextData::baseCoinVal);
  f.field("multiplier", &StuntTextData::multiplier);
}

void StuntTextData::SetTextToDisplay(StuntTypes stuntType) {
  const char* text = nullptr;
  switch (stuntType) {
    case StuntTypes::None: return;
    case StuntTypes::BackFlip:
    case StuntTypes::FrontFlip: text = "Flip"; break;
    case StuntTypes::BarrelRoll: text = "Roll"; break;
  }
  // Reached with no text only by a value outside the enum; the label then keeps its old text.
  if (!text) {
    engine::log::error("StuntTextData: stunt type {} is out of range", static_cast<int>(stuntType));
    return;
  }
  if (displayedText) displayedText->text = text;
}

void StuntTextData::UpdateTextWithMultiplier() {
  if (!multiplierText) return;
  multiplierText->gameObject().setActive(true);
  multiplierText->text = "x" + std::to_string(multiplier);
}

void StuntTextData::UpdateCoinWithMultiplier() {
  // A base of 100 at multiplier 3 shows "+300".
  if (displayedCoin) displayedCoin->text = "+" + std::to_string(baseCoinVal * multiplier);
}

}  // namespace game
