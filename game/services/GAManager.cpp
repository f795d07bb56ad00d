/*
 * Forwards reports to AnalyticsService and copies remote values into UserPrefs. Init_GA fills in
 * the keys, subscribes to updates, starts the service and fetches the values if they are ready.
 * Later reloads arrive through onRemoteConfigsUpdated, which refreshes UserPrefs before telling
 * its own subscribers. Values travel as text and are parsed here, so the handling of broken text
 * is decided in this code.
 */
#include "game/services/GAManager.h"

#include <charconv>
#include <system_error>
#include <limits>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "game/economy/UserPrefs.h"
#include "game/flow/GameTypes.h"
#include "game/services/AnalyticsService.h"

#if !defined(SLING_GA_GAME_KEY) || !defined(SLING_GA_SECRET_KEY)
#error "SLING_GA_GAME_KEY and SLING_GA_SECRET_KEY (build settings) must be defined"
#endif

namespace game {

using nlohmann::json;

namespace {

// Whole text as a 32-bit integer: optional surrounding blanks and sign, digits only.
bool parseInt(const std::string& text, int& out) {
  std::size_t b = text.find_first_not_of(" \t\r\n");
  std::size_t e = text.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return false;
  const char* first = text.data() + b;
  const char* last = text.data() + e + 1;
  // from_chars takes a minus but no plus, so a plus is skipped by hand. In "+-5" it is left in
  // place, which makes the parse fail.
  if (*first == '+' && last - first > 1 && first[1] != '-') ++first;
  auto [end, ec] = std::from_chars(first, last, out);
  // Requiring the end refuses "12a", yet `out` already holds 12 by then, so callers must not use
  // it after a false result. Out-of-range numbers are refused too.
  return ec == std::errc() && end == last;
}

int remoteInt(const std::string& key, const char* def) {
  std::string text = AnalyticsService::get().remoteConfigValue(key, def);
  int value = 0;
  // Broken text counts as 0, not as `def`; `def` only stands in for a missing key or values that
  // are not ready. A switch tested with > 0 is therefore off when its text is broken.
  if (!parseInt(text, value)) value = 0;
  engine::log::debug("QK >> Remote {} = {} ({})", key, text, value);
  return value;
}

}  // namespace

void GAManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("isConfigUpdated", &GAManager::isConfigUpdated);
}

void GAManager::onDestroy() {
  // Unsubscribe before the base class tears down, or the service would keep a handler on a
  // destroyed object.
  AnalyticsService::get().remoteConfigsUpdated.remove(this, &GAManager::onRemoteConfigsUpdated);
  GenericSingletonClass::onDestroy();
}

void GAManager::NewDesignEvent(const std::string& message) { AnalyticsService::get().design(message); }

void GAManager::NewErrorEvent(const std::string& message) { NewDesignEvent("DebugError:" + message); }

void GAManager::LogProgressionEvent(GAProgressionStatus status, const std::string& world, const std::string& point,
                                    const std::string& phase, int prize) {
  json fields = {{"status", nameOf(status)}, {"world", world}, {"score", prize}};
  // Empty names are left out of the event instead of being recorded as empty texts.
  if (!point.empty()) fields["point"] = point;
  if (!phase.empty()) fields["phase"] = phase;
  AnalyticsService::get().record("progression", std::move(fields));
}

void GAManager::NewResourceEvent(GAResourceFlowType flowType, const std::string& currency, float amount,
                                 const std::string& itemType, const std::string& itemId) {
  AnalyticsService::get().record("resource", {{"flowType", nameOf(flowType)},
                                              {"currency", currency},
                                              {"amount", amount},
                                              {"itemType", itemType},
                                              {"itemId", itemId}});
}

void GAManager::Init_GA() {
  AnalyticsService& service = AnalyticsService::get();
  if (initialised_) {
    engine::log::warn("QK >> analytics already started");
    return;
  }
  initialised_ = true;

  int android = -1;
  // The loop runs to the end, so the last Android entry wins, matching the search in
  // AnalyticsService::start.
  for (std::size_t i = 0; i < service.platforms.size(); ++i)
    if (service.platforms[i].name == "Android") android = static_cast<int>(i);
  if (android >= 0) {
    // The keys must be in place before start(), which checks their length and digits.
    service.platforms[android].gameKey = SLING_GA_GAME_KEY;
    service.platforms[android].secretKey = SLING_GA_SECRET_KEY;
  } else {
    engine::log::error("QK >> no Android platform in the analytics settings; the keys are not set");
  }

  service.remoteConfigsUpdated.add(this, &GAManager::onRemoteConfigsUpdated);
  service.start();
  // start() raises no update event, so values read during start-up are picked up here.
  // onConfigUpdate is not raised for them.
  if (service.remoteConfigsReady()) FetchRemoteConfigValue();
  NewDesignEvent("GameStart:Splash");
}

void GAManager::onRemoteConfigsUpdated() {
  isConfigUpdated = true;
  // UserPrefs is refreshed before the raise, so subscribers read the new values.
  FetchRemoteConfigValue();
  onConfigUpdate.raise();
}

void GAManager::GetRemoteConfigsValue() { FetchRemoteConfigValue(); }

void GAManager::FetchRemoteConfigValue() {
  AnalyticsService& service = AnalyticsService::get();
  if (!service.remoteConfigsReady()) {
    engine::log::warn("Remote Configs are not ready. Using default value.");
    // Only the first level's interval is written; the other settings keep what they hold.
    UserPrefs::remoteValueForAdsLvl1 = 1;
    return;
  }

  // Position i belongs to the key numbered i + 1: index 0 is IAdcallInterval1 and index 4 is
  // IAdcallInterval5.
  int* perLevel[] = {&UserPrefs::remoteValueForAdsLvl1, &UserPrefs::remoteValueForAdsLvl2,
                     &UserPrefs::remoteValueForAdsLvl3, &UserPrefs::remoteValueForAdsLvl4,
                     &UserPrefs::remoteValueForAdsLvl5};
  for (int i = 0; i < 5; ++i) {
    std::string key = "IAdcallInterval" + std::to_string(i + 1);
    // A missing key gives "1" and sets the interval to 1, while broken text keeps the previous
    // interval.
    std::string text = service.remoteConfigValue(key, "1");
    int value = 1;
    if (parseInt(text, value))
      *perLevel[i] = value;
    else  // a broken interval must not stop the other values from arriving
      engine::log::error("QK >> Remote {} = '{}' is not an integer; keeping {}", key, text, *perLevel[i]);
    engine::log::debug("QK >> Remote {} = {}", key, text);
  }

  UserPrefs* prefs = engine::GenericSingletonClass<UserPrefs>::Instance();
  // These switches expect numbers: 1 is on, while 0, a negative number or the text "true" is off.
  prefs->canShowBannerAd = remoteInt("canShowBanner", "1") > 0;
  prefs->canShowRateUs = remoteInt("showRateUs", "1") > 0;
  prefs->canShowAppOpenAd = remoteInt("canShowAO", "1") > 0;
  prefs->admobBackfill = remoteInt("admobBackfill", "0") > 0;
  // AdsManagerAdmob waits this many seconds after a close before it loads the next ad.
  prefs->adLoadDelay = static_cast<float>(remoteInt("adLoadDelay", "10"));
  prefs->canShowDoublerAd = remoteInt("double_rAd", "0") > 0;
  prefs->setCarBonusInterval(remoteInt("OneTimeOffer", "4"));
  prefs->setBoostBonusInterval(remoteInt("boostOffer", "6"));
  prefs->showDirectInterstitialAd = remoteInt("Direct_iAd", "0") > 0;
  prefs->priceHikeEnabled = remoteInt("priceHike", "1") > 0;
  UserPrefs::autoAdInterval = remoteInt("autoAdInterval", "200");
  prefs->canShowImmersiveAds = remoteInt("shwImmersive", "0") > 0;
  UserPrefs::hikeStartLevel = remoteInt("hikeLevel", "3");
}

// Unlike the numeric switches, this needs exactly "true": "1" and "True" give false, and a missing
// key gives true.
bool GAManager::GetConfigValue(const std::string& key) const {
  return AnalyticsService::get().remoteConfigValue(key, "true") == "true";
}

}  // namespace game
