/*
 * Runs the backfill network and turns its callbacks into flags that AdsManager reads. Init starts
 * the network, the initialized callback schedules the first loads, and load keeps one ad of each
 * format coming by rescheduling itself after failures and closes. Callbacks do no work themselves:
 * each posts a closure to the inbox, and pump runs those closures after ticking the network. A
 * show stores the reward type and placement first, because the later reward and close handlers
 * read them.
 */
#include "game/services/AdsManagerAdmob.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/platform/Reachability.h"
#include "game/economy/UserPrefs.h"
#include "game/services/AnalyticsService.h"
#include "game/services/GAManager.h"

namespace game {

using engine::AdFormat;

namespace {

// With no data directory set, an empty path is passed instead of a bare "ads.json", which would
// name a file in the working directory.
engine::AdNetworkSettings networkSettings() {
  const auto& dir = AnalyticsService::get().dataDirectory();
  return engine::AdNetworkSettings::load(dir.empty() ? std::filesystem::path() : dir / "ads.json");
}

// A missing UserPrefs counts as switched off, so no ad is offered before the preferences exist.
bool switchedOn() {
  const UserPrefs* prefs = UserPrefs::Instance();
  return prefs && prefs->admobBackfill;
}

}  // namespace

AdsManagerAdmob::AdsManagerAdmob() : network_(std::make_unique<engine::AdNetwork>("LocalBackfill", networkSettings())) {
  isDontDestroyable = true;
  engine::AdCallbacks c;
  c.initialized = [this] {
    inbox_.post([this] {
      isInitComplete = true;
      designEvent("Initialized");
      // Both formats share the delay: 2 s in quick-load mode, otherwise the 15 s retry delay.
      const float delay = quickLoad ? kQuickLoadDelay : kRetryDelay;
      load(AdFormat::Rewarded, delay);
      load(AdFormat::Interstitial, delay);
    });
  };
  c.loaded = [this](AdFormat f) {
    inbox_.post([this, f] { designEvent(f == AdFormat::Rewarded ? "rAd:Loaded" : "iAd:Loaded"); });
  };
  c.loadFailed = [this](AdFormat f, const std::string&) {
    inbox_.post([this, f] {
      designEvent(f == AdFormat::Rewarded ? "rAd:NoInventory" : "iAd:NoInventory");
      load(f, kRetryDelay);
    });
  };
  c.opened = [this](AdFormat f) {
    inbox_.post([this, f] {
      isAdOpen = true;
      AdsManager::OnAdOpened.raise(f == AdFormat::Rewarded ? AdType::rAd : AdType::iAd, currentPlacement);
    });
  };
  c.showFailed = [this](AdFormat f, const std::string&) {
    inbox_.post([this, f] {
      designEvent(f == AdFormat::Rewarded ? "rAd:FailedToShow" : "iAd:FailedToShow");
      isAdOpen = false;
      // The pending reward is dropped and callbackCalled stays untouched, so this close carries no
      // reward.
      rewardType = RewardsType::None;
      // Nothing left to fall back to: the screen goes on without its reward.
      AdsManager::isAdClosed = true;
      load(f, kRetryDelay);
    });
  };
  c.rewardEarned = [this] {
    inbox_.post([this] {
      designEvent("rAd:UserRewarded");
      AdsManager::adEvent("RewardReceived", "RewardedVideo", "Rewarded_RewardEarned");
      AdsManager* m = AdsManager::Instance();
      // Hand over the type before raising callbackCalled. The closed handler resets rewardType to
      // None, so the reward has to be handled before the close.
      m->rewardType = rewardType;
      AdsManager::callbackCalled = true;
    });
  };
  c.closed = [this](AdFormat f) {
    inbox_.post([this, f] {
      designEvent(f == AdFormat::Rewarded ? "rAd:Closed" : "iAd:Closed");
      isAdOpen = false;
      // A rewarded video is left out here because rewardEarned has already reported it; closing
      // one early therefore pays nothing.
      if (f == AdFormat::Interstitial) {
        // An interstitial standing in for a video pays its reward when it closes.
        AdsManager::Instance()->rewardType = rewardType;
        AdsManager::callbackCalled = true;
      }
      // Clear the reward only after the hand-over above, so that it cannot leak into the next ad.
      rewardType = RewardsType::None;
      currentPlacement.clear();
      AdsManager::isAdClosed = true;
      const UserPrefs* prefs = UserPrefs::Instance();
      // The next ad of the same format is requested after the remote adLoadDelay, or after 10 s
      // when there is no UserPrefs.
      load(f, prefs ? prefs->adLoadDelay : 10.f);
    });
  };
  c.paid = [this](AdFormat f, const engine::AdRevenue& r) {
    inbox_.post([f, r] { AdsManager::Instance()->QueuePaidEvent(f == AdFormat::Rewarded ? "rAd" : "iAd", r); });
  };
  network_->setCallbacks(std::move(c));
}

AdsManagerAdmob::~AdsManagerAdmob() = default;

void AdsManagerAdmob::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.global("isAdOpen", &AdsManagerAdmob::isAdOpen);
  f.observe("isInitCallSent", &AdsManagerAdmob::isInitCallSent);
  f.observe("isInitComplete", &AdsManagerAdmob::isInitComplete);
  f.observe("quickLoad", &AdsManagerAdmob::quickLoad);
  f.observe("rewardType", &AdsManagerAdmob::rewardType);
  f.observe("currentPlacement", &AdsManagerAdmob::currentPlacement);
}

void AdsManagerAdmob::designEvent(const std::string& text) const {
  engine::log::debug("QK >> {}:{}", kTag, text);
  GAManager::Instance()->NewDesignEvent(std::string(kTag) + ":" + text);
}

void AdsManagerAdmob::Init(bool quickLoadMode) {
  // Being offline returns before isInitCallSent is set, so a later call can still start the
  // network.
  if (isInitCallSent || !engine::Reachability::online()) return;
  isInitCallSent = true;
  quickLoad = quickLoadMode;
  network_->initialize();
}

// The checks run when the delay is over, not when load is called. While offline or while an ad is
// open, the closure schedules itself again every 15 s. If two loads for one format are pending,
// the second finds the ad ready or loading and stops. The admobBackfill switch is not consulted,
// so an ad may already be waiting when it is turned on.
void AdsManagerAdmob::load(AdFormat format, float delay) {
  invoke(
      [this, format] {
        if (!engine::Reachability::online() || AdsManager::IsAnyAdOpen()) {
          load(format, kRetryDelay);
          return;
        }
        if (network_->isReady(format) || network_->isLoading(format)) return;
        designEvent(format == AdFormat::Rewarded ? "rAd:Request" : "iAd:Request");
        network_->load(format);
      },
      delay, true);
}

bool AdsManagerAdmob::IsRewardedReady() const { return switchedOn() && network_->isReady(AdFormat::Rewarded); }

bool AdsManagerAdmob::IsInterstitialReady() const {
  return switchedOn() && network_->isReady(AdFormat::Interstitial);
}

void AdsManagerAdmob::ShowRewardedAd(RewardsType rewards, const std::string& placement,
                                     std::function<void()> adClosedCallback) {
  designEvent("rAd:Show");
  // Stored before the ready check because the path without an ad also reports a close through
  // isAdClosed instead of running the callback here.
  if (adClosedCallback) AdsManager::customAdClosedCallback = std::move(adClosedCallback);
  if (!IsRewardedReady()) {
    designEvent("rAd:NotLoaded");
    AdsManager::isAdClosed = true;
    return;
  }
  designEvent("rAd:Shown");
  AdsManager::Instance()->SetShowAdDelay();
  rewardType = rewards;
  currentPlacement = placement;
  isAdOpen = true;
  network_->show(AdFormat::Rewarded, placement);
}

void AdsManagerAdmob::ShowInterstitial(RewardsType rewards, std::function<void()> adClosedCallback,
                                       const std::string& placement) {
  designEvent("iAd:Show");
  if (!IsInterstitialReady()) {
    designEvent("iAd:NotLoaded:" + placement);
    // Unlike ShowRewardedAd, this path runs the callback directly and leaves isAdClosed and the
    // stored callback alone.
    if (adClosedCallback) adClosedCallback();
    return;
  }
  if (adClosedCallback) AdsManager::customAdClosedCallback = std::move(adClosedCallback);
  designEvent("iAd:Shown:" + placement);
  AdsManager::Instance()->SetShowAdDelay();
  rewardType = rewards;
  currentPlacement = placement;
  isAdOpen = true;
  network_->show(AdFormat::Interstitial, placement);
}

void AdsManagerAdmob::pump(float realSeconds) {
  // Ticking first lets callbacks posted during the tick be handled in the same frame.
  network_->tick(realSeconds);
  inbox_.drain();
}

}  // namespace game
