/*
 * Shows rewarded videos and interstitials, pays their rewards and reports their revenue. The
 * network's callbacks only post closures into an inbox; update() drains it at the end of a frame,
 * the on... handlers then set flags such as callbackCalled and isAdClosed, and the next update()
 * acts on them, reward first and closed callback second. A video request that finds nothing ready
 * goes through Fallback(), which tries the own network, the backfill, then an interstitial or the
 * try-again panel. The static flags and customAdClosedCallback are shared by the whole process, so
 * onDestroy() has to reset them. Loading keeps itself going: closed, failed and postponed requests
 * schedule the next one through later(), in real time.
 */
#include "game/services/AdsManager.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/platform/Reachability.h"
#include "engine/ui/Button.h"
#include "game/economy/UserPrefs.h"
#include "game/menus/MenuServices.h"
#include "game/services/AdsManagerAdmob.h"
#include "game/services/AnalyticsService.h"
#include "game/services/FirebaseAnalyticsManager.h"
#include "game/services/GAManager.h"

namespace game {

using engine::AdFormat;
using nlohmann::json;

namespace {

// Real time, because game time is frozen while an ad shows. Without an engine the answer is 0
// instead of a call into it.
double now() { return engine::Engine::exists() ? engine::Time::unscaledTime() : 0.0; }

// Settings of the local networks: ads.json in the data directory.
engine::AdNetworkSettings networkSettings() {
  // An empty data directory gives an empty path; appending the file name to it would look for
  // ads.json in the working directory instead.
  const auto& dir = AnalyticsService::get().dataDirectory();
  return engine::AdNetworkSettings::load(dir.empty() ? std::filesystem::path() : dir / "ads.json");
}

}  // namespace

// May be called from any thread; the lock covers only the append, and the report itself does not
// run here.
void AdInbox::post(std::function<void()> report) {
  std::lock_guard lock(mutex_);
  reports_.push_back(std::move(report));
}

void AdInbox::drain() {
  // The reports are swapped out under the lock and run after it is released. A report that leads
  // to another post() would otherwise lock the same non-recursive mutex twice, and a slow report
  // would hold up the network's thread. Whatever is posted meanwhile lands in the emptied list and
  // waits for the next drain().
  std::vector<std::function<void()>> due;
  {
    std::lock_guard lock(mutex_);
    due.swap(reports_);
  }
  for (auto& report : due) report();
}

AdsManager::AdsManager() : network_(std::make_unique<engine::AdNetwork>(kPlatform, networkSettings())) {
  isDontDestroyable = true;
  // On the network's thread: queue only.
  engine::AdCallbacks c;
  c.initialized = [this] { inbox_.post([this] { onInitialized(); }); };
  c.loaded = [this](AdFormat f) { inbox_.post([this, f] { onLoaded(f); }); };
  c.loadFailed = [this](AdFormat f, const std::string&) { inbox_.post([this, f] { onLoadFailed(f); }); };
  c.opened = [this](AdFormat f) { inbox_.post([this, f] { onOpened(f); }); };
  c.showFailed = [this](AdFormat f, const std::string&) { inbox_.post([this, f] { onShowFailed(f); }); };
  c.rewardEarned = [this] { inbox_.post([this] { onRewardEarned(); }); };
  c.closed = [this](AdFormat f) { inbox_.post([this, f] { onClosed(f); }); };
  // The revenue arrives by reference, so the inner lambda captures a copy that stays valid until
  // the main loop runs it.
  c.paid = [this](AdFormat f, const engine::AdRevenue& r) {
    inbox_.post([this, f, r] { QueuePaidEvent(f == AdFormat::Rewarded ? "rAd" : "iAd", r); });
  };
  network_->setCallbacks(std::move(c));
}

AdsManager::~AdsManager() = default;

AdsManager* AdsManager::Instance() {
  // The template is tried only while there is no instance, so later calls go straight to the base
  // class.
  if (!instance && engine::Resources::hasTemplate("AdsManager")) engine::Resources::instantiate("AdsManager");
  return GenericSingletonClass::Instance();
}

void AdsManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.global("isAdOpen", &AdsManager::isAdOpen);
  f.global("isAdClosed", &AdsManager::isAdClosed);
  f.global("callbackCalled", &AdsManager::callbackCalled);
  f.global("isTimeScaleChanged", &AdsManager::isTimeScaleChanged);
  f.observe("isInitCallSent", &AdsManager::isInitCallSent);
  f.observe("isInitilized", &AdsManager::isInitilized);
  f.observe("isInitComplete", &AdsManager::isInitComplete);
  f.observe("show_AD_delay", &AdsManager::show_AD_delay, "s");
  f.observe("timeSinceLastAdShow", &AdsManager::timeSinceLastAdShow, "s");
  f.observe("rewardType", &AdsManager::rewardType);
  f.observe("isDoubleRewardedAd", &AdsManager::isDoubleRewardedAd);
  f.observe("currentrAdPlacement", &AdsManager::currentrAdPlacement);
  f.observe("currentiAdPlacement", &AdsManager::currentiAdPlacement);
  f.observe("tryAgain_rewardType", &AdsManager::tryAgain_rewardType);
  f.observe("tryAgain_placement", &AdsManager::tryAgain_placement);
  f.observe("isIAdRequested", &AdsManager::isIAdRequested);
  f.observe("isIAdLoaded", &AdsManager::isIAdLoaded);
  f.observe("isRAdRequested", &AdsManager::isRAdRequested);
  f.observe("isRAdLoaded", &AdsManager::isRAdLoaded);
  // The queues are shown by their length only, as there is no single value to display for their
  // entries.
  f.observe<AdsManager>("paidEventsFirebaseQueue", [](const AdsManager& m) { return static_cast<int>(m.paidEventsFirebaseQueue.size()); });
  f.observe<AdsManager>("paidEventsSolarQueue", [](const AdsManager& m) { return static_cast<int>(m.paidEventsSolarQueue.size()); });
  f.field("paidEventDelay", &AdsManager::paidEventDelay, "s");
  f.field("spinner", &AdsManager::spinner);
  f.field("tryAgainPanel", &AdsManager::tryAgainPanel);
  f.field("retryButton", &AdsManager::retryButton);
  f.field("closeButton", &AdsManager::closeButton);
  f.field("isTestAd", &AdsManager::isTestAd);
  f.observe("rewardsPaid", &AdsManager::rewardsPaid);
  f.observe("lastRewardPaid", &AdsManager::lastRewardPaid);
}

void AdsManager::awake() {
  // A second manager stops here, before it hooks up buttons, the automation command or the menu
  // services, so those keep pointing at the first one. onDestroy() makes the matching check.
  if (!claimInstance()) return;
  if (retryButton) retryButton->onClick.add(this, &AdsManager::OnClickRetryBtn_TryAgainPanel);
  if (closeButton) closeButton->onClick.add(this, &AdsManager::OnClickCloseBtn_TryAgainPanel);
  ShowSpinner(false);
  ShowTryAgainPanel(false);
  engine::automation::registerAdsCommand(this);
  // Holds the moment of the last ad start on the real-time clock, not a growing duration. Start-up
  // counts as the first such moment.
  timeSinceLastAdShow = now();
  // The menus hold ads off (a page opened outside the app) and show the spinner through these.
  MenuServices::SetShowAdDelay = [](float seconds) {
    // Goes through the static instance and not a captured this, so a call after the manager is
    // gone does nothing.
    if (instance) instance->show_AD_delay = seconds;
  };
  MenuServices::showAdSpinner = [](bool shown) {
    if (instance) instance->ShowSpinner(shown);
  };
}

void AdsManager::onDestroy() {
  // Only the claimed instance undoes the shared state; a rejected duplicate must not unhook the
  // live manager. The flags are static and would outlive the object, and a time scale left at 0
  // would keep the game frozen with no update() to restore it.
  if (instance == this) {
    engine::automation::registerAdsCommand(nullptr);
    MenuServices::SetShowAdDelay = {};
    MenuServices::showAdSpinner = {};
    if (isTimeScaleChanged) engine::Time::setTimeScale(1.f);
    isAdOpen = isAdClosed = callbackCalled = isTimeScaleChanged = false;
    customAdClosedCallback = {};
  }
  GenericSingletonClass::onDestroy();
}

// ---- helpers ----

void AdsManager::later(float seconds, std::function<void()> fn) { invoke(std::move(fn), seconds, true); }

void AdsManager::designEvent(const std::string& text) const {
  engine::log::debug("QK >> {}", text);
  // The tag comes first: "rAd:Show" is sent as "LMS:rAd:Show".
  GAManager::Instance()->NewDesignEvent(std::string(kTag) + ":" + text);
}

void AdsManager::adEvent(const std::string& action, const std::string& adType, const std::string& label) {
  AnalyticsService::get().record("ad", {{"action", action}, {"adType", adType}, {"sdk", kPlatform}, {"placement", label}});
}

void AdsManager::ShowSpinner(bool shown) {
  // An instance made without the template has no spinner, hence the check.
  if (spinner) spinner->setActive(shown);
}

void AdsManager::ShowTryAgainPanel(bool shown) {
  if (tryAgainPanel) tryAgainPanel->setActive(shown);
}

float AdsManager::adLoadDelay() const {
  // Without preferences the base delay is 10 s. The retry times below are built on it, so the
  // examples given there assume 10.
  const UserPrefs* prefs = UserPrefs::Instance();
  return prefs ? prefs->adLoadDelay : 10.f;
}

bool AdsManager::IsAnyAdOpen() { return isAdOpen || AdsManagerAdmob::isAdOpen; }

// A delay of exactly 0 already permits an ad. Both ad flags count, so an ad of the backfill blocks
// as well.
bool AdsManager::CanShowAd() const { return !IsAnyAdOpen() && !(show_AD_delay > 0.f); }

engine::AdNetwork* AdsManager::showingNetwork() {
  // The own network is asked first. The backfill is looked up by its plain pointer, so a backfill
  // that does not exist yet is simply skipped.
  if (network_->showing()) return network_.get();
  if (AdsManagerAdmob* backfill = AdsManagerAdmob::instance; backfill && backfill->network().showing())
    return &backfill->network();
  return nullptr;
}

void AdsManager::forgetRetry() {
  tryAgain_rewardType = RewardsType::None;
  tryAgain_placement.clear();
  tryAgainCallback_ = {};
}

// ---- start-up ----

void AdsManager::Init() {
  // Being offline returns before isInitCallSent is set, so a later call can still start the
  // service. The show paths call Init() each time for that reason, and the check below keeps
  // initialize() from being sent twice.
  if (!engine::Reachability::online()) {
    engine::log::info("QK >> no network connection; the ad service is not started");
    return;
  }
  if (isInitCallSent || isInitComplete) return;
  isInitCallSent = true;
  network_->initialize();
}

void AdsManager::onInitialized() {
  isInitilized = isInitComplete = true;
  designEvent("Initialized");
  firstLoads();
}

void AdsManager::firstLoads() {
  // The delays are nested and add up: the rewarded video is requested 1 s after initialization,
  // the interstitial at 5 s and the backfill is started at 36 s. A failed load starts the backfill
  // sooner.
  later(1.f, [this] {
    RequestRewardedAd();
    later(4.f, [this] {
      LoadInterstitialAd(0.f);
      later(31.f, [] { AdsManagerAdmob::Instance()->Init(true); });
    });
  });
}

// ---- every frame ----

void AdsManager::update() {
  // 1. A reward reported in an earlier frame goes to the screens now, once.
  if (callbackCalled) {
    // The flag is set by onRewardEarned() or by a closed interstitial, both during the drain at
    // the end of a frame. When reward and close arrive in the same drain, this step still pays
    // before step 3 runs the closed callback.
    callbackCalled = false;
    // With no subscriber or no kind, nothing is paid or counted. The kind is cleared below in
    // either case, so one request cannot be paid by two reports.
    if (rewardUser.count() > 0 && rewardType != RewardsType::None) {
      engine::log::info("QK >> reward {} granted", nameOf(rewardType));
      ++rewardsPaid;
      lastRewardPaid = rewardType;
      rewardUser.raise(rewardType);
      ShowSpinner(false);
    }
    rewardType = RewardsType::None;
    isRAdRequested = false;
  }
  // 2. Game time stands still while an ad covers the screen.
  if (IsAnyAdOpen()) {
    // Set again in each frame while an ad is open, so a scale that other code sets meanwhile does
    // not last. The flag makes the return to 1 happen once, leaving later changes of the scale
    // alone.
    engine::Time::setTimeScale(0.f);
    isTimeScaleChanged = true;
  } else if (isTimeScaleChanged) {
    engine::Time::setTimeScale(1.f);
    isTimeScaleChanged = false;
  }
  // 3. The closed callback of the ad that closed.
  if (isAdClosed) {
    isAdClosed = false;
    // The slot is emptied before the call, so the callback runs once and may itself start an ad
    // that stores a new closed callback there.
    if (auto callback = std::exchange(customAdClosedCallback, {})) callback();
    ShowSpinner(false);
  }
  // 4. Ads start at most every kShowDelay seconds; real time, as game time stops while one shows.
  const float dt = engine::Time::unscaledDeltaTime();
  // Counts down to the first value below 0 and stops there. After an ad start sets it to 3,
  // CanShowAd() is false for about 3 s of real time.
  if (show_AD_delay >= 0.f) show_AD_delay -= dt;
  // 5. Revenue.
  revenueTimer_ += dt;
  if (revenueTimer_ >= paidEventDelay) {
    revenueTimer_ = 0.f;
    reportRevenue();
  }
  // The networks move on; what they report now is applied from the next frame.
  network_->tick(dt);
  inbox_.drain();
  if (AdsManagerAdmob* backfill = AdsManagerAdmob::instance) backfill->pump(dt);
}

// ---- rewarded videos ----

void AdsManager::ShowRewardedAd(RewardsType rewards, const std::string& rewardPlacement,
                                std::function<void()> adClosedCallback, bool isFallbackCall, bool isAgressiveAd,
                                bool isDoubleAd) {
  AdsManager* m = Instance();
  // A second request while a video is open or on its way would show a second ad and pay twice.
  if (!isFallbackCall && (IsAnyAdOpen() || m->fallbackPending_)) {
    engine::log::info("QK >> rAd:Show {} ignored: an ad is already open or on its way", rewardPlacement);
    return;
  }
  if (!isAgressiveAd) OnShowCallReceived.raise(AdType::rAd, rewardPlacement);
  if (!isFallbackCall) m->designEvent("rAd:Placement:" + rewardPlacement);
  m->Init();
  m->ShowTryAgainPanel(false);
  m->ShowSpinner(false);
  m->forgetRetry();
  if (adClosedCallback) customAdClosedCallback = adClosedCallback;
  m->designEvent("rAd:Show");

  if (!m->network_->isReady(AdFormat::Rewarded)) {
    m->designEvent(m->isInitComplete ? "rAd:NotLoaded" : "rAd:NotInitialized");
    if (rewards == RewardsType::None) {
      m->Fallback(m->rewardType, m->currentrAdPlacement, {});
      return;
    }
    m->RequestRewardedAd();
    m->ShowSpinner(true);
    // No ad is open during the wait, so IsAnyAdOpen() would let a second request through; this
    // flag closes that gap. After 3 s Fallback() checks the own network first, so a video that
    // finished loading in the meantime is still shown. The lambda copies placement and callback
    // because the caller's arguments are gone by then.
    m->fallbackPending_ = true;
    m->later(kFallbackWait, [m, rewards, rewardPlacement, adClosedCallback] {
      m->fallbackPending_ = false;
      m->Fallback(rewards, rewardPlacement, adClosedCallback);
    });
    return;
  }
  m->ShowSpinner(true);
  m->designEvent("rAd:Shown");
  m->SetShowAdDelay();
  // Set before show() and not left to the opened report, which arrives through the inbox. A second
  // request is thus refused at once and the next update() freezes game time.
  isAdOpen = true;
  m->rewardType = rewards;
  m->isDoubleRewardedAd = isDoubleAd;
  m->currentrAdPlacement = rewardPlacement;
  m->timeSinceLastAdShow = now();
  // The loaded video is used up; while this stayed true, RequestRewardedAd() would not ask for
  // another.
  m->isRAdLoaded = false;
  m->network_->show(AdFormat::Rewarded, rewardPlacement);
}

void AdsManager::Fallback(RewardsType rewards, const std::string& placement, std::function<void()> adClosedCallback,
                          bool afterTryAgain) {
  ShowSpinner(false);
  ShowTryAgainPanel(false);
  Init();
  designEvent("rAd:ShowFallback");
  AdsManagerAdmob* backfill = AdsManagerAdmob::Instance();
  // The order is own video, backfill video, then an interstitial. The panel appears only if there
  // is a reward to pay, no interstitial is ready in either network and the player has not just
  // dismissed the panel.
  if (network_->isReady(AdFormat::Rewarded)) {
    ShowRewardedAd(rewards, placement, adClosedCallback, true, false, isDoubleRewardedAd);
  } else if (backfill->IsRewardedReady()) {
    backfill->ShowRewardedAd(rewards, placement, adClosedCallback);
  } else if (rewards != RewardsType::None && !afterTryAgain && !network_->isReady(AdFormat::Interstitial) &&
             !backfill->IsInterstitialReady()) {
    // Nothing anywhere to pay the reward with: the player may try again or give up.
    engine::log::info("QK >> rAd:{} nothing to show; try-again panel", placement);
    // The panel's buttons read these later, so this branch returns before forgetRetry() clears
    // them.
    tryAgain_rewardType = rewards;
    tryAgain_placement = placement;
    tryAgainCallback_ = std::move(adClosedCallback);
    ShowTryAgainPanel(true);
    return;
  } else {
    // The last argument marks the call as a fallback; without it ShowiAd() would run the closed
    // callback at once and show nothing.
    ShowiAd(rewards, adClosedCallback, placement, true);
  }
  forgetRetry();
}

void AdsManager::RequestRewardedAd() {
  if (!isInitComplete || !engine::Reachability::online() || IsAnyAdOpen()) {
    // Several calls may each leave a timer behind while the service is not ready. That is harmless
    // to the count of loads: the first to get through sets isRAdRequested and the others stop at
    // the check below.
    later(16.f, [this] { RequestRewardedAd(); });
    return;
  }
  if (isRAdRequested || isRAdLoaded || network_->isReady(AdFormat::Rewarded)) return;
  isRAdRequested = true;
  designEvent("rAd:Request");
  adEvent("Request", "RewardedVideo", "rAd_LoadCall");
  network_->load(AdFormat::Rewarded);
}

void AdsManager::onRewardEarned() {
  designEvent("rAd:UserRewarded");
  adEvent("RewardReceived", "RewardedVideo", "Rewarded_RewardEarned");
  // A double reward is put off only if the own network already has a second ad ready; otherwise
  // this one video pays. rewardType stays set, because callbackCalled is not raised and update()
  // does not clear it.
  if (isDoubleRewardedAd && (network_->isReady(AdFormat::Rewarded) || network_->isReady(AdFormat::Interstitial))) {
    // The second video follows once this one is closed; the reward is paid after it.
    secondVideoPending_ = true;
    return;
  }
  callbackCalled = true;
}

void AdsManager::OnClickRetryBtn_TryAgainPanel() {
  ShowTryAgainPanel(false);
  // Taken as copies, since forgetRetry() clears the members, here and again inside
  // ShowRewardedAd().
  const RewardsType rewards = tryAgain_rewardType;
  const std::string placement = tryAgain_placement;
  auto callback = std::move(tryAgainCallback_);
  forgetRetry();
  if (rewards == RewardsType::None)
    Fallback(rewards, placement, std::move(callback));
  else
    ShowRewardedAd(rewards, placement, std::move(callback));
}

void AdsManager::OnClickCloseBtn_TryAgainPanel() {
  ShowTryAgainPanel(false);
  ShowSpinner(false);
  const RewardsType rewards = tryAgain_rewardType;
  const std::string placement = tryAgain_placement;
  auto callback = std::move(tryAgainCallback_);
  forgetRetry();
  // With afterTryAgain set the panel cannot come back. If there is still nothing to show,
  // ShowiAd() runs the closed callback, so the waiting screen goes on.
  Fallback(rewards, placement, std::move(callback), true);
}

bool AdsManager::isAdLoaded(AdType adType, bool canFallback) {
  AdsManagerAdmob* backfill = AdsManagerAdmob::Instance();
  if (adType == AdType::rAd) {
    if (network_->isReady(AdFormat::Rewarded) || backfill->IsRewardedReady()) return true;
    // Asking has a side effect: a missing video is requested. With canFallback a ready
    // interstitial counts too, as it can pay the same reward. The inner call asks for iAd, so it
    // does not recurse further.
    RequestRewardedAd();
    return canFallback && isAdLoaded(AdType::iAd, false);
  }
  return network_->isReady(AdFormat::Interstitial) || backfill->IsInterstitialReady();
}

// ---- interstitials ----

void AdsManager::ShowInterstitialAd(RewardsType rewards, const std::function<void()>& adClosedCallback,
                                    const std::string& placement, bool) {
  Instance()->ShowiAd(rewards, adClosedCallback, placement, false);
}

void AdsManager::ShowiAd(RewardsType rewards, std::function<void()> adClosedCallback, const std::string& placement,
                         bool isBackFill) {
  designEvent("iAd:Placement:" + placement);
  Init();
  // Between levels the player sees no forced ads: the screen goes on at once.
  if (!isBackFill && adClosedCallback) {
    adClosedCallback();
    return;
  }
  if (!isInitComplete) {
    if (adClosedCallback) adClosedCallback();
    designEvent("iAd:NotInitialized");
    return;
  }
  // Without a reward kind no interstitial is shown; the call only sees to it that one gets loaded.
  if (rewards == RewardsType::None) {
    if (adClosedCallback) adClosedCallback();
    ShowSpinner(false);
    LoadInterstitialAd(adLoadDelay());
    return;
  }
  designEvent("iAd:Show");
  if (network_->isReady(AdFormat::Interstitial)) {
    if (adClosedCallback) {
      customAdClosedCallback = adClosedCallback;
      ShowSpinner(true);
    }
    // Kept for update(), which pays this kind after the interstitial closes.
    rewardType = rewards;
    designEvent("iAd:Shown:" + placement);
    SetShowAdDelay();
    timeSinceLastAdShow = now();
    isAdOpen = true;
    currentiAdPlacement = placement;
    // onLoaded() leaves this flag set for interstitials. Unless it is cleared here,
    // LoadInterstitialAd() would take the old request as still running and not load the next ad.
    isIAdRequested = false;
    isIAdLoaded = false;
    network_->show(AdFormat::Interstitial, placement);
    return;
  }
  isAdOpen = false;
  isIAdLoaded = false;
  designEvent("iAd:NotLoaded:" + placement);
  // The own network is refilled for next time while the backfill gets this request. If that has
  // nothing either, the callback runs straight away so that the caller is not left waiting.
  LoadInterstitialAd(adLoadDelay());
  ShowSpinner(false);
  AdsManagerAdmob* backfill = AdsManagerAdmob::Instance();
  if (backfill->IsInterstitialReady())
    backfill->ShowInterstitial(rewards, std::move(adClosedCallback), placement);
  else if (adClosedCallback)
    adClosedCallback();
}

void AdsManager::LoadInterstitialAd(float delay) {
  const float base = adLoadDelay();
  // Each obstacle has its own retry time. With a base of 10 s that is 20 s before initialization,
  // 25 s offline and 10 s while an ad is open; the caller's delay is passed on and still applies
  // after the retry succeeds.
  if (!isInitComplete) {
    later(base + 10.f, [this, delay] { LoadInterstitialAd(delay); });
    return;
  }
  if (!engine::Reachability::online()) {
    later(base + 15.f, [this, delay] { LoadInterstitialAd(delay); });
    return;
  }
  if (IsAnyAdOpen()) {
    later(base, [this, delay] { LoadInterstitialAd(delay); });
    return;
  }
  if (network_->isReady(AdFormat::Interstitial) || isIAdRequested) return;
  // Set before the delay starts, not when the load is sent, so further calls during the wait do
  // not schedule a second load.
  isIAdRequested = true;
  later(delay, [this] {
    designEvent("iAd:Request");
    network_->load(AdFormat::Interstitial);
  });
}

// ---- network reports (main loop) ----

void AdsManager::onLoaded(AdFormat format) {
  if (format == AdFormat::Rewarded) {
    designEvent("rAd:Loaded");
    isRAdLoaded = true;
    isRAdRequested = false;
  } else {
    designEvent("iAd:Loaded");
    isIAdLoaded = true;
  }
}

void AdsManager::onLoadFailed(AdFormat format) {
  if (format == AdFormat::Rewarded) {
    designEvent("rAd:NoInventory");
    // The request flags are cleared first, otherwise the retry would stop at its own check. With a
    // base of 10 s the retry comes after 11 s for a video and 20 s for an interstitial.
    isRAdRequested = isRAdLoaded = false;
    later(adLoadDelay() + 1.f, [this] { RequestRewardedAd(); });
  } else {
    designEvent("iAd:NoInventory");
    isIAdRequested = false;
    later(adLoadDelay() + 10.f, [this] { LoadInterstitialAd(0.f); });
  }
  // Does not wait for the timer of firstLoads(), so the backfill can stand in as early as
  // possible.
  AdsManagerAdmob::Instance()->Init(true);
}

void AdsManager::onOpened(AdFormat format) {
  if (format == AdFormat::Interstitial) {
    designEvent("iAd:AdOpening");
    OnAdOpened.raise(AdType::iAd, currentiAdPlacement);
  } else {
    OnAdOpened.raise(AdType::rAd, currentrAdPlacement);
  }
  isAdOpen = true;
}

void AdsManager::onShowFailed(AdFormat format) {
  if (format == AdFormat::Rewarded) {
    designEvent("rAd:FailedToShow");
    isAdOpen = false;
    isRAdRequested = isRAdLoaded = false;
    ShowSpinner(false);
    later(adLoadDelay() + 1.f, [this] { RequestRewardedAd(); });
    // The request goes on with its closed callback, which is taken out of the slot so that it is
    // not held in two places.
    Fallback(rewardType, currentrAdPlacement, std::exchange(customAdClosedCallback, {}));
  } else {
    designEvent("iAd:FailedToShow");
    isAdOpen = false;
    isIAdLoaded = isIAdRequested = false;
    // Kind and callback are handed to the backfill and cleared here, so this manager no longer
    // holds a reward for the failed ad.
    const RewardsType rewards = std::exchange(rewardType, RewardsType::None);
    AdsManagerAdmob::Instance()->ShowInterstitial(rewards, std::exchange(customAdClosedCallback, {}),
                                                  currentiAdPlacement);
    ShowSpinner(false);
    LoadInterstitialAd(adLoadDelay());
  }
}

void AdsManager::onClosed(AdFormat format) {
  if (format == AdFormat::Rewarded) {
    designEvent("rAd:Closed");
    adEvent("Show", "RewardedVideo", currentrAdPlacement);
    isAdOpen = false;
    isRAdRequested = false;
    // Cleared for the next ad but kept in a local, as the second video of a double reward uses the
    // same placement.
    const std::string placement = std::exchange(currentrAdPlacement, {});
    later(adLoadDelay() + 1.f, [this] { RequestRewardedAd(); });
    ShowSpinner(false);
    // Returns before isAdClosed is set, so the closed callback does not run between the two
    // videos; it travels on with Fallback(). Kind and placement are captured now, and the half
    // second lets the first ad close before the next starts.
    if (secondVideoPending_) {
      secondVideoPending_ = false;
      ShowSpinner(true);
      const RewardsType rewards = rewardType;
      later(0.5f, [this, rewards, placement] {
        isDoubleRewardedAd = false;  // the second video pays
        Fallback(rewards, placement, std::exchange(customAdClosedCallback, {}));
      });
      return;
    }
    // The screen's closed callback runs after the reward, whether or not one was earned.
    isAdClosed = true;
  } else {
    designEvent("iAd:Closed");
    isAdOpen = false;
    isIAdLoaded = false;
    // Closing an interstitial is what earns its reward, as there is no separate report for it.
    // With rewardType at None, update() pays nothing.
    callbackCalled = true;
    isAdClosed = true;
    // With a base of 10 s the next interstitial is requested after 15 s.
    LoadInterstitialAd(adLoadDelay() + 5.f);
  }
}

// ---- revenue ----

void AdsManager::QueuePaidEvent(const std::string& adType, const engine::AdRevenue& revenue) {
  // Each impression goes into both queues because the two reports empty them independently. The
  // queues have no lock; the network's reports reach this through the inbox, on the main loop.
  paidEventsFirebaseQueue.push_back({adType, revenue});
  paidEventsSolarQueue.push_back({adType, revenue});
}

void AdsManager::reportRevenue() {
  // At most one entry of each queue is handled per call. With a delay of 2 s, five waiting
  // impressions need about 10 s.
  if (!paidEventsFirebaseQueue.empty()) {
    PaidEventArgs e = std::move(paidEventsFirebaseQueue.front());
    paidEventsFirebaseQueue.pop_front();
    if (!FirebaseAnalyticsManager::serviceReady) {
      // The local second service is up as soon as it is asked.
      engine::log::info("QK >> the second analytics service is asked to start for the ad revenue");
      FirebaseAnalyticsManager::serviceReady = true;
      // The first entry only switches the service on and goes to the back of the queue, to be sent
      // by a later call. With A and B waiting the queue becomes B, A, so the order of impressions
      // is not kept.
      paidEventsFirebaseQueue.push_back(std::move(e));
    } else {
      const engine::AdRevenue& r = e.revenue;
      std::vector<AnalyticsParameter> params{{"ad_platform", std::string(kPlatform)},
                                             {"ad_source", r.network},
                                             {"ad_unit_name", r.adUnit},
                                             {"ad_format", r.format},
                                             {"value", r.revenue},
                                             {"currency", std::string("USD")}};
      FirebaseAnalyticsManager* fb = FirebaseAnalyticsManager::Instance();
      fb->LogEvent("ad_impression", params);
      // Index 4 puts the precision between ad_format and value. The first event has already been
      // sent without it.
      params.insert(params.begin() + 4, AnalyticsParameter{"precision", r.precision});
      fb->LogEvent("paid_ad_impression", params);
    }
  }
  if (!paidEventsSolarQueue.empty()) {
    PaidEventArgs e = std::move(paidEventsSolarQueue.front());
    paidEventsSolarQueue.pop_front();
    const engine::AdRevenue& r = e.revenue;
    // This record carries the revenue times 1000: 0.002 is written as 2, while the two events
    // above carry 0.002.
    AnalyticsService::get().record("attribution", {{"name", "ad_impression"},
                                                   {"adType", e.adType},
                                                   {"network", r.network},
                                                   {"mediation", kTag},
                                                   {"adUnit", r.adUnit},
                                                   {"adFormat", r.format},
                                                   {"revenue", r.revenue * 1000.0},
                                                   {"currency", "USD"},
                                                   {"rendered", true}});
  }
}

// ---- automation ----

void AdsManager::setAdFill(engine::AdFill fill) {
  // Both networks get the same setting, so a request that falls back meets the same conditions in
  // the backfill.
  network_->settings().fill = fill;
  AdsManagerAdmob::Instance()->network().settings().fill = fill;
  engine::log::info("ads: fill {}", engine::toString(fill));
}

void AdsManager::setAdWatch(engine::AdWatch watch) {
  network_->settings().watch = watch;
  AdsManagerAdmob::Instance()->network().settings().watch = watch;
  engine::log::info("ads: watch {}", engine::toString(watch));
}

json AdsManager::adState() const {
  AdsManagerAdmob* backfill = AdsManagerAdmob::instance;
  json showing = nullptr;
  // A backfill that does not exist is skipped here and reported below as having nothing loaded.
  // Should both networks show an ad, the backfill's entry replaces the first.
  for (const engine::AdNetwork* n : {network_.get(), backfill ? &backfill->network() : nullptr}) {
    if (!n || !n->showing()) continue;
    const auto& s = *n->showing();
    showing = {{"network", n->name()},
               {"format", engine::toString(s.format)},
               {"placement", s.placement},
               {"secondsLeft", s.secondsLeft},
               {"finished", s.finished}};
  }
  return {{"fill", engine::toString(network_->settings().fill)},
          {"watch", engine::toString(network_->settings().watch)},
          {"initialized", isInitComplete},
          {"loaded",
           {{"rewarded", network_->isReady(AdFormat::Rewarded)},
            {"interstitial", network_->isReady(AdFormat::Interstitial)},
            {"backfillRewarded", backfill && backfill->IsRewardedReady()},
            {"backfillInterstitial", backfill && backfill->IsInterstitialReady()}}},
          {"showing", showing},
          {"paid", lastRewardPaid == RewardsType::None ? json(nullptr) : json(nameOf(lastRewardPaid))},
          {"rewardsPaid", rewardsPaid},
          {"tryAgain", tryAgainPanel && tryAgainPanel->activeSelf()},
          {"timeScale", engine::Time::timeScale()}};
}

}  // namespace game
