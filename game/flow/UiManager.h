#pragma once
// The main menu and run controller of a level scene: tap to start, back, settings, the boost
// button, the magnet indicator and the panel loader. The references are objects of the scene's run
// UI, named after the fields.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Tween.h"
#include "game/flow/GameTypes.h"

namespace engine {
class Button;
class Canvas;
class Image;
class Slider;
class Text;
class Transform;
}  // namespace engine

namespace game {

class UiManager final : public engine::Behaviour {
  ENGINE_COMPONENT(UiManager)
 public:
  template <typename T>
  using Ref = engine::Ref<T>;
  using GameObjectRef = engine::Ref<engine::GameObject>;

  // Run controls.
  Ref<engine::Button> tapToStart, settingButton, back, boostButton;
  Ref<engine::Text> boostCount;
  GameObjectRef steeringWheel;
  // Menu groups.
  GameObjectRef upgradeButtons, bonusButton, hudMain;
  Ref<engine::Transform> allUiParent;
  Ref<engine::Canvas> canvas;
  // Tutorial.
  GameObjectRef tutorialText, handTapToStart, handDragAndLaunch;
  // Run read-outs.
  Ref<engine::Slider> progressSlider;
  GameObjectRef meter;
  Ref<engine::Text> distanceCounter;
  GameObjectRef jumpRewardObject;
  Ref<engine::Text> jumpRewardText;
  GameObjectRef newHighScoreText, waterSplash, magnetPowerUp;
  Ref<engine::Image> magnetPowerUpFill;
  GameObjectRef flyBarParent;
  Ref<engine::Image> flyBarTimerImage;
  // Screen effects.
  GameObjectRef vintageScreen, vintageScreen2, endTransition;
  // Upgrade-button pieces.
  GameObjectRef cashUiSlingUpgrade, rAdUiSlingUpgrade, cashUiCarUpgrade, rAdUiCarUpgrade, cashUiRewardUpgrade,
      rAdUiRewardUpgrade, levelUpSlingShotUpgrade, levelUpCarUpgrade, levelUpRewardUpgrade, flashSlingShotUpgrade,
      flashCarUpgrade, flashRewardUpgrade;
  std::vector<Ref<engine::Image>> carUpgradeImages;
  Ref<engine::Text> levelTextCarUpgrade, cashTextCarUpgrade;
  Ref<engine::Button> carUpgradeButton;

  static inline bool isUIOpen = false;  // a menu panel is open

  void TapToStart();
  void TapToStartCallBack();
  void Back();
  void OnBackTransition();
  void LoadSetting();
  void UseBoost();
  // Creates the panel template named after `p` under allUiParent; nullptr when there is none.
  engine::GameObject* LoadPannel(UiPannels p);
  void HideUpgrades();
  void ShowPowerUps();
  void EnableMagnetUI();
  void DisableMagnetUI();
  void DisableCanvas();
  void EnableCanvas();

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
  void start() override;

 private:
  void setDragAndSlingshot(bool enabled);
  engine::TweenHandle magnetFill_;
  engine::TweenHandle boostWobble_;
};

}  // namespace game
