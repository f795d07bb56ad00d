/*
 * Drives the main menu and in-run interface: it shows and hides widgets, moves the run between the
 * menu and the armed slingshot, and opens panels. TapToStart and Back each hide their widgets, set
 * a transitional run state and hand a callback to the camera manager; the callback finishes the
 * change once the camera is done. Magnet and customization changes arrive through EventManager,
 * button clicks through the buttons' own events. Scene references are mostly optional and checked
 * before use, and the other managers are reached through the registry.
 */
#include "game/flow/UiManager.h"

#include <type_traits>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Ui.h"
#include "game/camera/CameraManager.h"
#include "game/economy/CashHandler.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/UserPrefs.h"
#include "game/feedback/SoundManager.h"
#include "game/feedback/VibrationManager.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/EventManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/launch/DragAndLaunch3D.h"
#include "game/launch/Slingshot.h"
#include "game/services/GAManager.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/CarRefrences.h"

namespace game {

namespace {

constexpr float kTapToStartDrop = 200.f;      // UI units lower on the very first run
// About 0.47, a little under half opaque; start applies it to the vintage screen.
constexpr float kVintageAlpha = 120.f / 255.f;
constexpr float kBoostPower = 1.5f;

// Accepts a reference to a GameObject or to a component, whose GameObject is then switched. The
// compile-time branch is needed because the two types are reached differently. An unset reference
// is skipped, so callers need no check of their own.
template <typename T>
void show(const engine::Ref<T>& ref, bool shown) {
  if (!ref) return;
  if constexpr (std::is_same_v<T, engine::GameObject>)
    ref->setActive(shown);
  else
    ref->gameObject().setActive(shown);
}

// Fetched anew on each use, not cached, because Instance changes with the scene and can be null.
ReferenceManger* registry() { return ReferenceManger::Instance; }

// Releases of the vehicle so far (0: the player has never launched).
int tutorialCount() {
  // Falling back to 0 makes the callers behave as on a first run, with the hints shown and the
  // back button left hidden.
  ReferenceManger* r = registry();
  if (!r || !r->playerPrefManager) {
    engine::log::error("UiManager: no PlayerPrefManager in the registry; treating the tutorial as not started");
    return 0;
  }
  return r->playerPrefManager->Tutorial();
}

// Keeps two flags opposite: while inPlayMode is true the shop cannot be opened. TapToStart and
// Back both go through here so that the pair stays in step.
void setInPlayMode(bool inPlay) {
  ReferenceManger* r = registry();
  if (!r) return;
  r->inPlayMode = inPlay;
  if (r->cashHandler) r->cashHandler->canOpenShop = !inPlay;
}

void tapFeedback() { VibrationManager::Instance()->PlayHaptics(HapticTypes::LightImpact); }

void click() {
  if (SoundManager::Instance) SoundManager::Instance->PlayAudio(Audios::UiClick, 0.5f);
}

void designEvent(const std::string& message) { GAManager::Instance()->NewDesignEvent(message); }

UserPrefs* prefs() { return engine::GenericSingletonClass<UserPrefs>::Instance(); }

}  // namespace

// The upgrade widgets come in parallel sets for sling, car and reward. isUIOpen is registered as a
// global because it belongs to the class, not to one object.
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

// Each add here needs its matching remove in onDisable. The EventManager events are static and
// outlive the scene, so a subscription left behind would still refer to this object after it is
// gone.
void UiManager::onEnable() {
  if (tapToStart) tapToStart->onClick.add(this, &UiManager::TapToStart);
  if (back) back->onClick.add(this, &UiManager::Back);
  if (settingButton) settingButton->onClick.add(this, &UiManager::LoadSetting);
  if (boostButton) boostButton->onClick.add(this, &UiManager::UseBoost);
  EventManager::OnMagnetCollect.add(this, &UiManager::EnableMagnetUI);
  EventManager::OnMagnetEnd.add(this, &UiManager::DisableMagnetUI);
  EventManager::OnCustomizationOpen.add(this, &UiManager::DisableCanvas);
  EventManager::OnCustomizationClose.add(this, &UiManager::EnableCanvas);
}

void UiManager::onDisable() {
  if (tapToStart) tapToStart->onClick.remove(this, &UiManager::TapToStart);
  if (back) back->onClick.remove(this, &UiManager::Back);
  if (settingButton) settingButton->onClick.remove(this, &UiManager::LoadSetting);
  if (boostButton) boostButton->onClick.remove(this, &UiManager::UseBoost);
  EventManager::OnMagnetCollect.remove(this, &UiManager::EnableMagnetUI);
  EventManager::OnMagnetEnd.remove(this, &UiManager::DisableMagnetUI);
  EventManager::OnCustomizationOpen.remove(this, &UiManager::DisableCanvas);
  EventManager::OnCustomizationClose.remove(this, &UiManager::EnableCanvas);
}

void UiManager::start() {
  if (vintageScreen)
    if (auto* image = vintageScreen->getComponent<engine::Image>()) image->color.a = kVintageAlpha;
  const bool firstRun = tutorialCount() == 0;
  // Moves the button relative to its authored position, so a y of -300 becomes -500.
  if (firstRun && tapToStart)
    if (auto* rect = tapToStart->rectTransform()) rect->anchoredPosition.y -= kTapToStartDrop;
  // The tap hand points at the button only until the first release.
  show(handTapToStart, firstRun);
}

// Switches the drag component and the slingshot together. Each is handled on its own, so a missing
// one does not stop the other from being switched.
void UiManager::setDragAndSlingshot(bool enabled) {
  ReferenceManger* r = registry();
  if (!r) return;
  // The vehicle's reference holder writes its drag component into the registry; until it has,
  // the play vehicle's own is the one.
  DragAndLaunch3D* drag = r->dragAndLaunch3.get();
  if (!drag)
    if (C_GameManager* gm = C_GameManager::Instance(); gm && gm->playerVehicle)
      drag = gm->playerVehicle->getComponent<DragAndLaunch3D>();
  if (drag) drag->setEnabled(enabled);
  if (r->slingshot) r->slingshot->setEnabled(enabled);
}

// First half of leaving the menu: the menu widgets go at once, while drag and slingshot stay
// untouched until TapToStartCallBack, so the vehicle is not handed over during the camera move.
void UiManager::TapToStart() {
  setInPlayMode(true);
  tapFeedback();
  click();
  designEvent("GamePlay:MainMenu:TapToStartClicked");
  show(tapToStart, false);
  show(upgradeButtons, false);
  show(bonusButton, false);
  show(hudMain, false);  // stands in for the main-menu row's own HideUI
  // Must come before the camera call. Without a camera manager the callback runs immediately and
  // sets Armed, which a later CameraIn would overwrite.
  ReferenceManger::SetRunState(RunState::CameraIn);
  ReferenceManger* r = registry();
  if (r && r->cameraManager)
    r->cameraManager->TapToPlayRoutine([this] { TapToStartCallBack(); });
  else
    TapToStartCallBack();
}

// Second half of the start. A player who has never launched gets the drag hand and the tutorial
// text and no back button; everyone else gets the back button.
void UiManager::TapToStartCallBack() {
  setDragAndSlingshot(true);
  const bool firstRun = tutorialCount() == 0;
  if (!firstRun) show(back, true);
  show(settingButton, false);
  if (firstRun) {
    show(handTapToStart, false);
    show(handDragAndLaunch, true);
    show(tutorialText, true);
  }
  ReferenceManger::SetRunState(RunState::Armed);
}

// Reverses TapToStart. Drag and slingshot are switched off before the camera moves, so the vehicle
// cannot be pulled on the way back to the menu.
void UiManager::Back() {
  setInPlayMode(false);
  tapFeedback();
  designEvent("GamePlay:MainMenu:BackClicked");
  click();
  show(back, false);
  setDragAndSlingshot(false);
  if (tutorialCount() == 0) {
    show(handDragAndLaunch, false);
    show(tutorialText, false);
  }
  // Set before the camera call for the same reason as CameraIn: the callback may run at once and
  // must have the last word with Menu.
  ReferenceManger::SetRunState(RunState::CameraOut);
  ReferenceManger* r = registry();
  if (r && r->cameraManager)
    r->cameraManager->Back([this] { OnBackTransition(); });
  else
    OnBackTransition();
}

// Brings the menu widgets back only after the camera move, so a new tap to start cannot come from
// the button while the camera is still swinging.
void UiManager::OnBackTransition() {
  show(hudMain, true);  // stands in for the main-menu row's own ShowUI
  show(bonusButton, true);
  show(tapToStart, true);
  show(upgradeButtons, true);
  show(settingButton, true);
  ReferenceManger::SetRunState(RunState::Menu);
}

void UiManager::LoadSetting() {
  tapFeedback();
  engine::GameObject* panel = LoadPannel(UiPannels::Settings);
  designEvent("GamePlay:MainMenu:SettingClicked");
  // The panel sets the time scale back; without a panel nothing could, so the game runs on.
  if (panel) engine::Time::setTimeScale(0.f);
}

// Turns the value into its template name and creates the panel under allUiParent. A value without
// a name or a name without a template is logged and gives null, so callers must check the result
// before relying on an open panel.
engine::GameObject* UiManager::LoadPannel(UiPannels p) {
  const std::string name = nameOf(p);
  if (name.empty() || !engine::Resources::hasTemplate(name)) {
    engine::log::error("Prefab with name '{}' not found in Resources.", name);
    return nullptr;
  }
  return engine::Resources::instantiate(name, allUiParent.get());
}

// Spends one boost: with 3 in store, 2 is saved, shown on the label, and the vehicle is boosted
// with kBoostPower.
void UiManager::UseBoost() {
  UserPrefs* userPrefs = prefs();
  C_GameManager* gm = C_GameManager::Instance();
  C_CarController* vehicle = gm ? gm->playerVehicle.get() : nullptr;
  // Everything the boost depends on is checked before anything is spent, so a missing vehicle or
  // an empty stock costs the player nothing.
  if (!userPrefs || userPrefs->boostCount() <= 0 || !vehicle || !vehicle->getComponent<CarRefrences>()) return;
  if (!userPrefs->isBoostTutorialDone()) userPrefs->setBoostTutorialDone(true);
  const int left = userPrefs->boostCount() - 1;
  userPrefs->setBoostCount(left);
  if (boostButton) boostButton->interactable = false;
  if (boostCount) boostCount->text = std::to_string(left);
  vehicle->UseBoostPowerUp(kBoostPower);
  // The wobble loops without end, so it has to be stopped explicitly; hiding the button is a
  // separate step.
  boostWobble_.kill();
  show(boostButton, false);  // one boost per run
}

void UiManager::HideUpgrades() {
  show(upgradeButtons, false);
  show(bonusButton, false);
}

// Shows the boost button with the current stock. It may be called repeatedly: the held wobble
// handle keeps a second wobble from being stacked on the first.
void UiManager::ShowPowerUps() {
  UserPrefs* userPrefs = prefs();
  show(boostButton, true);
  if (boostCount && userPrefs) boostCount->text = std::to_string(userPrefs->boostCount());
  if (!boostButton || !userPrefs || userPrefs->isBoostTutorialDone() || boostWobble_) return;
  // A wobble for attention until the first boost is used: shake, rest, again.
  engine::Transform& t = boostButton->transform();
  // One round lasts 1 s, a 0.5 s shake about z followed by 0.5 s of rest.
  engine::Sequence wobble = engine::Tween::sequence();
  wobble.append(engine::Tween::shakeRotation(t, 0.5f, engine::Vec3(0.f, 0.f, 30.f), 10, 90.f, true));
  wobble.appendInterval(0.5f);
  boostWobble_ = wobble.handle();
  boostWobble_.setLoops(-1).setTarget(static_cast<const engine::Object*>(&t));
}

// Shows the magnet bar and drains it over magnetDuration. With the default 4 s and linear easing
// the bar stands at 0.75 after 1 s and at 0.25 after 3 s, so its length is the share of time left.
void UiManager::EnableMagnetUI() {
  show(magnetPowerUp, true);
  if (!magnetPowerUpFill) return;
  // A second magnet may arrive while the bar is still draining. The old tween is stopped first,
  // otherwise two tweens would write fillAmount at once; the bar then starts again from full.
  magnetFill_.kill();
  magnetPowerUpFill->fillAmount = 1.f;
  const float duration = registry() ? registry()->magnetDuration : 0.f;
  magnetFill_ = engine::UiTween::fillAmount(*magnetPowerUpFill, 0.f, duration).setEase(engine::Ease::Linear);
}

// OnMagnetEnd hides the bar, not the end of the tween, so the two need not finish in the same
// frame.
void UiManager::DisableMagnetUI() {
  magnetFill_.kill();
  show(magnetPowerUp, false);
}

// Turns off the canvas component and leaves its GameObject active, so EnableCanvas only has to
// turn the component on again.
void UiManager::DisableCanvas() {
  if (canvas) canvas->setEnabled(false);
}

void UiManager::EnableCanvas() {
  if (canvas) canvas->setEnabled(true);
}

}  // namespace game
