#include "game/flow/UiManager.h"

#include "engine/core/Fields.h"
#include "engine/ui/Ui.h"

namespace game {

void UiManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("tapToStart", &UiManager::tapToStart);
  f.field("settingButton", &UiManager::settingButton);
  f.field("back", &UiManager::back);
  f.field("boostButton", &UiManager::boostButton);
  f.field("boostCount", &UiManager::boostCount);
  f.field("steeringWheel", &UiManager::steeringWheel);
  f.field("upgradeButtons", &UiManager::upgradeButtons);
  f.field("bonusButton", &UiManager::bonusButton);
  f.field("hudMain", &UiManager::hudMain);
  f.field("allUiParent", &UiManager::allUiParent);
  f.field("canvas", &UiManager::canvas);
  f.field("tutorialText", &UiManager::tutorialText);
  f.field("handTapToStart", &UiManager::handTapToStart);
  f.field("handDragAndLaunch", &UiManager::handDragAndLaunch);
  f.field("progressSlider", &UiManager::progressSlider);
  f.field("meter", &UiManager::meter);
  f.field("distanceCounter", &UiManager::distanceCounter);
  f.field("jumpRewardObject", &UiManager::jumpRewardObject);
  f.field("jumpRewardText", &UiManager::jumpRewardText);
  f.field("newHighScoreText", &UiManager::newHighScoreText);
  f.field("waterSplash", &UiManager::waterSplash);
  f.field("magnetPowerUp", &UiManager::magnetPowerUp);
  f.field("magnetPowerUpFill", &UiManager::magnetPowerUpFill);
  f.field("flyBarParent", &UiManager::flyBarParent);
  f.field("flyBarTimerImage", &UiManager::flyBarTimerImage);
  f.field("vintageScreen", &UiManager::vintageScreen);
  f.field("vintageScreen2", &UiManager::vintageScreen2);
  f.field("endTransition", &UiManager::endTransition);
  f.field("cashUiSlingUpgrade", &UiManager::cashUiSlingUpgrade);
  f.field("rAdUiSlingUpgrade", &UiManager::rAdUiSlingUpgrade);
  f.field("cashUiCarUpgrade", &UiManager::cashUiCarUpgrade);
  f.field("rAdUiCarUpgrade", &UiManager::rAdUiCarUpgrade);
  f.field("cashUiRewardUpgrade", &UiManager::cashUiRewardUpgrade);
  f.field("rAdUiRewardUpgrade", &UiManager::rAdUiRewardUpgrade);
  f.field("levelUpSlingShotUpgrade", &UiManager::levelUpSlingShotUpgrade);
  f.field("levelUpCarUpgrade", &UiManager::levelUpCarUpgrade);
  f.field("levelUpRewardUpgrade", &UiManager::levelUpRewardUpgrade);
  f.field("flashSlingShotUpgrade", &UiManager::flashSlingShotUpgrade);
  f.field("flashCarUpgrade", &UiManager::flashCarUpgrade);
  f.field("flashRewardUpgrade", &UiManager::flashRewardUpgrade);
  f.field("carUpgradeImages", &UiManager::carUpgradeImages);
  f.field("levelTextCarUpgrade", &UiManager::levelTextCarUpgrade);
  f.field("cashTextCarUpgrade", &UiManager::cashTextCarUpgrade);
  f.field("carUpgradeButton", &UiManager::carUpgradeButton);
  f.global("isUIOpen", &UiManager::isUIOpen);
}

void UiManager::TapToStart() {}
void UiManager::TapToStartCallBack() {}
void UiManager::Back() {}
void UiManager::OnBackTransition() {}
void UiManager::LoadSetting() {}
void UiManager::UseBoost() {}
engine::GameObject* UiManager::LoadPannel(UiPannels) { return nullptr; }
void UiManager::HideUpgrades() {}
void UiManager::ShowPowerUps() {}
void UiManager::EnableMagnetUI() {}
void UiManager::DisableMagnetUI() {}
void UiManager::DisableCanvas() {}
void UiManager::EnableCanvas() {}
void UiManager::onEnable() {}
void UiManager::onDisable() {}
void UiManager::start() {}

}  // namespace game
