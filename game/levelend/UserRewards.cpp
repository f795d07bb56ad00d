/*
 * Passes the reward of a watched video on to whatever pays it out. While enabled, the component
 * listens to AdsManager::rewardUser, and RewardUser switches on the reward's kind: the end panel's
 * payout, a car choice raised as an event, a booster added to the stored count, or an upgrade
 * track found through the scene registry. Booster and upgrade rewards that find no receiver are
 * logged and dropped.
 */
#include "game/levelend/UserRewards.h"

#include <string>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/economy/CarUpgradeManager.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/RewardsUpgrade.h"
#include "game/economy/SlingShotUpgradeManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/levelend/LevelComplete.h"
#include "game/services/AdsManager.h"
#include "game/services/GAManager.h"
#include "game/vehicle/characterEnabling.h"

namespace game {

namespace {

// A video watched for an upgrade: the track it was asked for takes it.
void grantUpgrade(RewardsType reward) {
  ReferenceManger* r = ReferenceManger::Instance;
  if (!r) {
    engine::log::error("UserRewards: no scene registry; the {} reward is dropped", nameOf(reward));
    return;
  }
  // Each test joins the kind with its track, so a matching kind whose track is absent falls
  // through to the error at the end.
  if (reward == RewardsType::CarUpgrade && r->carUpgradeManager)
    r->carUpgradeManager->UpgradeCarOnRAd();
  else if (reward == RewardsType::SlingUpgrade && r->slingShotUpgradeManager)
    r->slingShotUpgradeManager->OnUpgradeButtonClickRAd();
  else if (reward == RewardsType::RewardUpgrade && r->rewardsUpgrade)
    r->rewardsUpgrade->OnUpgradeButtonClickRAd();
  else
    engine::log::error("UserRewards: the scene has no track for the {} reward; it is dropped", nameOf(reward));
}

}  // namespace

void UserRewards::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("carType", &UserRewards::carType);
}

void UserRewards::awake() { Instance = this; }

void UserRewards::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

// Paired with the removal in onDisable: a disabled component receives no rewards, and enabling it
// again does not leave two subscriptions.
void UserRewards::onEnable() { AdsManager::rewardUser.add(this, &UserRewards::RewardUser); }

void UserRewards::onDisable() { AdsManager::rewardUser.remove(this, &UserRewards::RewardUser); }

void UserRewards::RewardUser(RewardsType reward) {
  switch (reward) {
    case RewardsType::LevelCompleteCash:
      if (LevelComplete::Instace) LevelComplete::Instace->RAdShow();
      GAManager::Instance()->NewDesignEvent("RewardAd:LevelCompleteWatch:Cash");
      break;
    case RewardsType::CarSelection:
      // carType is read when the reward arrives, not when the video was asked for, so it must stay
      // unchanged in between.
      onCarSelection.raise(carType);
      break;
    case RewardsType::BoosterUpgrade: {
      ReferenceManger* r = ReferenceManger::Instance;
      PlayerPrefManager* store = r ? r->playerPrefManager.get() : nullptr;
      if (!store) {
        engine::log::error("UserRewards: no PlayerPrefManager in the registry; booster reward dropped");
        break;
      }
      // The count is kept per car name. A stored 2 becomes 3, and the design event then ends in
      // "BoosterUpgradeWatch3".
      const int n = store->GetBooster(r->carName) + 1;
      store->SetBooster(r->carName, n);
      engine::log::debug("Booster value is {}", n);
      // The new count is already stored, so the booster is kept even when the scene has no
      // character to switch it on for.
      if (characterEnabling* character = engine::SceneManager::get().activeScene().findObjectOfType<characterEnabling>())
        character->EnableBooster();
      GAManager::Instance()->NewDesignEvent("RewardAd:GamePlay:Upgrade:BoosterUpgradeWatch" + std::to_string(n));
      break;
    }
    case RewardsType::CarUpgrade:
    case RewardsType::RewardUpgrade:
    case RewardsType::SlingUpgrade:
      grantUpgrade(reward);
      break;
    case RewardsType::CoinBonus:
      // The coins panel takes the reward once it is in the scene.
      engine::log::warn("UserRewards: no receiver yet for reward {}", nameOf(reward));
      break;
    default:
      break;  // the offer panels handle their own kinds
  }
}

}  // namespace game
