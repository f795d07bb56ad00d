#pragma once
// The backfill ad network behind the mediation service: a second local network with its own videos
// and interstitials, which AdsManager falls back to. It counts an ad as ready only while the remote
// switch admobBackfill is on. Its rewards, closes and revenue go through AdsManager's flags and
// queues, so they reach the screens on the main loop like the mediation service's. One per process.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/GenericSingletonClass.h"
#include "engine/platform/AdNetwork.h"
#include "game/flow/GameTypes.h"
#include "game/services/AdsManager.h"

namespace game {

class AdsManagerAdmob final : public engine::GenericSingletonClass<AdsManagerAdmob> {
  ENGINE_COMPONENT(AdsManagerAdmob)
 public:
  AdsManagerAdmob();
  ~AdsManagerAdmob() override;

  static constexpr const char* kTag = "BKF";
  static constexpr float kQuickLoadDelay = 2.f;  // s before the first loads in quick-load mode
  static constexpr float kRetryDelay = 15.f;     // s after a failed load

  static inline bool isAdOpen = false;

  bool isInitCallSent = false;
  bool isInitComplete = false;
  bool quickLoad = false;
  RewardsType rewardType = RewardsType::None;
  std::string currentPlacement;

  // Starts the network once; quick-load mode loads both formats soon after.
  void Init(bool quickLoadMode);
  bool IsRewardedReady() const;
  bool IsInterstitialReady() const;
  void ShowRewardedAd(RewardsType rewards, const std::string& placement, std::function<void()> adClosedCallback);
  // With nothing ready the closed callback runs at once.
  void ShowInterstitial(RewardsType rewards, std::function<void()> adClosedCallback, const std::string& placement);

  // AdsManager pumps the network once a frame, after its own steps.
  void pump(float realSeconds);
  engine::AdNetwork& network() { return *network_; }

  static void describe(engine::Fields& f);

 private:
  void load(engine::AdFormat format, float delay);
  void designEvent(const std::string& text) const;

  AdInbox inbox_;  // before the network: the network's thread is joined first
  std::unique_ptr<engine::AdNetwork> network_;
};

}  // namespace game
