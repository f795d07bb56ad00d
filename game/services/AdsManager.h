#pragma once
// Rewarded videos and interstitials for the game's screens, over the ad mediation service (the local
// ad network) with a backfill network behind it (AdsManagerAdmob). A screen subscribes to rewardUser,
// asks for a video with its reward kind and placement, and grants its reward when called with its
// own kind. With no video ready the request falls back to the backfill's video, then to an
// interstitial that pays the same reward; when nothing at all can be shown the try-again panel
// offers a retry. An interstitial between levels (a request with a closed callback) completes at
// once: the player sees no forced ads.
//
// The networks report on their own threads; those reports only go into a queue that the main loop
// empties, and rewards, closed callbacks and the freeze of game time while an ad covers the screen
// are applied by the next frame. One per process, kept across scene loads.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/automation/AdsCommand.h"
#include "engine/core/Enums.h"
#include "engine/core/Event.h"
#include "engine/core/GenericSingletonClass.h"
#include "engine/platform/AdNetwork.h"
#include "game/flow/GameTypes.h"

namespace engine {
class Button;
}

namespace game {

enum class AdType { iAd = 0, rAd = 1, rewardIAd = 2 };

// One paid impression waiting to be reported: the ad's kind as a tag ("iAd", "rAd") and its revenue.
struct PaidEventArgs {
  std::string adType;
  engine::AdRevenue revenue;
};

// Reports of a network's thread, run later on the main loop.
class AdInbox {
 public:
  void post(std::function<void()> report);
  void drain();  // main loop

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> reports_;
};

class AdsManager final : public engine::GenericSingletonClass<AdsManager>, public engine::automation::AdsHost {
  ENGINE_COMPONENT(AdsManager)
 public:
  AdsManager();
  ~AdsManager() override;

  static constexpr const char* kTag = "LMS";          // the mediation service's tag on design events
  static constexpr const char* kPlatform = "LocalMediation";
  static constexpr float kFallbackWait = 3.f;  // real s a video request waits for a load before falling back
  static constexpr float kShowDelay = 3.f;     // s no other ad may start after one starts

  // The instance, made from the AdsManager template when content has one (its spinner, try-again
  // panel and video panel), else bare.
  static AdsManager* Instance();

  static inline bool isAdOpen = false;
  static inline bool isAdClosed = false;
  static inline bool callbackCalled = false;
  static inline bool isTimeScaleChanged = false;
  static inline engine::Event<RewardsType> rewardUser;
  static inline std::function<void()> customAdClosedCallback;
  static inline engine::Event<AdType, std::string> OnShowCallReceived;
  static inline engine::Event<AdType, std::string> OnAdOpened;

  bool isInitCallSent = false;
  bool isInitilized = false;
  bool isInitComplete = false;
  float show_AD_delay = 0.f;         // s
  double timeSinceLastAdShow = 0.0;  // s of real time
  RewardsType rewardType = RewardsType::None;
  bool isDoubleRewardedAd = false;
  std::string currentrAdPlacement;
  std::string currentiAdPlacement;
  RewardsType tryAgain_rewardType = RewardsType::None;
  std::string tryAgain_placement;
  bool isIAdRequested = false;
  bool isIAdLoaded = false;
  bool isRAdRequested = false;
  bool isRAdLoaded = false;
  std::deque<PaidEventArgs> paidEventsFirebaseQueue;
  std::deque<PaidEventArgs> paidEventsSolarQueue;
  float paidEventDelay = 2.f;  // s between two revenue reports of a queue
  engine::Ref<engine::GameObject> spinner;
  engine::Ref<engine::GameObject> tryAgainPanel;
  engine::Ref<engine::Button> retryButton;  // of the try-again panel
  engine::Ref<engine::Button> closeButton;  // of the try-again panel
  bool isTestAd = false;

  // Rewards paid to the screens in this process, and the last one (automation `ads`).
  int rewardsPaid = 0;
  RewardsType lastRewardPaid = RewardsType::None;

  static void ShowRewardedAd(RewardsType rewards, const std::string& rewardPlacement,
                             std::function<void()> adClosedCallback = {}, bool isFallbackCall = false,
                             bool isAgressiveAd = false, bool isDoubleAd = false);
  static void ShowInterstitialAd(RewardsType rewards, const std::function<void()>& adClosedCallback,
                                 const std::string& placement, bool isAgressiveAd = false);
  void ShowiAd(RewardsType rewards, std::function<void()> adClosedCallback, const std::string& placement,
               bool isBackFill);

  void Init();
  bool CanShowAd() const;
  void SetShowAdDelay() { show_AD_delay = kShowDelay; }
  static bool IsAnyAdOpen();
  bool isAdLoaded(AdType adType, bool canFallback);
  void LoadInterstitialAd(float delay);
  void RequestRewardedAd();
  void OnClickRetryBtn_TryAgainPanel();
  void OnClickCloseBtn_TryAgainPanel();

  // Queues a paid impression for both revenue reports (the backfill's too).
  void QueuePaidEvent(const std::string& adType, const engine::AdRevenue& revenue);
  // The analytics of this Part: the tag, a colon and `text`.
  void designEvent(const std::string& text) const;
  static void adEvent(const std::string& action, const std::string& adType, const std::string& label);
  void ShowSpinner(bool shown);
  void ShowTryAgainPanel(bool shown);
  float adLoadDelay() const;

  engine::AdNetwork& network() { return *network_; }
  // The network whose ad is on the screen, or nullptr.
  engine::AdNetwork* showingNetwork();

  // automation `ads`
  void setAdFill(engine::AdFill fill) override;
  void setAdWatch(engine::AdWatch watch) override;
  nlohmann::json adState() const override;

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void update() override;
  void onDestroy() override;

 private:
  void Fallback(RewardsType rewards, const std::string& placement, std::function<void()> adClosedCallback,
                bool afterTryAgain = false);
  void forgetRetry();
  void reportRevenue();
  void firstLoads();
  // Runs fn after `seconds` of real time, on this manager (kept across scene loads).
  void later(float seconds, std::function<void()> fn);

  void onInitialized();
  void onLoaded(engine::AdFormat format);
  void onLoadFailed(engine::AdFormat format);
  void onOpened(engine::AdFormat format);
  void onShowFailed(engine::AdFormat format);
  void onRewardEarned();
  void onClosed(engine::AdFormat format);

  AdInbox inbox_;  // before the network: the network's thread is joined first
  std::unique_ptr<engine::AdNetwork> network_;
  bool fallbackPending_ = false;       // a video request waits for its fallback
  bool secondVideoPending_ = false;    // a double reward plays its second video after this one closes
  std::function<void()> tryAgainCallback_;
  float revenueTimer_ = 0.f;
};

}  // namespace game

ENGINE_ENUM_NAMES(game::AdType, {game::AdType::iAd, "iAd"}, {game::AdType::rAd, "rAd"},
                  {game::AdType::rewardIAd, "rewardIAd"})
