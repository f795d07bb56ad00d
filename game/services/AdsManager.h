#pragma once
// The rewarded-video and interstitial requests of the game's screens. Until the ad network is in,
// a rewarded request always pays after a short real-time wait, and an interstitial between levels
// shows nothing and calls its closed callback at once (the player sees no forced ads). Rewards go
// out through rewardUser on the main loop; each listener reacts only to its own kind.
#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "game/flow/GameTypes.h"

namespace game {

class AdsManager {
 public:
  static inline engine::Event<RewardsType> rewardUser;
  static constexpr float kRewardDelay = 0.5f;  // real s from the request to the reward

  static void ShowRewardedAd(RewardsType rewards, const std::string& rewardPlacement);
  static void ShowInterstitialAd(RewardsType rewards, const std::function<void()>& adClosedCallback,
                                 const std::string& placement);
};

}  // namespace game
