/*
 * Runs the slingshot's upgrade track, from saved progress to price button and picture row. After
 * load has restored the counters, a tap leads to the tutorial path, a video request or a purchase,
 * which is paid at once while its level step follows 1.25 s later in afterUpgrade. Paid and video
 * upgrades both advance through rowStep, which starts bandStage when the row is already full.
 * isRaD chooses between cash and video, and the price follows the store's GlobalLevelString, not
 * minDrag.
 */
#include "game/economy/SlingShotUpgradeManager.h"

#include <algorithm>
#include <string>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Ui.h"
#include "game/camera/CameraManager.h"
#include "game/economy/CarUpgradeManager.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/RewardsUpgrade.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/launch/Slingshot.h"
#include "game/menus/TutorialManager.h"
#include "game/services/AdsManager.h"

namespace game {

using namespace upgrades;

namespace {

constexpr int kCoinBursts = 3;

void play(const engine::Ref<engine::ParticleSystem>& effect) {
  if (effect) effect->play();
}

// The bounds check matters for the right-hand list, since bandStage compares t with the left list
// alone.
void showBand(const std::vector<engine::Ref<engine::GameObject>>& pieces, int t) {
  if (t >= 0 && t < static_cast<int>(pieces.size()) && pieces[static_cast<std::size_t>(t)])
    pieces[static_cast<std::size_t>(t)]->setActive(true);
}

}  // namespace

void SlingShotUpgradeManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("minDrag", &SlingShotUpgradeManager::minDrag);
  f.field("maxDrag", &SlingShotUpgradeManager::maxDrag);
  f.field("upgradeCountForImage", &SlingShotUpgradeManager::upgradeCountForImage);
  f.field("camFocusFov", &SlingShotUpgradeManager::camFocusFov, "deg");
  f.field("maxUpgradeCount", &SlingShotUpgradeManager::maxUpgradeCount);
  f.field("images", &SlingShotUpgradeManager::images);
  f.field("levelReached", &SlingShotUpgradeManager::levelReached);
  f.field("cashText", &SlingShotUpgradeManager::cashText);
  f.field("upgradeButton", &SlingShotUpgradeManager::upgradeButton);
  f.field("allImagesEnabled", &SlingShotUpgradeManager::allImagesEnabled);
  f.field("startingPrice", &SlingShotUpgradeManager::startingPrice);
  f.field("startingPricePeak", &SlingShotUpgradeManager::startingPricePeak);
  f.field("upgradeParticle", &SlingShotUpgradeManager::upgradeParticle);
  f.field("upgradeGearParticle", &SlingShotUpgradeManager::upgradeGearParticle);
  f.field("transitionCamTransposure", &SlingShotUpgradeManager::transitionCamTransposure, "m");
  f.field("slingPercentText", &SlingShotUpgradeManager::slingPercentText);
  f.field("slingTextPercentParent", &SlingShotUpgradeManager::slingTextPercentParent);
  f.field("prevStretchPercent", &SlingShotUpgradeManager::prevStretchPercent);
  f.field("particle", &SlingShotUpgradeManager::particle);
  f.field("isUpgrading", &SlingShotUpgradeManager::isUpgrading);
  f.field("isRaD", &SlingShotUpgradeManager::isRaD);
}

void SlingShotUpgradeManager::onEnable() {
  if (upgradeButton) upgradeButton->onClick.add(this, &SlingShotUpgradeManager::OnUpgradeButtonClick);
  isUpgrading = false;
  invoke([this] { load(); }, kLoadDelay);
}

void SlingShotUpgradeManager::onDisable() {
  if (upgradeButton) upgradeButton->onClick.remove(this, &SlingShotUpgradeManager::OnUpgradeButtonClick);
  // A purchase paid within the last 1.25 s may still wait here; running it now applies and saves
  // the level the player was already charged for.
  pending_.flush();
}

void SlingShotUpgradeManager::load() {
  PlayerPrefManager* s = store();
  if (!s) {
    errorEvent("Error:SlingUpgrade");
    return;
  }
  const SlingShotProgress p = s->LoadSlingShotProgress();
  // A stored 20 becomes 15 with the default maximum. The inner max keeps the upper bound from
  // falling below 0, which std::clamp in storedInRange needs.
  minDrag = storedInRange("slingshot level", p.minDrag, 0, std::max(maxUpgradeCount, 0));
  maxDrag = std::max(p.maxDrag, 0);
  upgradeCountForImage = storedInRange("slingshot pictures", p.upgradeCount, 0, std::max(maxUpgradeCount, 0));
  const int n = pictureCount();
  // The flag is not stored, so it is worked out again: with five pictures, a count of 5 means the
  // next upgrade is a band stage.
  allImagesEnabled = n > 0 && upgradeCountForImage % n == 0 && upgradeCountForImage > 0;
  showLevelText();
  for (int i = 0; i < upgradeCountForImage && i < n && i < static_cast<int>(p.imageStates.size()); ++i)
    showPicture(images, i, p.imageStates[static_cast<std::size_t>(i)]);
  // A new track starts with its first picture lit and counted. A finished track also holds 0, set
  // by rowStep, and the level test leaves it so.
  if (upgradeCountForImage == 0 && minDrag < maxUpgradeCount) {
    upgradeCountForImage = 1;
    showPicture(images, 0, true);
  }
  CashNeeded();
}

// A count of 2 costs 300 at the default unit of 150 and 1220 at the default peak of 610. Without a
// store the result is 0.
int SlingShotUpgradeManager::price() const {
  PlayerPrefManager* s = store();
  const int unit = priceHikeActive() ? startingPricePeak : startingPrice;
  return s ? priceOf(s->GlobalLevelString(), unit) : 0;
}

// Below the top level, this clears the video state when the balance covers the price, and CheckRAd
// sets it when it does not. UpdateState passes false for others, so a refresh requested by another
// track is not sent round again.
void SlingShotUpgradeManager::refresh(bool others) {
  UiManager* u = ui();
  if (minDrag < maxUpgradeCount) {
    const int p = price();
    showPrice(cashText.get(), p);
    if (cash() >= p) {
      isRaD = false;
      if (u) setAdLook(u->cashUiSlingUpgrade, u->rAdUiSlingUpgrade, false);
    }
    CheckRAd();
    if (others) {
      if (RewardsUpgrade* reward = rewardTrack()) reward->CheckRAd();
      if (CarUpgradeManager* car = carTrack()) car->CheckRAd();
    }
    return;
  }
  showMax(cashText.get(), upgradeButton.get());
  isRaD = false;
  if (u) setAdLook(u->cashUiSlingUpgrade, u->rAdUiSlingUpgrade, false);
  if (others) {
    if (CarUpgradeManager* car = carTrack()) car->UpdateState();
    if (RewardsUpgrade* reward = rewardTrack()) reward->UpdateState();
  }
}

// Not a plain getter: it also redraws the price, updates isRaD and prompts the other tracks. It
// returns 0 at the top level.
int SlingShotUpgradeManager::CashNeeded() {
  if (!store()) {
    errorEvent("Error:SlingUpgrade");
    return 2000;
  }
  refresh(true);
  return minDrag < maxUpgradeCount ? price() : 0;
}

void SlingShotUpgradeManager::UpdateState() {
  if (!store()) {
    errorEvent("Error:SlingButtonUpdate");
    return;
  }
  refresh(false);
}

// Below the top level this only switches towards the video look; the way back to cash is refresh,
// through UpdateState or CashNeeded.
void SlingShotUpgradeManager::CheckRAd() {
  UiManager* u = ui();
  if (minDrag < maxUpgradeCount) {
    if (cash() < price()) {
      isRaD = true;
      if (u) setAdLook(u->cashUiSlingUpgrade, u->rAdUiSlingUpgrade, true);
    }
    return;
  }
  showMax(cashText.get(), upgradeButton.get());
  isRaD = false;
  if (u) setAdLook(u->cashUiSlingUpgrade, u->rAdUiSlingUpgrade, false);
}

void SlingShotUpgradeManager::showLevelText() {
  if (levelReached) levelReached->text = "Lvl " + std::to_string(minDrag + 1);
}

void SlingShotUpgradeManager::save() {
  PlayerPrefManager* s = store();
  if (!s) return;
  std::vector<bool> states = pictureStates(images);
  states.resize(PlayerPrefManager::kSlingShotImages, false);  // the store keeps five
  s->SaveSlingShotProgress(minDrag, maxDrag, upgradeCountForImage, states);
}

void SlingShotUpgradeManager::lightNextPicture() {
  const int n = pictureCount();
  if (n > 0) showPicture(images, upgradeCountForImage % n, true);
  ++upgradeCountForImage;
  if (n > 0 && (upgradeCountForImage - 1) % n == n - 1) allImagesEnabled = true;
}

// With five pictures a new track has one lit; four upgrades fill the row, and the fifth is the
// band stage that puts the count back to 1. At the top level it becomes 0 instead.
bool SlingShotUpgradeManager::rowStep() {
  if (allImagesEnabled) {
    startRoutine(bandStage());
    allImagesEnabled = false;
    ++minDrag;
    ++maxDrag;
    upgradeCountForImage = minDrag < maxUpgradeCount ? 1 : 0;
    return true;
  }
  ++minDrag;
  ++maxDrag;
  play(upgradeParticle);
  lightNextPicture();
  return false;
}

void SlingShotUpgradeManager::OnUpgradeButtonClick() {
  if (tutorialUpgradeDue()) {
    tutorialUpgrade();
    return;
  }
  if (isUpgrading) return;
  isUpgrading = true;
  designEvent("GamePlay:MainMenu:SlingShotUpgradeClicked");
  sound(Audios::UpgradeBtn);
  // CashNeeded has to run before isRaD is read, since it refreshes that flag. With a store and
  // levels left, a balance below the price therefore goes on to the video request.
  if (cash() < CashNeeded() && !isRaD) {
    failure();
    notice("Not enough Cash", 3.f);
    isUpgrading = false;
    return;
  }
  if (isRaD) {
    askForVideo(RewardsType::SlingUpgrade, "SlingShotUpgrade");
    isUpgrading = false;
    return;
  }
  if (minDrag >= maxUpgradeCount) {
    isUpgrading = false;
    return;
  }
  if (upgradeCountForImage >= maxUpgradeCount) {
    engine::log::debug("Upgrade limit reached.");
    isUpgrading = false;
    return;
  }
  PlayerPrefManager* s = store();
  if (UiManager* u = ui()) popup(u->flashSlingShotUpgrade, 0.25f);
  spendBurst(upgradeButton.get());
  particle = (particle + 1) % kCoinBursts;
  success();
  const int p = CashNeeded();
  spend(p);
  refreshBalance();
  // isUpgrading stays set until this step has run, which keeps a second paid tap from being
  // charged in between.
  pending_.schedule(*this, kAfterUpgradeDelay, [this] { afterUpgrade(); });
  coinSink(p, "SlingUpgrade");
  designEvent("GamePlay:Upgrades:SlingUpgrade:" + std::to_string(s->GlobalLevelString() + 1));
}

void SlingShotUpgradeManager::afterUpgrade() {
  PlayerPrefManager* s = store();
  ReferenceManger* r = ReferenceManger::Instance;
  sound(Audios::StringUpgrade);
  // Raised before CashNeeded below, so the button shows the next price: going from 2 to 3 moves it
  // from 300 to 450 at a unit of 150.
  if (s) s->setGlobalLevelString(s->GlobalLevelString() + 1);
  // rowStep stands first because the row must advance even without a store. A non-null s also
  // means r is set, as store() goes through the same instance.
  if (rowStep() && s) s->SetBooster(r->carName, s->GetBooster(r->carName) + 1);
  CashNeeded();
  if (UiManager* u = ui()) popup(u->levelUpSlingShotUpgrade, 1.f);
  showLevelText();
  save();
  isUpgrading = false;
}

void SlingShotUpgradeManager::OnUpgradeButtonClickRAd() {
  designEvent("GamePlay:MainMenu:SlingShotUpgradeClaimed");
  PlayerPrefManager* s = store();
  if (!s) {
    errorEvent("Error:SlingUpgrade");
    return;
  }
  if (minDrag >= maxUpgradeCount) {
    notice("Max Upgrade Reached", 2.f);
    return;
  }
  if (upgradeCountForImage < maxUpgradeCount) {
    sound(Audios::StringUpgrade);
    refreshBalance();
    s->setGlobalLevelString(s->GlobalLevelString() + 1);
    rowStep();  // a band stage reached by a video raises no booster
    showLevelText();
    save();
    CashNeeded();
  } else {
    engine::log::debug("Upgrade limit reached.");
  }
  designEvent("RewardAd:GamePlay:Upgrade:SlingShotUpgradeRewarded" + std::to_string(s->GlobalLevelString()));
}

// Free and immediate. It calls lightNextPicture instead of rowStep, so it starts no band stage; a
// row it fills stays flagged for the next ordinary upgrade.
void SlingShotUpgradeManager::tutorialUpgrade() {
  PlayerPrefManager* s = store();
  if (!s) {
    errorEvent("Error:SlingUpgrade");
    return;
  }
  isUpgrading = true;
  sound(Audios::UpgradeBtn);
  UiManager* u = ui();
  if (u) popup(u->flashSlingShotUpgrade, 0.25f);
  sound(Audios::StringUpgrade);
  s->setGlobalLevelString(s->GlobalLevelString() + 1);
  ++minDrag;
  ++maxDrag;
  play(upgradeParticle);
  lightNextPicture();
  if (u) popup(u->levelUpSlingShotUpgrade, 1.f);
  showLevelText();
  save();
  isUpgrading = false;
  if (TutorialManager* t = TutorialManager::Instance) t->NextStep();
  CashNeeded();
  success();
  designEvent("GamePlay:MainMenu:SlingShotUpgradeClicked");
}

// Hides the run screen for about 3.4 s (1.5 + 0.5 + 1.4). The final showRunScreen must be reached,
// or the interface stays hidden.
engine::Routine SlingShotUpgradeManager::bandStage() {
  ReferenceManger* r = ReferenceManger::Instance;
  showRunScreen(false);
  // rowStep starts this routine before it resets upgradeCountForImage. Waiting a frame lets the
  // loop below see the new count, so after a reset to 1 picture 0 stays lit and the rest go dark.
  co_await engine::nextFrame();
  for (int i = upgradeCountForImage; i < pictureCount(); ++i) showPicture(images, i, false);
  CameraManager* cams = r ? r->cameraManager.get() : nullptr;
  engine::VirtualCamera* cam = cams ? cams->transitionCam.get() : nullptr;
  if (cams && cams->transitionCamera) cams->transitionCamera->setActive(true);
  float fov = 0.f;
  if (cam) {
    cam->followOffset = transitionCamTransposure;
    fov = cam->fieldOfView;
    cam->fieldOfView = camFocusFov;
  }
  int t = 0;
  if (PlayerPrefManager* s = store()) {
    t = s->StringTextureReached(r->carName) + 1;
    s->setStringTextureReached(r->carName, t);
  }
  sound(Audios::UpgradeSound);
  co_await engine::seconds(1.5f);
  play(upgradeGearParticle);
  play(upgradeParticle);
  if (Slingshot* sling = r ? r->slingshot.get() : nullptr; sling && t < static_cast<int>(sling->stringObjectsLeft.size()) - 1) {
    showBand(sling->stringObjectsLeft, t);
    showBand(sling->stringObjectsRight, t);
  }
  co_await engine::seconds(0.5f);
  if (cams && cams->transitionCamera) cams->transitionCamera->setActive(false);
  co_await engine::seconds(1.4f);
  if (engine::VirtualCamera* c = cams ? cams->transitionCam.get() : nullptr) c->fieldOfView = fov;
  showRunScreen(true);
}

void SlingShotUpgradeManager::SetStretchPercent(int val) {
  if (val == prevStretchPercent) return;
  show(slingTextPercentParent, true);
  if (slingPercentText) slingPercentText->text = std::to_string(val) + "%";
  prevStretchPercent = val;
}

void SlingShotUpgradeManager::DisableStretchPercent() { show(slingTextPercentParent, false); }

}  // namespace game
