#pragma once
// The scene registry: one per level scene. Every manager of the scene reaches the others through
// Instance instead of searching, and the run-wide tuning values live here. The fields marked
// "run time" are written by the play vehicle's reference holder once the vehicle exists.
#include <string>

#include "engine/core/Behaviour.h"
#include "game/flow/GameTypes.h"
#include "game/flow/RunState.h"

namespace engine {
class ParticleSystem;
class Transform;
}  // namespace engine

namespace game {

class UiManager;
class PlayerPrefManager;
class FlyHandler;
class DragAndLaunch3D;
class Slingshot;
class DistanceCounter;
class CarUpgradeManager;
class CameraManager;
class RewardsUpgrade;
class ParticlesCoins;
class CashHandler;
class CarFollowCam;
class SlingShotUpgradeManager;
class C_GameManager;

class ReferenceManger final : public engine::Behaviour {
  ENGINE_COMPONENT(ReferenceManger)
 public:
  engine::Ref<UiManager> uiManager;
  engine::Ref<PlayerPrefManager> playerPrefManager;
  engine::Ref<FlyHandler> flyHandler;          // run time
  engine::Ref<DragAndLaunch3D> dragAndLaunch3;  // run time
  engine::Ref<Slingshot> slingshot;
  engine::Ref<DistanceCounter> distanceCounter;      // run time
  engine::Ref<CarUpgradeManager> carUpgradeManager;  // run time
  engine::Ref<CameraManager> cameraManager;
  engine::Ref<RewardsUpgrade> rewardsUpgrade;
  engine::Ref<ParticlesCoins> particlesCoins;
  engine::Ref<CashHandler> cashHandler;
  engine::Ref<CarFollowCam> carFollowCam;
  engine::Ref<SlingShotUpgradeManager> slingShotUpgradeManager;
  CarName carName = CarName::level1;
  engine::Ref<engine::Transform> carSpawnPoint;
  std::string environment = "Environment";
  bool loadingNextLevel = false;
  engine::Ref<engine::ParticleSystem> spark;
  engine::Ref<C_GameManager> c_GameManager;
  float releaseForceMultiplyer = 1.f;
  CarType type = CarType::CarRed;
  int maxCarUpgrade = 15;
  float boostDivisorForCar = 5.f;
  float boostDivisorForTruck = 5.f;
  float maxRequiredTorque = 0.f;
  float torqueMultiplyer = 1.5f;
  float torqueForce = 10000.f;
  float flipDuration = 1.5f;  // s
  float forwardForce = 1500.f;
  float dragLimitX = 0.f;  // m
  float dragLimitZ = 0.f;  // m
  float magnetDuration = 4.f;  // s
  float boostDuration = 2.5f;  // s
  bool inPlayMode = false;

  static inline ReferenceManger* Instance = nullptr;  // the last one created
  static inline int tryNum = 0;                      // attempts at the current level in this process
  static inline RunState runState = RunState::Menu;  // where the current run is

  // The one way to change runState; logs every transition.
  static void SetRunState(RunState next);
  // The player's current level (UserPrefs, or the store before it exists).
  static int CurrentLevelNum();

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void start() override;
  void onDestroy() override;
};

}  // namespace game
