/*
 * Runs the car's upgrade track, from the button press to the new look of the vehicle. start()
 * loads the saved level and pictures and rebuilds the stages they stand for. A paid press raises
 * and saves the level at once and leaves the pictures to afterUpgrade(), while the video reward
 * and the tutorial step enter through their own methods. All three meet in advanceRow(), which
 * starts the stage change and its camera close-up when a row is full. isUpgrading keeps ordinary
 * presses out meanwhile, and slot_, set in start(), names the save entry, so start() has to run
 * before anything is saved.
 */
#include "game/economy/CarUpgradeManager.h"

#include <algorithm>
#include <string>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Ui.h"
#include "game/camera/CameraManager.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/RewardsUpgrade.h"
#include "game/economy/SlingShotUpgradeManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/menus/TutorialManager.h"
#include "game/services/AdsManager.h"

namespace engine {

nlohmann::json FieldCodec<game::CarUpgradeData>::write(const game::CarUpgradeData& e) {
  using Objects = std::vector<Ref<GameObject>>;
  return {{"objsToEnable", FieldCodec<Objects>::write(e.objsToEnable)},
          {"objsToDisable", FieldCodec<Objects>::write(e.objsToDisable)},
          {"focusPoint", FieldCodec<Ref<Transform>>::write(e.focusPoint)}};
}

// Every member is optional and a missing one leaves `out` as it was. An unknown key fails the
// whole read, so a misspelt member is reported instead of being dropped silently.
bool FieldCodec<game::CarUpgradeData>::read(const nlohmann::json& v, game::CarUpgradeData& out, FieldReadContext& ctx) {
  using Objects = std::vector<Ref<GameObject>>;
  if (!v.is_object()) return ctx.fail("expected a stage object, got " + detail::jsonKind(v));
  for (const auto& [key, item] : v.items()) {
    bool ok;
    if (key == "objsToEnable") ok = FieldCodec<Objects>::read(item, out.objsToEnable, ctx);
    else if (key == "objsToDisable") ok = FieldCodec<Objects>::read(item, out.objsToDisable, ctx);
    else if (key == "focusPoint") ok = FieldCodec<Ref<Transform>>::read(item, out.focusPoint, ctx);
    else return ctx.fail("unknown stage member '" + key + "' (expected objsToEnable, objsToDisable, focusPoint)");
    // Puts the member's name before the inner message, so that the error tells which of the three
    // values was bad.
    if (!ok) return ctx.fail(key + ": " + ctx.error);
  }
  return true;
}

}  // namespace engine

namespace game {

using namespace upgrades;

void CarUpgradeData::EnableObjects() const {
  for (const auto& o : objsToEnable)
    if (o) o->setActive(true);
}

void CarUpgradeData::DisableObjects() const {
  for (const auto& o : objsToDisable)
    if (o) o->setActive(false);
}

// An explicit focusPoint wins over the first enabled object, but a stage that enables nothing has
// no focus even when focusPoint is set. Callers must expect null, also when the first entry is an
// empty reference.
engine::Transform* CarUpgradeData::GetFocusPoint() const {
  if (objsToEnable.empty()) return nullptr;
  if (focusPoint) return focusPoint.get();
  return objsToEnable.front() ? &objsToEnable.front()->transform() : nullptr;
}

namespace {

constexpr int kCoinBursts = 3;  // the coin bursts of the car set, used in turn

CameraManager* cameras() {
  ReferenceManger* r = ReferenceManger::Instance;
  return r ? r->cameraManager.get() : nullptr;
}

void showTapToStart(bool shown) {
  if (UiManager* u = ui(); u && u->tapToStart) u->tapToStart->gameObject().setActive(shown);
}

bool inPlayMode() {
  ReferenceManger* r = ReferenceManger::Instance;
  return r && r->inPlayMode;
}

void play(const engine::Ref<engine::ParticleSystem>& effect) {
  if (effect) effect->play();
}

}  // namespace

void CarUpgradeManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("hasBaseModel", &CarUpgradeManager::hasBaseModel);
  f.field("carState", &CarUpgradeManager::carState);
  f.field("carUpgradeData", &CarUpgradeManager::carUpgradeData);
  f.field("levelImages", &CarUpgradeManager::levelImages);
  f.field("maxLevel", &CarUpgradeManager::maxLevel);
  f.field("level", &CarUpgradeManager::level);
  f.field("imagesReached", &CarUpgradeManager::imagesReached);
  f.field("car", &CarUpgradeManager::car);
  f.field("upgradeButton", &CarUpgradeManager::upgradeButton);
  f.field("levelText", &CarUpgradeManager::levelText);
  f.field("cashText", &CarUpgradeManager::cashText);
  f.field("startingPrice", &CarUpgradeManager::startingPrice);
  f.field("startingPricePeak", &CarUpgradeManager::startingPricePeak);
  f.field("spark", &CarUpgradeManager::spark);
  f.field("cloud", &CarUpgradeManager::cloud);
  f.field("upgrade", &CarUpgradeManager::upgrade);
  f.field("levelForNextUpgrade", &CarUpgradeManager::levelForNextUpgrade);
  f.field("transitionCamTransposure", &CarUpgradeManager::transitionCamTransposure, "m");
  f.field("particle", &CarUpgradeManager::particle);
  f.field("isUpgrading", &CarUpgradeManager::isUpgrading);
  f.field("isRaD", &CarUpgradeManager::isRaD);
}

// The registry's limit and UI references replace whatever the data held. The level has to be
// loaded before carState, the stages and the price, which are all derived from it.
void CarUpgradeManager::start() {
  ReferenceManger* r = ReferenceManger::Instance;
  if (!r) return;  // a vehicle shown outside a level (a showcase) has no track
  if (!car) car = &gameObject();
  maxLevel = r->maxCarUpgrade;
  if (UiManager* u = r->uiManager.get()) {
    levelImages = u->carUpgradeImages;
    upgradeButton = u->carUpgradeButton;
    levelText = u->levelTextCarUpgrade;
    cashText = u->cashTextCarUpgrade;
  } else {
    engine::log::error("CarUpgradeManager: no run UI in the registry; the car button is not shown");
  }
  slot_ = r->carName;
  PlayerPrefManager* s = store();
  if (!s) {
    errorEvent("Error:CarUpgrade");
    return;
  }
  level = storedInRange("car level", s->LoadCarLevel(r->carName), 0, std::max(maxLevel, 0));
  imagesReached = storedInRange("car pictures", s->LoadImagesReached(r->carName), 0, pictureCount());
  // With 5 levels per stage, level 12 gives 12 / 5 = 2 stages. The test for zero avoids a division
  // by zero and leaves the car at its first state.
  const int stages = levelForNextUpgrade > 0 ? level / levelForNextUpgrade : 0;
  const int lastState = static_cast<int>(CarState::State8);
  // Limited by the number of stage entries as well as by State8, the same two limits
  // startStageChange() keeps when it moves the state on.
  carState = static_cast<CarState>(std::clamp(stages, 0, std::min(static_cast<int>(carUpgradeData.size()), lastState)));
  isUpgrading = false;
  showLevelText();
  applyStages();
  CashNeeded();
  // hooked_ makes sure the handler is added once; a second registration would make one press count
  // twice.
  if (upgradeButton && !hooked_) {
    upgradeButton->onClick.add(this, &CarUpgradeManager::OnUpgradeButtonClick);
    hooked_ = true;
  }
  showPictures();
}

void CarUpgradeManager::onDisable() {
  if (upgradeButton && hooked_) upgradeButton->onClick.remove(this, &CarUpgradeManager::OnUpgradeButtonClick);
  hooked_ = false;
  pending_.flush();
}

// The price follows the global car level, not this car's own level. The two can drift apart: the
// tutorial may add three levels to the car but adds one to the global count.
int CarUpgradeManager::price() const {
  PlayerPrefManager* s = store();
  const int unit = priceHikeActive() ? startingPricePeak : startingPrice;
  return s ? priceOf(s->GlobalLevelCar(), unit) : 0;
}

// Sets the price, the cash or video look and isRaD from the current level and balance. `others`
// passes the update on to the slingshot and reward tracks; UpdateState() calls with false, so a
// call coming from another track is not sent back out.
void CarUpgradeManager::refresh(bool others) {
  UiManager* u = ui();
  if (level < maxLevel) {
    const int p = price();
    showPrice(cashText.get(), p);
    if (cash() < p) {
      CheckRAd();
      if (others) {
        if (SlingShotUpgradeManager* sling = slingTrack()) sling->CheckRAd();
        if (RewardsUpgrade* reward = rewardTrack()) reward->CheckRAd();
      }
    } else {
      isRaD = false;
      if (u) setAdLook(u->cashUiCarUpgrade, u->rAdUiCarUpgrade, false);
    }
    return;
  }
  showMax(cashText.get(), upgradeButton.get());
  isRaD = false;
  if (u) setAdLook(u->cashUiCarUpgrade, u->rAdUiCarUpgrade, false);
  if (others) {
    if (SlingShotUpgradeManager* sling = slingTrack()) sling->UpdateState();
    if (RewardsUpgrade* reward = rewardTrack()) reward->UpdateState();
  }
}

// More than a getter: it refreshes this button, and possibly the other tracks, before it returns
// the price. At the top level the result is 0.
int CarUpgradeManager::CashNeeded() {
  if (!store()) {
    errorEvent("Error:CarUpgrade");
    return 1000;
  }
  refresh(true);
  return level < maxLevel ? price() : 0;
}

void CarUpgradeManager::UpdateState() {
  if (!store()) {
    errorEvent("Error:CarButtonUpdate");
    return;
  }
  refresh(false);
}

// Only switches the video offer on while cash is short. With enough cash below the top level it
// changes nothing; going back to the cash look is left to refresh().
void CarUpgradeManager::CheckRAd() {
  UiManager* u = ui();
  if (level < maxLevel) {
    if (cash() < price()) {
      isRaD = true;
      if (u) setAdLook(u->cashUiCarUpgrade, u->rAdUiCarUpgrade, true);
    }
    return;
  }
  showMax(cashText.get(), upgradeButton.get());
  isRaD = false;
  if (u) setAdLook(u->cashUiCarUpgrade, u->rAdUiCarUpgrade, false);
}

// Levels are stored from 0 and shown from 1.
void CarUpgradeManager::showLevelText() {
  if (levelText) levelText->text = "Lvl " + std::to_string(level + 1);
}

void CarUpgradeManager::showPictures() { showPicturesUpTo(levelImages, imagesReached); }

// Replays every stage from the first up to the current one, since each entry holds only its own
// changes. With 5 levels per stage, level 12 applies entries 0, 1 and 2. The order matters: a
// later entry can switch off what an earlier one switched on, and within an entry disabling has
// the last word.
void CarUpgradeManager::applyStages() {
  if (levelForNextUpgrade <= 0) return;
  const int last = level / levelForNextUpgrade;
  for (int i = 0; i <= last && i < static_cast<int>(carUpgradeData.size()); ++i) {
    carUpgradeData[static_cast<std::size_t>(i)].EnableObjects();
    carUpgradeData[static_cast<std::size_t>(i)].DisableObjects();
  }
}

void CarUpgradeManager::saveImagesReached() {
  PlayerPrefManager::SaveImagesReached(imagesReached, slot_);
}

// Adds one picture and returns true when that completed the row and started a stage change. With 3
// pictures, 2 becomes 3, 3 % 3 is 0, and the count restarts at 0. Callers save imagesReached
// afterwards, so that the restarted count is what gets stored.
bool CarUpgradeManager::advanceRow() {
  const int n = pictureCount();
  imagesReached = std::min(imagesReached + 1, n);
  // Without a row of pictures a stage still comes every levelForNextUpgrade levels.
  const bool full = n > 0 ? imagesReached % n == 0 : levelForNextUpgrade > 0 && level % levelForNextUpgrade == 0;
  if (!full) return false;
  startStageChange();
  PlayerPrefManager::SetBooster(slot_, PlayerPrefManager::GetBooster(slot_) + 1);
  imagesReached = 0;
  return true;
}

// The tutorial step is checked before the isUpgrading lock and takes over the whole press. From
// there on, each early return has to release the lock, or the button would stay dead.
void CarUpgradeManager::OnUpgradeButtonClick() {
  if (tutorialUpgradeDue()) {
    tutorialUpgrade();
    return;
  }
  if (isUpgrading) return;
  isUpgrading = true;
  designEvent("GamePlay:MainMenu:CarUpgradeClicked");
  sound(Audios::UpgradeBtn);
  // Called before the tests below because it also brings isRaD up to date. When the store is there
  // and cash is short it turns isRaD on, which leads to the video branch; at the top level it
  // clears isRaD and returns 0, which leads to the maximum branch.
  const int p = CashNeeded();
  if (cash() < p && !isRaD) {
    failure();
    notice("Not enough Cash", kNoCashNotice);
    isUpgrading = false;
    return;
  }
  // No cash is spent and no level is gained here. The lock is released at once, so the button
  // works again whatever becomes of the video.
  if (isRaD) {
    askForVideo(RewardsType::CarUpgrade, "CarUpgrade");
    isUpgrading = false;
    return;
  }
  if (level >= maxLevel) {
    engine::log::debug("Max level reached.");
    isUpgrading = false;
    imagesReached = pictureCount();
    showPictures();
    return;
  }
  PlayerPrefManager* s = store();
  if (UiManager* u = ui()) popup(u->flashCarUpgrade, 0.25f);
  // Spends the price taken before the global level rises; asking again after the increase would
  // give the price of the next upgrade.
  spend(p);
  refreshBalance();
  ++level;
  success();
  s->setGlobalLevelCar(s->GlobalLevelCar() + 1);
  s->SaveCarLevel(level, slot_);
  spendBurst(upgradeButton.get());
  particle = (particle + 1) % kCoinBursts;
  if (levelForNextUpgrade > 0 && level % levelForNextUpgrade == 0) showTapToStart(false);
  // Balance, level and global level have all changed, so the price and the look of the buttons are
  // worked out again.
  CashNeeded();
  // isUpgrading stays true during this delay, so further presses are ignored until afterUpgrade()
  // has run. The level is already saved by now; the pictures are saved there.
  pending_.schedule(*this, kAfterUpgradeDelay, [this] { afterUpgrade(); });
  coinSink(p, "CarUpgrade");
  designEvent("GamePlay:Upgrades:CarUpgrade:" + std::to_string(s->GlobalLevelCar()));
}

// Releases the lock only when no stage change began; otherwise closeUp() releases it at its end.
void CarUpgradeManager::afterUpgrade() {
  sound(Audios::CarUpgrade);
  showLevelText();
  if (!advanceRow()) {
    if (UiManager* u = ui()) popup(u->levelUpCarUpgrade, 1.f);
    play(upgrade);
    isUpgrading = false;
  }
  showPictures();
  if (!inPlayMode()) showTapToStart(true);
  saveImagesReached();
}

// Grants the level without spending cash and without the delay of a paid press, so level and
// pictures are saved within this one call.
void CarUpgradeManager::UpgradeCarOnRAd() {
  designEvent("GamePlay:MainMenu:CarUpgradeClaimed");
  PlayerPrefManager* s = store();
  if (!s) {
    errorEvent("Error:CarUpgrade");
    return;
  }
  if (level < maxLevel) {
    ++level;
    success();
    sound(Audios::CarUpgrade);
    refreshBalance();
    s->setGlobalLevelCar(s->GlobalLevelCar() + 1);
    s->SaveCarLevel(level, slot_);
    showLevelText();
    CashNeeded();
    if (!advanceRow()) play(upgrade);
    showPictures();
    saveImagesReached();
  } else {
    engine::log::debug("Max level reached.");
    imagesReached = pictureCount();
    showPictures();
  }
  designEvent("RewardAd:GamePlay:Upgrade:CarUpgradeRewarded" + std::to_string(s->GlobalLevelCar()));
}

// A free upgrade: the balance is shown again but nothing is spent.
void CarUpgradeManager::tutorialUpgrade() {
  PlayerPrefManager* s = store();
  if (!s) {
    errorEvent("Error:CarUpgrade");
    return;
  }
  isUpgrading = true;
  designEvent("GamePlay:MainMenu:CarUpgradeClicked");
  sound(Audios::UpgradeBtn);
  if (UiManager* u = ui()) popup(u->flashCarUpgrade, 0.25f);
  refreshBalance();
  // Two pictures are added here and advanceRow() adds the third, matching the three levels. From
  // level 0 with no pictures this gives level 3 and 3 pictures, which completes a row of three.
  if (carState == CarState::State1) {
    level += 3;
    imagesReached += 2;
  }
  success();
  s->setGlobalLevelCar(s->GlobalLevelCar() + 1);
  s->SaveCarLevel(level, slot_);
  startRoutine(tutorialRoutine());
}

engine::Routine CarUpgradeManager::tutorialRoutine() {
  sound(Audios::CarUpgrade);
  showLevelText();
  if (UiManager* u = ui()) popup(u->levelUpCarUpgrade, 1.f);
  play(upgrade);
  // Must come before advanceRow(), which takes the lock again when a stage change starts; the
  // other way round the button would be free during the close-up.
  isUpgrading = false;
  advanceRow();
  showPictures();
  showTapToStart(false);
  saveImagesReached();
  if (TutorialManager* t = TutorialManager::Instance) t->HideOverlay();
  CashNeeded();
  if (TutorialManager* t = TutorialManager::Instance) t->ClearPreviousStep();
  co_await engine::seconds(3.f);
  // The instance is looked up again after each wait, because the tutorial may be gone by then.
  if (TutorialManager* t = TutorialManager::Instance) t->ShowOverlay();
  co_await engine::seconds(1.5f);
  if (TutorialManager* t = TutorialManager::Instance) t->NextStep();
}

// Moves the state on before raising the event, so listeners and closeUp() already see the new one.
void CarUpgradeManager::startStageChange() {
  isUpgrading = true;  // held until the close-up ends, whatever started it
  showRunScreen(false);
  // The state stops at the number of entries: with 3 entries its value goes from 2 to 3 and stays
  // there.
  if (static_cast<int>(carUpgradeData.size()) >= static_cast<int>(carState) + 1 && carState != CarState::State8)
    carState = static_cast<CarState>(static_cast<int>(carState) + 1);
  OnCarUpgrade.raise();
  startRoutine(closeUp());
}

// Shows the new stage: the camera moves in, the cloud plays, the objects are swapped and the run
// screen returns. On the transition camera this takes 1 + 1 + 0.15 + 1 = 3.15 s.
engine::Routine CarUpgradeManager::closeUp() {
  showTapToStart(false);
  // m + 1 is the index of the newest entry applyStages() will reach. At level 10 with 5 levels per
  // stage, m is 1 and the focus comes from entry 2, provided there are at least 3 entries.
  const int m = levelForNextUpgrade > 0 ? level / levelForNextUpgrade - 1 : -1;
  const int entries = static_cast<int>(carUpgradeData.size());
  const bool hasNext = m + 1 >= 0 && m < entries - 1;
  engine::Transform* focus = hasNext ? carUpgradeData[static_cast<std::size_t>(m + 1)].GetFocusPoint() : nullptr;
  CameraManager* cams = cameras();
  if (level > maxLevel) {
    sound(Audios::UpgradeSound);
    co_await engine::seconds(1.f);
  } else if (carState == CarState::State1) {
    if (cams) cams->LerpFOV(kCloseUpFov, 1.f, 2.f, {});
    co_await engine::seconds(0.5f);
    sound(Audios::UpgradeSound);
    co_await engine::seconds(1.f);
  } else {
    if (cams && cams->transitionCamera) cams->transitionCamera->setActive(true);
    if (engine::VirtualCamera* cam = cams ? cams->transitionCam.get() : nullptr) {
      cam->followOffset = transitionCamTransposure;
      // Without a focus point the camera keeps the target it had.
      if (focus) {
        cam->follow = focus;
        cam->lookAt = focus;
      }
    }
    co_await engine::seconds(1.f);
    sound(Audios::UpgradeSound);
    co_await engine::seconds(1.f);
  }
  // The cloud starts 0.15 s before the objects change, so the swap happens while it is playing.
  // Without a focus there is no place for it and it is not started.
  if (cloud && focus) {
    cloud->transform().setPosition(focus->position());
    cloud->play();
  }
  co_await engine::seconds(0.15f);
  applyStages();
  if (cloud) cloud->stop();
  co_await engine::seconds(1.f);
  if (cams && cams->transitionCamera) cams->transitionCamera->setActive(false);
  showRunScreen(true);
  if (!inPlayMode()) showTapToStart(true);
  // Ends the hold taken in startStageChange(); until here ordinary presses are ignored.
  isUpgrading = false;
}

}  // namespace game
