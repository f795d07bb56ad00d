#pragma once
// The upgrade tutorial's manager, as far as the upgrade tracks reach it: whether a step is showing
// and the calls a track makes when its free tutorial upgrade is done. The steps themselves (hands,
// overlay, button highlight) come with the tutorial; until then the calls only move `tutNum` on.
#include "engine/core/Behaviour.h"

namespace game {

class TutorialManager final : public engine::Behaviour {
  ENGINE_COMPONENT(TutorialManager)
 public:
  static inline TutorialManager* Instance = nullptr;

  engine::Ref<engine::GameObject> overlay;
  int tutNum = 0;
  int maxSteps = 2;
  bool isTutorialActive = false;

  bool IsTutorialCompleted() const;  // stored BoosterTutorial is 1
  void NextStep();
  void ShowOverlay();
  void HideOverlay();
  void ClearPreviousStep();

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  void complete();
};

}  // namespace game
