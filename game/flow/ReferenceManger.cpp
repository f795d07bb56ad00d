/*
 * Sets up and tears down the scene's registry, and keeps the run state and the attempt counter.
 * awake works out the attempt number, publishes Instance and puts the run into Menu; start then
 * reports the level start to GAManager and writes the attempt number back to the store. tryNum and
 * runState are static, so they outlive the scene object, and awake advances the one and resets the
 * other.
 */
#include "game/flow/ReferenceManger.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/ParticleSystem.h"
#include "game/camera/CameraManager.h"
#include "game/camera/CarFollowCam.h"
#include "game/economy/CarUpgradeManager.h"
#include "game/economy/CashHandler.h"
#include "game/economy/DistanceCounter.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/RewardsUpgrade.h"
#include "game/economy/SlingShotUpgradeManager.h"
#include "game/economy/UserPrefs.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/UiManager.h"
#include "game/launch/DragAndLaunch3D.h"
#include "game/launch/Slingshot.h"
#include "game/pickups/ParticlesCoins.h"
#include "game/services/GAManager.h"
#include "game/vehicle/FlyHandler.h"

namespace game {

// Per-object members go through f.field and the two statics through f.global; the optional last
// argument gives the unit.
void ReferenceManger::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("uiManager", &ReferenceManger::uiManager);
  f.field("playerPrefManager", &ReferenceManger::playerPrefManager);
  f.field("flyHandler", &ReferenceManger::flyHandler);
  f.field("dragAndLaunch3", &ReferenceManger::dragAndLaunch3);
  f.field("slingshot", &ReferenceManger::slingshot);
  f.field("distanceCounter", &ReferenceManger::distanceCounter);
  f.field("carUpgradeManager", &ReferenceManger::carUpgradeManager);
  f.field("cameraManager", &ReferenceManger::cameraManager);
  f.field("rewardsUpgrade", &ReferenceManger::rewardsUpgrade);
  f.field("particlesCoins", &ReferenceManger::particlesCoins);
  f.field("cashHandler", &ReferenceManger::cashHandler);
  f.field("carFollowCam", &ReferenceManger::carFollowCam);
  f.field("slingShotUpgradeManager", &ReferenceManger::slingShotUpgradeManager);
  f.field("carName", &ReferenceManger::carName);
  f.field("carSpawnPoint", &ReferenceManger::carSpawnPoint);
  f.field("environment", &ReferenceManger::environment);
  f.field("loadingNextLevel", &ReferenceManger::loadingNextLevel);
  f.field("spark", &ReferenceManger::spark);
  f.field("c_GameManager", &ReferenceManger::c_GameManager);
  f.field("releaseForceMultiplyer", &ReferenceManger::releaseForceMultiplyer);
  f.field("type", &ReferenceManger::type);
  f.field("maxCarUpgrade", &ReferenceManger::maxCarUpgrade);
  f.field("boostDivisorForCar", &ReferenceManger::boostDivisorForCar);
  f.field("boostDivisorForTruck", &ReferenceManger::boostDivisorForTruck);
  f.field("maxRequiredTorque", &ReferenceManger::maxRequiredTorque);
  f.field("torqueMultiplyer", &ReferenceManger::torqueMultiplyer);
  f.field("torqueForce", &ReferenceManger::torqueForce);
  f.field("flipDuration", &ReferenceManger::flipDuration, "s");
  f.field("forwardForce", &ReferenceManger::forwardForce);
  f.field("dragLimitX", &ReferenceManger::dragLimitX, "m");
  f.field("dragLimitZ", &ReferenceManger::dragLimitZ, "m");
  f.field("magnetDuration", &ReferenceManger::magnetDuration, "s");
  f.field("boostDuration", &ReferenceManger::boostDuration, "s");
  f.field("inPlayMode", &ReferenceManger::inPlayMode);
  f.global("tryNum", &ReferenceManger::tryNum);
  f.global("runState", &ReferenceManger::runState);
}

// A request for the current state returns before the log line, so the log shows real changes only.
// Any state may follow any other here; keeping a sensible order is up to the callers.
void ReferenceManger::SetRunState(RunState next) {
  if (next == runState) return;
  engine::log::info("run state: {} -> {}", nameOf(runState), nameOf(next));
  runState = next;
}

// Levels count from 1, also when nothing is stored, whereas CarName::level1 has the value 0.
int ReferenceManger::CurrentLevelNum() {
  if (UserPrefs* prefs = UserPrefs::Instance()) return prefs->currentLevelNum;
  return engine::PlayerPrefs::getInt("levelNum", 1);
}

// With 3 attempts stored for the level, tryNum becomes 4, and start stores that 4.
void ReferenceManger::awake() {
  // A level without a stored count continues from this process' count of the level played before.
  tryNum = engine::PlayerPrefs::getInt(tryKey(CurrentLevelNum()), tryNum) + 1;
  // Published in awake because start methods, such as UiManager::start, already read the registry.
  Instance = this;
  SetRunState(RunState::Menu);
}

void ReferenceManger::start() {
  const int level = CurrentLevelNum();
  const std::string levelText = std::to_string(level);
  // Being past level 1 counts as having finished the shop tutorial.
  if (level > 1)
    if (UserPrefs* prefs = engine::GenericSingletonClass<UserPrefs>::Instance()) prefs->ShopTutorialCompleted();
  GAManager* ga = GAManager::Instance();
  ga->LogProgressionEvent(GAProgressionStatus::Start, "GamePlay", environment, levelText);
  // On the second attempt at level 3 the two events read "GamePlay:Level:3:Start" and
  // "GamePlay:Level:3:Start:2".
  ga->NewDesignEvent("GamePlay:Level:" + levelText + ":Start");
  ga->NewDesignEvent("GamePlay:Level:" + levelText + ":Start:" + std::to_string(tryNum));
  // Uses the same key that awake reads, so the next attempt counts on from here.
  engine::PlayerPrefs::setInt(tryKey(level), tryNum);
}

// The next registry may have taken over Instance before this one is destroyed; the comparison
// keeps the newer pointer.
void ReferenceManger::onDestroy() {
  if (Instance == this) Instance = nullptr;
}

}  // namespace game
