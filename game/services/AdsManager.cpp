#include "game/services/AdsManager.h"

#include "engine/core/Log.h"
#include "engine/core/Tween.h"

namespace game {

void AdsManager::ShowRewardedAd(RewardsType rewards, const std::string& rewardPlacement) {
  engine::log::info("QK >> rAd:Show {} ({})", rewardPlacement, nameOf(rewards));
  // A listener gone by then (its scene unloaded) is simply not called.
  engine::Tween::delayedCall(kRewardDelay, [rewards] { rewardUser.raise(rewards); }, true);
}

void AdsManager::ShowInterstitialAd(RewardsType, const std::function<void()>& adClosedCallback,
                                    const std::string& placement) {
  engine::log::info("QK >> iAd:Skip {}", placement);
  if (adClosedCallback) adClosedCallback();
}

}  // namespace game
