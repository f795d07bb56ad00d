#pragma once
// Typed access to the progress kept in the key-value store: the upgrade tracks, the coin balance,
// the switches, the tutorial counter and vehicle ownership. One per playable scene; it caches
// nothing, every call goes to the store. Saves marked "flushes" write the store to disk at once.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "game/flow/GameTypes.h"

namespace game {

struct SlingShotProgress {
  int minDrag = 0;
  int maxDrag = 0;
  int upgradeCount = 0;
  std::vector<bool> imageStates;  // always five
  CarName carName = CarName::level1;
};

struct RewardProgress {
  int upgradeCount = 0;
  std::vector<bool> imageStates;
};

class PlayerPrefManager final : public engine::Behaviour {
  ENGINE_COMPONENT(PlayerPrefManager)
 public:
  static constexpr int kSlingShotImages = 5;

  // The slot the slingshot track is saved under, whatever slot the caller works on.
  CarName carNameForSling = CarName::level1;

  // The car track's slot values; static, so that a track writing while its scene unloads (the
  // store's object may already be gone) still saves.
  static void SaveCarLevel(int level, CarName carName);  // flushes
  static int LoadCarLevel(CarName carName);
  static void SaveImagesReached(int count, CarName carName);  // flushes
  static int LoadImagesReached(CarName carName);
  static void SetBooster(CarName carName, int value);
  static int GetBooster(CarName carName);

  void SaveSlingShotProgress(int minDrag, int maxDrag, int upgradeCount, const std::vector<bool>& imageStates);  // flushes
  SlingShotProgress LoadSlingShotProgress() const;

  // Stage of the band's look, under the scene registry's slot.
  int StringTextureReached(CarName registrySlot) const;
  void setStringTextureReached(CarName registrySlot, int value);

  void SaveRewardProgress(int upgradeCount, const std::vector<bool>& imageStates, CarName carName);  // flushes
  RewardProgress LoadRewardProgress(int imageCount, CarName carName) const;

  int RewardUpgradeReached() const;
  void setRewardUpgradeReached(int value);
  // The coin balance; static so that a display outside a level scene reads it as well.
  static int Cash();
  static void setCash(int value);
  int Music() const;
  void setMusic(int value);
  int Sound() const;
  void setSound(int value);
  int Haptic() const;
  void setHaptic(int value);
  int GlobalLevelString() const;
  void setGlobalLevelString(int value);
  int GlobalLevelCar() const;
  void setGlobalLevelCar(int value);
  int GlobalLevelReward() const;
  void setGlobalLevelReward(int value);
  int Tutorial() const;
  void setTutorial(int value);
  float RecordDistance() const;
  void setRecordDistance(float value);

  int GetCarAdsCount(CarType car) const;
  void SetCarAdsCount(CarType car, int value);
  bool GetCarUnlockState(CarType car) const;  // only a stored 1 is unlocked
  void SetCarUnlocked(CarType car);

  // The vehicle played in the active scene (key "ActiveCar" + its build index); absent: the
  // registry's type.
  std::string ActiveCarInScene(CarType registryType) const;
  void setActiveCarInScene(const std::string& carTypeName);

  static void describe(engine::Fields& f);
};

// Keys that are not simply a name, for the readers outside this class.
std::string unlockedKey(CarType car);  // "CarRed,isUnlocked"
std::string tryKey(int levelNumber);   // "try_Lvl_3"
std::string activeCarKey(int buildIndex);

}  // namespace game
