/*
 * Counts the player through the upgrade tutorial and stores in PlayerPrefs that it is done.
 * Callers reach the one manager through `Instance` and report each finished step to NextStep,
 * which moves the counter on or, past `maxSteps`, ends in complete(). IsTutorialCompleted reads
 * back the flag that complete() stores.
 */
#include "game/menus/TutorialManager.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/economy/Constants.h"
#include "game/menus/MenuServices.h"

namespace game {

using Skyvane::Scripts::Utility::Constants;

void TutorialManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("overlay", &TutorialManager::overlay);
  f.field("tutNum", &TutorialManager::tutNum);
  f.field("maxSteps", &TutorialManager::maxSteps);
  f.field("isTutorialActive", &TutorialManager::isTutorialActive);
}

void TutorialManager::awake() {
  // A duplicate destroys its own object; the check in onDestroy then keeps it from clearing the
  // first one's `Instance`.
  if (Instance && Instance != this) {
    engine::GameObject::destroy(&gameObject());
    return;
  }
  Instance = this;
}

void TutorialManager::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

bool TutorialManager::IsTutorialCompleted() const {
  return engine::PlayerPrefs::getInt(Constants::boosterTutorialPref, 0) == 1;
}

void TutorialManager::ShowOverlay() {
  if (overlay) overlay->setActive(true);
}

void TutorialManager::HideOverlay() {
  if (overlay) overlay->setActive(false);
}

void TutorialManager::ClearPreviousStep() {}

void TutorialManager::NextStep() {
  ClearPreviousStep();
  ShowOverlay();
  menus::designEvent("GamePlay:Tutorial:Step:" + std::to_string(tutNum + 1) + ":Complete");
  // With `maxSteps` at 2, two calls take the counter from 0 to 2; the third sends Step:3, finds 2
  // + 1 > 2 and completes.
  if (tutNum + 1 > maxSteps) {
    complete();
    return;
  }
  ++tutNum;
  engine::PlayerPrefs::setInt("TutorialStep", tutNum);
}

void TutorialManager::complete() {
  isTutorialActive = false;
  engine::PlayerPrefs::setInt(Constants::boosterTutorialPref, 1);
  HideOverlay();
  menus::designEvent("GamePlay:Tutorial:Complete");
}

}  // namespace game
