#pragma once
// The process-wide user preferences: remote switches that the ads and offers read, the player's
// level number, a few stored flags and generic typed accessors over the store. One per process,
// kept across scene loads; it loads when created and saves when the app pauses or quits.
#include <string>
#include <string_view>

#include "engine/core/GenericSingletonClass.h"

namespace game {

class UserPrefs final : public engine::GenericSingletonClass<UserPrefs> {
  ENGINE_COMPONENT(UserPrefs)
 public:
  UserPrefs() { isDontDestroyable = true; }

  static UserPrefs* Instance() { return instance; }

  static inline int GDPRConsentStatus = -1;
  static inline int remoteValueForAdsLvl1 = 1;
  static inline int remoteValueForAdsLvl2 = 1;
  static inline int remoteValueForAdsLvl3 = 1;
  static inline int remoteValueForAdsLvl4 = 1;
  static inline int remoteValueForAdsLvl5 = 1;
  static inline int callCounterForAds = 0;
  static inline int autoAdInterval = 200;  // s
  static inline int hikeStartLevel = 3;

  bool canShowBannerAd = true;
  bool canShowRateUs = true;
  bool canShowAppOpenAd = true;
  bool canShowImmersiveAds = false;
  bool canShowDoublerAd = false;
  bool showDirectInterstitialAd = false;
  bool priceHikeEnabled = true;
  bool admobBackfill = false;
  float adLoadDelay = 10.0f;  // s
  int currentLevelNum = 1;
  bool isRateUsDone = false;
  bool isFirstLaunch = true;

  void LoadPrefs();
  void SavePrefs();
  void SetFirstLaunch();

  bool isBoostTutorialDone() const;
  void setBoostTutorialDone(bool value);
  int boostCount() const;
  void setBoostCount(int value);
  int carBonusInterval() const;
  void setCarBonusInterval(int value);
  int boostBonusInterval() const;
  void setBoostBonusInterval(int value);
  bool boostCollectTutorial() const;
  void setBoostCollectTutorial(bool value);

  void ShopTutorialCompleted();
  bool IsShopTutorialCompleted() const;
  bool IsBoosterTutorialCompleted() const;

  // Store ownership tests: the value-0 item of each category is owned from the start.
  bool IsBoughtPaint(const std::string& carType, const std::string& color) const;
  bool IsBoughtTyre(const std::string& carType, const std::string& type) const;
  bool IsBoughtWing(const std::string& carType, const std::string& type) const;

  void SetValue(std::string_view key, int value);
  void SetValue(std::string_view key, float value);
  void SetValue(std::string_view key, bool value);
  static void SetValue(std::string_view key, const std::string& value);
  int GetValue(std::string_view key, int def) const;
  float GetValue(std::string_view key, float def) const;
  std::string GetValue(std::string_view key, const std::string& def) const;
  std::string GetValue(std::string_view key, const char* def) const { return GetValue(key, std::string(def)); }
  bool GetValue(std::string_view key, bool def) const;

  // The store page of this app (market scheme, `id` = the application id of the build).
  static std::string ANDROID_RATEUS_LINK();

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  void onAppPause();
  void onAppQuit();
  bool subscribed_ = false;
};

}  // namespace game
