#pragma once
// The play vehicle's reference holder: writes the vehicle's own components into the scene registry
// 0.05 s after it is enabled, and attaches the slingshot band to the vehicle 0.45 s after.
#include "engine/core/Behaviour.h"

namespace engine {
class ParticleSystem;
class SteeringWheel;
class Transform;
}  // namespace engine

namespace game {

class C_CarController;
class CarUpgradeManager;
class DistanceCounter;
class DragAndLaunch3D;
class FlyHandler;
class InputManagerCar;

class CarRefrences : public engine::Behaviour {
  ENGINE_COMPONENT(CarRefrences)
 public:
  engine::Ref<engine::Transform> roperCenter;
  engine::Ref<DragAndLaunch3D> dragAndLaunch3;
  engine::Ref<DistanceCounter> distanceCounter;
  engine::Ref<CarUpgradeManager> carUpgradeManager;
  engine::Ref<engine::ParticleSystem> rewardUpgradeParticle;
  engine::Ref<InputManagerCar> inputManagerCar;
  engine::Ref<engine::SteeringWheel> steeringWheel;  // taken from the run UI
  engine::Ref<C_CarController> c_CarController;      // taken with the references
  engine::Ref<FlyHandler> flyHandler;

  static constexpr float kReferenceDelay = 0.05f;  // s after enabling
  static constexpr float kRopeDelay = 0.45f;       // s after enabling

  static inline CarRefrences* Instance = nullptr;  // the last one created

  void RefrenceDelay();
  void RopeInVoke();

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void onEnable() override;
  void onDestroy() override;
};

}  // namespace game
