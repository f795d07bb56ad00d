/*
 * Keeps one in-memory copy of the player's preferences for the whole process and moves it to and
 * from the key-value store. The object that claims the singleton loads the copy in awake and then
 * subscribes to the engine's pause and quit events, whose handlers write it back. Four values pass
 * through LoadPrefs and SavePrefs: the level number, the rate-us flag, the consent status and the
 * first-launch flag. The boost, bonus, tutorial and ownership methods skip the copy and go to the
 * store on every call, so they need neither a load nor a save.
 */
#include "game/economy/UserPrefs.h"

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/economy/Constants.h"
#include "game/economy/StoreValues.h"
#include "game/flow/GameTypes.h"

#ifndef SLING_APPLICATION_ID
#error "SLING_APPLICATION_ID (the application id of the build) must be defined"
#endif

namespace game {

using engine::PlayerPrefs;
using Skyvane::Scripts::Utility::Constants;

namespace {

// Ownership reading rule: the last comma-separated piece, parsed with case ignored, must be the
// item named `name` exactly.
template <typename E>
bool isBought(const std::string& carType, const char* prefix, const std::string& name) {
  // With nothing stored under the key, the fallback is the name of the category's value-0 item, so
  // the test then succeeds for that item and fails for the others.
  std::string stored = PlayerPrefs::getString(carType + prefix + name, nameOf(static_cast<E>(0)));
  // Takes what follows the last comma, or the whole string without one: for "A,B" rfind gives 1
  // and substr(2) gives "B", so an earlier piece never counts.
  std::string last = stored.substr(stored.rfind(',') == std::string::npos ? 0 : stored.rfind(',') + 1);
  E item;
  // Parsing ignores case, but the comparison uses the enum's own spelling, so a stored "blue" can
  // match `name` "Blue" while a `name` of "blue" cannot match. Text that does not parse counts as
  // not bought.
  return engine::parseEnum(last, item, true) && engine::enumName(item) == name;
}

}  // namespace

void UserPrefs::describe(engine::Fields& f) {
  Behaviour::describe(f);
  // Static members are registered through global() with a plain address, per-object members
  // through field() with a member pointer.
  f.global("GDPRConsentStatus", &GDPRConsentStatus);
  f.global("remoteValueForAdsLvl1", &remoteValueForAdsLvl1);
  f.global("remoteValueForAdsLvl2", &remoteValueForAdsLvl2);
  f.global("remoteValueForAdsLvl3", &remoteValueForAdsLvl3);
  f.global("remoteValueForAdsLvl4", &remoteValueForAdsLvl4);
  f.global("remoteValueForAdsLvl5", &remoteValueForAdsLvl5);
  f.global("callCounterForAds", &callCounterForAds);
  f.global("autoAdInterval", &autoAdInterval, "s");
  f.global("hikeStartLevel", &hikeStartLevel);
  f.field("canShowBannerAd", &UserPrefs::canShowBannerAd);
  f.field("canShowRateUs", &UserPrefs::canShowRateUs);
  f.field("canShowAppOpenAd", &UserPrefs::canShowAppOpenAd);
  f.field("canShowImmersiveAds", &UserPrefs::canShowImmersiveAds);
  f.field("canShowDoublerAd", &UserPrefs::canShowDoublerAd);
  f.field("showDirectInterstitialAd", &UserPrefs::showDirectInterstitialAd);
  f.field("priceHikeEnabled", &UserPrefs::priceHikeEnabled);
  f.field("admobBackfill", &UserPrefs::admobBackfill);
  f.field("adLoadDelay", &UserPrefs::adLoadDelay, "s");
  f.field("currentLevelNum", &UserPrefs::currentLevelNum);
  f.field("isRateUsDone", &UserPrefs::isRateUsDone);
  f.field("isFirstLaunch", &UserPrefs::isFirstLaunch);
}

void UserPrefs::awake() {
  // An object that fails to claim the singleton stops here: it neither loads nor subscribes, so it
  // cannot write its own defaults over the stored values when the app pauses.
  if (!claimInstance()) return;
  LoadPrefs();
  engine().paused.add(this, &UserPrefs::onAppPause);
  engine().quitting.add(this, &UserPrefs::onAppQuit);
  subscribed_ = true;
}

void UserPrefs::onDestroy() {
  // Only the object that got through awake has handlers to remove. They go before the base class
  // finishes, so no pause or quit event can reach a destroyed object.
  if (subscribed_) {
    engine().paused.remove(this, &UserPrefs::onAppPause);
    engine().quitting.remove(this, &UserPrefs::onAppQuit);
  }
  GenericSingletonClass::onDestroy();
}

void UserPrefs::onAppPause() {
  SavePrefs();
  // The store flushed for the pause before this ran; without this the level number would wait for
  // the next timed flush, and a process killed while paused would lose it.
  PlayerPrefs::save();
}

// Writes the values without asking for a flush, unlike the pause handler.
void UserPrefs::onAppQuit() { SavePrefs(); }

void UserPrefs::LoadPrefs() {
  // An empty store gives level 1, and below it consent -1, the same values the members start with.
  currentLevelNum = PlayerPrefs::getInt("levelNum", 1);
  isRateUsDone = store::getBool("RateUsDone", false);
  GDPRConsentStatus = PlayerPrefs::getInt("gdpr_consent", -1);
  isFirstLaunch = store::getBool("isFirstLaunch", true);
  // Storing 0 already at load means that the next launch does not depend on SavePrefs having run.
  if (isFirstLaunch) SetFirstLaunch();  // stays true in memory for this process
}

void UserPrefs::SavePrefs() {
  // Writes a constant 0, not the member, because isFirstLaunch can still be true in memory here
  // and would otherwise mark the next launch as a first one.
  PlayerPrefs::setInt("isFirstLaunch", 0);
  store::setBool("RateUsDone", isRateUsDone);
  PlayerPrefs::setInt("gdpr_consent", GDPRConsentStatus);
  PlayerPrefs::setInt("levelNum", currentLevelNum);
}

void UserPrefs::SetFirstLaunch() { PlayerPrefs::setInt("isFirstLaunch", 0); }

bool UserPrefs::isBoostTutorialDone() const { return store::getBool("boostTutorial", false); }
void UserPrefs::setBoostTutorialDone(bool value) { store::setBool("boostTutorial", value); }
int UserPrefs::boostCount() const { return PlayerPrefs::getInt("boosterCount", 0); }
void UserPrefs::setBoostCount(int value) { PlayerPrefs::setInt("boosterCount", value); }
int UserPrefs::carBonusInterval() const { return PlayerPrefs::getInt("carBonusInterval", 4); }
void UserPrefs::setCarBonusInterval(int value) { PlayerPrefs::setInt("carBonusInterval", value); }
int UserPrefs::boostBonusInterval() const { return PlayerPrefs::getInt("boostBonusInterval", 6); }
void UserPrefs::setBoostBonusInterval(int value) { PlayerPrefs::setInt("boostBonusInterval", value); }
// Unlike the other stored flags read here on demand, this one is true until something stores
// false.
bool UserPrefs::boostCollectTutorial() const { return store::getBool("boostCollectTutorial", true); }
void UserPrefs::setBoostCollectTutorial(bool value) { store::setBool("boostCollectTutorial", value); }

void UserPrefs::ShopTutorialCompleted() { store::setBool(Constants::TUTORIAL_SHOP_PREF, true); }
bool UserPrefs::IsShopTutorialCompleted() const { return store::getBool(Constants::TUTORIAL_SHOP_PREF, false); }
bool UserPrefs::IsBoosterTutorialCompleted() const { return store::getBool(Constants::boosterTutorialPref, false); }

bool UserPrefs::IsBoughtPaint(const std::string& carType, const std::string& color) const {
  return isBought<VehiclePaintColors>(carType, Constants::VEHICLE_PAINT_PREF, color);
}
bool UserPrefs::IsBoughtTyre(const std::string& carType, const std::string& type) const {
  return isBought<VehicleTyreTypes>(carType, Constants::VEHICLE_TYRE_PREF, type);
}
bool UserPrefs::IsBoughtWing(const std::string& carType, const std::string& type) const {
  return isBought<VehicleWingTypes>(carType, Constants::VEHICLE_WINGS_PREF, type);
}

void UserPrefs::SetValue(std::string_view key, int value) { PlayerPrefs::setInt(key, value); }
void UserPrefs::SetValue(std::string_view key, float value) { PlayerPrefs::setFloat(key, value); }
void UserPrefs::SetValue(std::string_view key, bool value) { store::setBool(key, value); }
void UserPrefs::SetValue(std::string_view key, const std::string& value) { PlayerPrefs::setString(key, value); }
// The type of `def` picks the overload and with it the store's getter, so a key should be read
// with the type it was written with.
int UserPrefs::GetValue(std::string_view key, int def) const { return PlayerPrefs::getInt(key, def); }
float UserPrefs::GetValue(std::string_view key, float def) const { return PlayerPrefs::getFloat(key, def); }
std::string UserPrefs::GetValue(std::string_view key, const std::string& def) const { return PlayerPrefs::getString(key, def); }
bool UserPrefs::GetValue(std::string_view key, bool def) const { return store::getBool(key, def); }

std::string UserPrefs::ANDROID_RATEUS_LINK() { return std::string("market://details?id=") + SLING_APPLICATION_ID; }

}  // namespace game
