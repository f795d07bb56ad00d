/*
 * Turns typed calls into reads and writes of the key-value store, building each key from a fixed
 * name and, where needed, a slot, vehicle or scene number. Nothing is kept between calls, so a
 * value written by one object is what the next reader gets. The upgrade tracks save in groups and
 * flush at the end, while the single-value setters only write to the store. The default passed to
 * each getter defines what a new player starts with.
 */
#include "game/economy/PlayerPrefManager.h"

#include "engine/core/Fields.h"
#include "engine/core/Scene.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/economy/StoreValues.h"

namespace game {

using engine::PlayerPrefs;

// The key strings are the save format: changing one makes existing players fall back to the
// default for that value.
std::string unlockedKey(CarType car) { return store::format("{0},isUnlocked", nameOf(car)); }
std::string tryKey(int levelNumber) { return store::format("try_Lvl_{0}", std::to_string(levelNumber)); }
// Build index 4 gives "ActiveCar4", so reordering the scenes in the build would attach stored
// choices to other scenes.
std::string activeCarKey(int buildIndex) { return "ActiveCar" + std::to_string(buildIndex); }

void PlayerPrefManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("carNameForSling", &PlayerPrefManager::carNameForSling);
}

void PlayerPrefManager::SaveCarLevel(int level, CarName carName) {
  PlayerPrefs::setInt(store::key("CarLevel", carName), level);
  PlayerPrefs::save();
}
int PlayerPrefManager::LoadCarLevel(CarName carName) { return PlayerPrefs::getInt(store::key("CarLevel", carName), 0); }

// Counterpart of SaveCarLevel for the lit pictures; the two are stored and flushed separately, so
// a caller changing both has to call both.
void PlayerPrefManager::SaveImagesReached(int count, CarName carName) {
  PlayerPrefs::setInt(store::key("ImagesReached", carName), count);
  PlayerPrefs::save();
}
int PlayerPrefManager::LoadImagesReached(CarName carName) {
  return PlayerPrefs::getInt(store::key("ImagesReached", carName), 0);
}

// Not flushed here, unlike the two car saves above; a caller that needs the value on disk at once
// has to follow it with a save that flushes.
void PlayerPrefManager::SetBooster(CarName carName, int value) { PlayerPrefs::setInt(store::key("Booster", carName), value); }
// Booster starts at 1 while level and pictures start at 0, so a slot never played already has its
// first booster value.
int PlayerPrefManager::GetBooster(CarName carName) { return PlayerPrefs::getInt(store::key("Booster", carName), 1); }

// All four values go under carNameForSling and are flushed once at the end, so the drag range, the
// count and the pictures reach the disk together.
void PlayerPrefManager::SaveSlingShotProgress(int minDrag, int maxDrag, int upgradeCount, const std::vector<bool>& imageStates) {
  PlayerPrefs::setInt(store::key("MinDrag", carNameForSling), minDrag);
  PlayerPrefs::setInt(store::key("MaxDrag", carNameForSling), maxDrag);
  PlayerPrefs::setInt(store::key("UpgradeCount", carNameForSling), upgradeCount);
  store::setBoolArray(store::key("ImageState", carNameForSling), imageStates);
  PlayerPrefs::save();
}

SlingShotProgress PlayerPrefManager::LoadSlingShotProgress() const {
  SlingShotProgress p;
  p.minDrag = PlayerPrefs::getInt(store::key("MinDrag", carNameForSling), 0);
  p.maxDrag = PlayerPrefs::getInt(store::key("MaxDrag", carNameForSling), 0);
  p.upgradeCount = PlayerPrefs::getInt(store::key("UpgradeCount", carNameForSling), 0);
  // The picture count is passed in because it fixes the length of the result; it has to match the
  // number of pictures the track saves.
  p.imageStates = store::getBoolArray(store::key("ImageState", carNameForSling), kSlingShotImages);
  p.carName = carNameForSling;
  return p;
}

// Takes the slot from the caller, whereas the rest of the slingshot progress uses carNameForSling;
// the two can differ, so they must not be swapped.
int PlayerPrefManager::StringTextureReached(CarName registrySlot) const {
  return PlayerPrefs::getInt(store::key("StringTextureReached", registrySlot), 0);
}
void PlayerPrefManager::setStringTextureReached(CarName registrySlot, int value) {
  PlayerPrefs::setInt(store::key("StringTextureReached", registrySlot), value);
}

void PlayerPrefManager::SaveRewardProgress(int upgradeCount, const std::vector<bool>& imageStates, CarName carName) {
  PlayerPrefs::setInt(store::key("Rewards_UpgradeCount", carName), upgradeCount);
  store::setBoolArray(store::key("Rewards_ImageStates", carName), imageStates);
  PlayerPrefs::save();
}

// The caller gives the number of pictures because rows are not a fixed size here, unlike the
// slingshot's five. The "Rewards_" prefix keeps these keys apart from the slingshot's own
// UpgradeCount.
RewardProgress PlayerPrefManager::LoadRewardProgress(int imageCount, CarName carName) const {
  RewardProgress p;
  p.upgradeCount = PlayerPrefs::getInt(store::key("Rewards_UpgradeCount", carName), 0);
  p.imageStates = store::getBoolArray(store::key("Rewards_ImageStates", carName), imageCount);
  return p;
}

int PlayerPrefManager::RewardUpgradeReached() const { return PlayerPrefs::getInt("RewardUpgradeReached", 1); }
void PlayerPrefManager::setRewardUpgradeReached(int value) { PlayerPrefs::setInt("RewardUpgradeReached", value); }
// A store without a balance reads as 100 coins, which is the starting money.
int PlayerPrefManager::Cash() { return PlayerPrefs::getInt("Cash", 100); }
// Stores the value as given, without a lower limit and without telling the displays; the caller
// raises the refresh events itself.
void PlayerPrefManager::setCash(int value) { PlayerPrefs::setInt("Cash", value); }
// The three switches default to 1, so music, sound and haptics are on until the player changes
// them.
int PlayerPrefManager::Music() const { return PlayerPrefs::getInt("Music", 1); }
void PlayerPrefManager::setMusic(int value) { PlayerPrefs::setInt("Music", value); }
int PlayerPrefManager::Sound() const { return PlayerPrefs::getInt("Sound", 1); }
void PlayerPrefManager::setSound(int value) { PlayerPrefs::setInt("Sound", value); }
int PlayerPrefManager::Haptic() const { return PlayerPrefs::getInt("Haptic", 1); }
void PlayerPrefManager::setHaptic(int value) { PlayerPrefs::setInt("Haptic", value); }
int PlayerPrefManager::GlobalLevelString() const { return PlayerPrefs::getInt("GlobalLevelString", 0); }
void PlayerPrefManager::setGlobalLevelString(int value) { PlayerPrefs::setInt("GlobalLevelString", value); }
int PlayerPrefManager::GlobalLevelCar() const { return PlayerPrefs::getInt("GlobalLevelCar", 0); }
void PlayerPrefManager::setGlobalLevelCar(int value) { PlayerPrefs::setInt("GlobalLevelCar", value); }
// Starts at 1, not 0 like the other two global levels; RewardsUpgrade::price subtracts 1 to count
// the upgrades already made.
int PlayerPrefManager::GlobalLevelReward() const { return PlayerPrefs::getInt("GlobalLevelReward", 1); }
void PlayerPrefManager::setGlobalLevelReward(int value) { PlayerPrefs::setInt("GlobalLevelReward", value); }
int PlayerPrefManager::Tutorial() const { return PlayerPrefs::getInt("Tutorial", 0); }
void PlayerPrefManager::setTutorial(int value) { PlayerPrefs::setInt("Tutorial", value); }
float PlayerPrefManager::RecordDistance() const { return PlayerPrefs::getFloat("RecordDistance", 0.0f); }
void PlayerPrefManager::setRecordDistance(float value) { PlayerPrefs::setFloat("RecordDistance", value); }

// Keyed by vehicle type, not by the level slot the upgrade tracks use, so the count follows the
// vehicle through every scene.
int PlayerPrefManager::GetCarAdsCount(CarType car) const { return PlayerPrefs::getInt(store::key("CarAdsWatched", car), 0); }
void PlayerPrefManager::SetCarAdsCount(CarType car, int value) { PlayerPrefs::setInt(store::key("CarAdsWatched", car), value); }
bool PlayerPrefManager::GetCarUnlockState(CarType car) const { return store::getBool(unlockedKey(car), false); }
void PlayerPrefManager::SetCarUnlocked(CarType car) { store::setBool(unlockedKey(car), true); }

// The scene is looked up at each call, so the answer belongs to whichever scene is active at that
// moment. The registry's type is only the fallback and is not written to the store.
std::string PlayerPrefManager::ActiveCarInScene(CarType registryType) const {
  return PlayerPrefs::getString(activeCarKey(engine::SceneManager::get().activeScene().buildIndex()), nameOf(registryType));
}
void PlayerPrefManager::setActiveCarInScene(const std::string& carTypeName) {
  PlayerPrefs::setString(activeCarKey(engine::SceneManager::get().activeScene().buildIndex()), carTypeName);
}

}  // namespace game
