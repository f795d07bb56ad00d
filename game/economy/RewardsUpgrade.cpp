/*
 * Runs the coin-reward upgrade: each step raises a stored level, changes the multiplier shown and
 * lights one picture of a row, and a full row is emptied by the following step. A step comes from
 * a paid tap, a watched video or the tutorial, and the three differ in what they charge and when
 * the level rises. Price and button look are settled by refresh, which compares the balance with
 * the price and sets isRaD when coins are short. The level is shared by all slots, while the row
 * is saved per slot. The price follows the game-wide reward count, so that count must rise before
 * the button is refreshed.
 */
#include "game/economy/RewardsUpgrade.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Ui.h"
#include "game/economy/CarUpgradeManager.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/SlingShotUpgradeManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/menus/TutorialManager.h"
#include "game/services/AdsManager.h"
#include "game/vehicle/CarRefrences.h"

namespace game {

using namespace upgrades;

namespace {

constexpr int kCoinBursts = 3;
constexpr int kLastLevelWithAFreshRow = 27;  // a row emptied above it stays unlit

}  // namespace

void RewardsUpgrade::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("upgradeReached", &RewardsUpgrade::upgradeReached);
  f.field("upgradeCountForImage", &RewardsUpgrade::upgradeCountForImage);
  // Observed through a function because this is a static value, not a member of one object; the
  // same goes for multiplyer.
  f.observe<RewardsUpgrade>("maxUpgradeCount", [](const RewardsUpgrade&) { return maxUpgradeCount; });
  f.field("images", &RewardsUpgrade::images);
  f.field("levelReached", &RewardsUpgrade::levelReached);
  f.field("cashText", &RewardsUpgrade::cashText);
  f.field("upgradeButton", &RewardsUpgrade::upgradeButton);
  f.field("allImagesEnabled", &RewardsUpgrade::allImagesEnabled);
  f.field("basePrice", &RewardsUpgrade::basePrice);
  f.field("_startingPricePeak", &RewardsUpgrade::_startingPricePeak);
  f.field("upgradeParticle", &RewardsUpgrade::upgradeParticle);
  f.field("multiplyerText", &RewardsUpgrade::multiplyerText);
  f.observe<RewardsUpgrade>("multiplyer", [](const RewardsUpgrade&) { return multiplyer; });
  f.field("particle", &RewardsUpgrade::particle);
  f.field("isRaD", &RewardsUpgrade::isRaD);
  f.observe("RewardMultiplyer", &RewardsUpgrade::RewardMultiplyer);
}

void RewardsUpgrade::onEnable() {
  if (!upgradeButton) return;
  if (upgradeCountForImage >= maxUpgradeCount)
    upgradeButton->interactable = false;
  else
    upgradeButton->onClick.add(this, &RewardsUpgrade::OnUpgradeButtonClick);
}

void RewardsUpgrade::onDisable() {
  if (upgradeButton) upgradeButton->onClick.remove(this, &RewardsUpgrade::OnUpgradeButtonClick);
  // A paid tap takes the coins at once but raises the level only after a delay, so steps still
  // waiting are flushed before the object goes away.
  pending_.flush();
}

void RewardsUpgrade::start() {
  PlayerPrefManager* s = store();
  ReferenceManger* r = ReferenceManger::Instance;
  if (!s) {
    errorEvent("Error:RewardsUpgrade");
    return;
  }
  const int n = pictureCount();
  const RewardProgress row = s->LoadRewardProgress(n, r->carName);
  // Stored values are passed through a range check because the row arithmetic and the level tests
  // below rely on them.
  upgradeCountForImage = storedInRange("coin-reward pictures", row.upgradeCount, 0, maxUpgradeCount);
  for (int i = 0; i < n && i < static_cast<int>(row.imageStates.size()); ++i)
    showPicture(images, i, row.imageStates[static_cast<std::size_t>(i)]);
  // Rebuilds the flag, which is not saved: with five pictures a stored count of 5 means a full row
  // waiting to be emptied, while 0 is an empty row and not a full one.
  allImagesEnabled = n > 0 && upgradeCountForImage % n == 0 && upgradeCountForImage > 0;
  upgradeReached = storedInRange("coin-reward level", s->RewardUpgradeReached(), 1, maxUpgradeCount);
  showLevelText();
  showMultiplier();
  invoke(
      [this] {
        // The coins burst from the play vehicle, once it is there.
        if (!upgradeParticle && CarRefrences::Instance) upgradeParticle = CarRefrences::Instance->rewardUpgradeParticle;
        CashNeeded();
        // A fresh row begins with its first picture lit. This is only shown here; it reaches the
        // store with the next saveRow.
        if (upgradeReached < maxUpgradeCount && upgradeCountForImage == 0) {
          upgradeCountForImage = 1;
          showPicture(images, 0, true);
        }
      },
      kRefreshDelay);
}

// Has no side effects, so refresh and CheckRAd can use it freely. The stored count starts at 1, so
// a new game asks for the price of zero upgrades; the unit changes once the level number reaches
// 3.
int RewardsUpgrade::price() const {
  PlayerPrefManager* s = store();
  const int unit = ReferenceManger::CurrentLevelNum() < 3 ? basePrice : _startingPricePeak;
  return s ? priceOf(s->GlobalLevelReward() - 1, unit) : 0;
}

// With others set, the other two tracks are updated as well, since a spent balance can leave them
// short too. Calls coming from another track use false, through UpdateState, so the tracks do not
// refresh each other in a circle.
void RewardsUpgrade::refresh(bool others) {
  UiManager* u = ui();
  if (upgradeReached < maxUpgradeCount) {
    const int p = price();
    showPrice(cashText.get(), p);
    // Strictly less: with a price of 200, a balance of exactly 200 still buys.
    if (cash() < p) {
      CheckRAd();
      if (others) {
        if (CarUpgradeManager* car = carTrack()) car->CheckRAd();
        if (SlingShotUpgradeManager* sling = slingTrack()) sling->CheckRAd();
      }
    } else {
      isRaD = false;
      if (u) setAdLook(u->cashUiRewardUpgrade, u->rAdUiRewardUpgrade, false);
    }
    return;
  }
  showMax(cashText.get(), upgradeButton.get());
  isRaD = false;
  if (u) setAdLook(u->cashUiRewardUpgrade, u->rAdUiRewardUpgrade, false);
  if (others) {
    if (SlingShotUpgradeManager* sling = slingTrack()) sling->UpdateState();
    if (CarUpgradeManager* car = carTrack()) car->UpdateState();
  }
}

// Not a plain getter: it refreshes this button and possibly the other tracks before returning the
// price. Without a registry or store it returns 1000, and at the top level 2000, neither of which
// is a real price.
int RewardsUpgrade::CashNeeded() {
  if (!ReferenceManger::Instance) return 1000;
  if (!store()) {
    errorEvent("Error:RewardsUpgrade");
    return 1000;
  }
  refresh(true);
  return upgradeReached < maxUpgradeCount ? price() : 2000;
}

void RewardsUpgrade::UpdateState() {
  if (!store()) {
    errorEvent("Error:RewardsButtonUpdate");
    return;
  }
  refresh(false);
}

// Below the top level this only switches the video offer on; going back to the coin look is left
// to refresh. It touches no other track, so the others may call it from their own refresh.
void RewardsUpgrade::CheckRAd() {
  UiManager* u = ui();
  if (upgradeReached < maxUpgradeCount) {
    if (cash() < price()) {
      isRaD = true;
      if (u) setAdLook(u->cashUiRewardUpgrade, u->rAdUiRewardUpgrade, true);
    }
    return;
  }
  showMax(cashText.get(), upgradeButton.get());
  isRaD = false;
  if (u) setAdLook(u->cashUiRewardUpgrade, u->rAdUiRewardUpgrade, false);
}

void RewardsUpgrade::showLevelText() {
  if (levelReached) levelReached->text = "Lvl " + std::to_string(upgradeReached);
}

void RewardsUpgrade::showMultiplier() {
  if (multiplyerText) multiplyerText->text = multiplierText(RewardMultiplyer());
}

void RewardsUpgrade::saveRow() {
  if (PlayerPrefManager* s = store()) s->SaveRewardProgress(upgradeCountForImage, pictureStates(images), ReferenceManger::Instance->carName);
}

// The count is both the index of the next picture and the number lit. With five pictures and a
// count of 4, picture 4 lights, the count becomes 5 and the row is marked full. Without pictures
// the count still rises.
void RewardsUpgrade::lightNextPicture() {
  const int n = pictureCount();
  if (n > 0) showPicture(images, upgradeCountForImage % n, true);
  ++upgradeCountForImage;
  if (n > 0 && (upgradeCountForImage - 1) % n == n - 1) allImagesEnabled = true;
}

// Expects upgradeReached to be raised already, since it is compared and displayed here. A full row
// is emptied instead of gaining a picture, and its first picture is lit in the same step: with
// five pictures the count goes 4, 5, 1, 2. The row is saved on both paths.
void RewardsUpgrade::rowStep() {
  if (allImagesEnabled) {
    upgradeCountForImage = 0;
    showPicturesUpTo(images, -1);
    showMultiplier();
    // At level 27 the new row starts with one picture; at 28 the count stays 0.
    if (upgradeReached <= kLastLevelWithAFreshRow) {
      upgradeCountForImage = 1;
      showPicture(images, 0, true);
    }
    allImagesEnabled = false;
    showLevelText();
    saveRow();
    return;
  }
  lightNextPicture();
  showLevelText();
  saveRow();
  if (upgradeParticle) upgradeParticle->play();
  if (upgradeCountForImage >= maxUpgradeCount && upgradeButton) upgradeButton->interactable = false;
}

void RewardsUpgrade::OnUpgradeButtonClick() {
  if (tutorialUpgradeDue()) {
    tutorialUpgrade();
    return;
  }
  sound(Audios::UpgradeBtn);
  designEvent("GamePlay:MainMenu:RewardUpgradeClicked");
  // CashNeeded is evaluated before isRaD is read, and its refresh sets that flag for the current
  // balance. A player short of coins below the top level therefore passes this test and reaches
  // the video request.
  if (cash() < CashNeeded() && !isRaD) {
    failure();
    notice("Not enough Cash", 3.f);
    return;
  }
  if (isRaD) {
    askForVideo(RewardsType::RewardUpgrade, "RewardUpgrade");
    return;
  }
  if (upgradeReached >= maxUpgradeCount) {
    showMax(cashText.get(), upgradeButton.get());
    return;
  }
  if (upgradeCountForImage >= maxUpgradeCount) {
    engine::log::debug("Upgrade limit reached.");
    return;
  }
  PlayerPrefManager* s = store();
  if (UiManager* u = ui()) popup(u->flashRewardUpgrade, 0.25f);
  // The price is kept before the game-wide count rises, because the spending and the coin report
  // both need the amount of this purchase, not the next one.
  const int p = CashNeeded();
  spend(p);
  refreshBalance();
  success();
  spendBurst(upgradeButton.get());
  particle = (particle + 1) % kCoinBursts;
  s->setGlobalLevelReward(s->GlobalLevelReward() + 1);
  // Called again for its refresh: balance and count have both changed, so the button now shows the
  // next price or the video offer while the row's step is still pending.
  CashNeeded();
  pending_.schedule(*this, kAfterUpgradeDelay, [this] { afterUpgrade(); });
  coinSink(p, "CoinUpgrade");
  designEvent("GamePlay:Upgrades:CoinUpgrade:" + std::to_string(s->GlobalLevelReward()));
}

// The delayed half of a paid tap. The level is raised and stored before rowStep, which reads it to
// label the row and to decide whether a new one starts lit.
void RewardsUpgrade::afterUpgrade() {
  PlayerPrefManager* s = store();
  if (!s) return;
  ++upgradeReached;
  s->setRewardUpgradeReached(upgradeReached);
  sound(Audios::RewardUpgrade);
  // Tested before rowStep clears the flag, so the step that empties a full row shows no level-up
  // popup.
  if (!allImagesEnabled)
    if (UiManager* u = ui()) popup(u->levelUpRewardUpgrade, 1.f);
  rowStep();
  showMultiplier();
  if (upgradeReached >= maxUpgradeCount) showMax(cashText.get(), upgradeButton.get());
}

// The reward for a watched video: the same step as a paid one, but without spending and without
// the delay, so level, price and row all change in this call.
void RewardsUpgrade::OnUpgradeButtonClickRAd() {
  designEvent("GamePlay:MainMenu:RewardUpgradeClaimed");
  if (upgradeReached >= maxUpgradeCount) return;
  PlayerPrefManager* s = store();
  if (!s) {
    errorEvent("Error:RewardsUpgradeRad");
    return;
  }
  if (upgradeCountForImage < maxUpgradeCount) {
    refreshBalance();
    s->setGlobalLevelReward(s->GlobalLevelReward() + 1);
    ++upgradeReached;
    s->setRewardUpgradeReached(upgradeReached);
    sound(Audios::RewardUpgrade);
    // After both counters are raised, so the refresh shows the next price, or the maximum if this
    // step reached it.
    CashNeeded();
    rowStep();
    showMultiplier();
  } else {
    engine::log::debug("Upgrade limit reached.");
  }
  designEvent("RewardAd:GamePlay:Upgrade:RewardUpgradeRewarded" + std::to_string(s->GlobalLevelReward()));
}

// A free step made at once. It lights a picture directly through lightNextPicture and never
// empties a row, which suits a row that still has room.
void RewardsUpgrade::tutorialUpgrade() {
  PlayerPrefManager* s = store();
  if (!s) {
    errorEvent("Error:RewardsUpgrade");
    return;
  }
  sound(Audios::UpgradeBtn);
  designEvent("GamePlay:MainMenu:RewardUpgradeClicked");
  UiManager* u = ui();
  if (u) popup(u->flashRewardUpgrade, 0.25f);
  refreshBalance();
  success();
  s->setGlobalLevelReward(s->GlobalLevelReward() + 1);
  ++upgradeReached;
  s->setRewardUpgradeReached(upgradeReached);
  sound(Audios::RewardUpgrade);
  if (u) popup(u->levelUpRewardUpgrade, 1.f);
  lightNextPicture();
  saveRow();
  if (upgradeParticle) upgradeParticle->play();
  showMultiplier();
  if (TutorialManager* t = TutorialManager::Instance) t->NextStep();
  // Last, so the button and the other tracks are refreshed with the raised count and the state
  // after the tutorial has moved on.
  CashNeeded();
}

}  // namespace game
