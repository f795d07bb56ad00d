/*
 * Shows the distance covered when the panel is enabled, and holds the shared UiManager::isUIOpen
 * flag true until it is disabled.
 */
#include "game/vehicle/RunEndPanel.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/economy/DistanceCounter.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"

namespace game {

void RunEndPanel::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("distanceText", &RunEndPanel::distanceText);
  f.field("retryButton", &RunEndPanel::retryButton);
}

void RunEndPanel::onEnable() {
  UiManager::isUIOpen = true;
  if (retryButton) retryButton->onClick.add(this, &RunEndPanel::Retry);
  const ReferenceManger* r = ReferenceManger::Instance;
  const DistanceCounter* counter = r ? r->distanceCounter.get() : nullptr;
  // The cast drops the fraction, so 123.9 shows as "123 M"; with no registry or counter the text
  // is "0 M".
  if (distanceText) distanceText->text = std::to_string(counter ? static_cast<long>(counter->distance) : 0L) + " M";
}

void RunEndPanel::onDisable() {
  UiManager::isUIOpen = false;
  // Pairs with the add in onEnable, so reopening the panel does not stack a second Retry on the
  // button.
  if (retryButton) retryButton->onClick.remove(this, &RunEndPanel::Retry);
}

void RunEndPanel::Retry() {
  engine::SceneManager& scenes = engine::SceneManager::get();
  scenes.loadScene(scenes.activeScene().buildIndex());
}

}  // namespace game
