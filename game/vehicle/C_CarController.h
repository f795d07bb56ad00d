#pragma once
// The play vehicle's controller: configures the body and wheels, keeps the wheel models on the
// colliders, drives the wheel torques, measures the speed (km/h) and runs the take-off sequence at
// the launcher. Steering in flight is InputManagerCar's; the boosts and contact damage build on it.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Fields.h"
#include "engine/core/Routine.h"
#include "engine/physics/ConfigurableJoint.h"

namespace engine {
class Collider;
struct Collision;
class GameObject;
class ParticleSystem;
class Rigidbody;
class TrailRenderer;
class Transform;
class WheelCollider;
}  // namespace engine

namespace game {

class C_CarController : public engine::Behaviour {
  ENGINE_COMPONENT(C_CarController)
 public:
  enum class CarType { Car = 0, Truck = 1 };

  struct Wheel {
    engine::Ref<engine::WheelCollider> wheelCollider;
    engine::Ref<engine::Transform> wheelModel;  // may be absent: the wheel then only gives slip
    bool canTorque = true;
    bool canBrake = true;
    bool isLeftWheel = false;   // a mirrored model (local yaw not 0)
    float wheelRotation = 0.f;  // deg, spin of the model
    float slip = 0.f;           // 0..1
    engine::Ref<engine::ParticleSystem> particles;  // this wheel's copy of wheelParticles
  };

  // A joint holding a part that may break off: locked and given its break strength when the
  // vehicle is created, its authored freedoms restored once the vehicle crashes.
  struct DetachableJoint {
    using Motion = engine::ConfigurableJointMotion;
    engine::Ref<engine::ConfigurableJoint> joint;  // optional
    Motion jointMotionAngularX = Motion::Free, jointMotionAngularY = Motion::Free, jointMotionAngularZ = Motion::Free;
    Motion jointMotionX = Motion::Free, jointMotionY = Motion::Free, jointMotionZ = Motion::Free;
    int strength = 25000;  // N and N·m: break force and break torque
  };

  CarType carType = CarType::Car;
  bool canPurchase = false;  // the vehicle's unlock rule read here (bought vehicles get the top thrust)
  engine::Ref<engine::Rigidbody> rigid;  // own body, taken when created
  engine::Ref<engine::Transform> COM;
  bool isControllable = true;
  bool isCrashed = false;
  engine::Ref<engine::ParticleSystem> skidParticleLeft, skidParticleRight;
  engine::Ref<engine::TrailRenderer> skidLineLeft, skidLineRight;  // found 2 s after creation
  engine::Ref<engine::GameObject> fullBoostTrail;
  engine::Ref<engine::Transform> ropeCenter;
  std::vector<Wheel> wheels;
  std::vector<DetachableJoint> detachableJoints;
  float carTorqueMultiplyer = 1.f;
  float motorTorque = 1000.f;  // N·m per unit of input (×10 at the wheel)
  float boostTorque = 1000.f;
  float brakeTorque = 1000.f;  // N·m
  float motorInput = 0.f;      // −1..1; 0 while not controllable
  float speed = 0.f;           // km/h (m/s × 3.6), kept every physics step
  float totalSlip = 0.f;       // 0..1
  std::vector<engine::Ref<engine::ParticleSystem>> boostParticles;
  std::vector<engine::Ref<engine::ParticleSystem>> contactParticles;
  std::string wheelParticles;  // optional: effect template copied onto every wheel
  engine::Ref<engine::ParticleSystem> speedingParticles;  // optional
  float engineRev = 0.f;  // extra wheel spin while dragged on the slingshot

  static constexpr float kSuspensionInAir = 0.15f;  // m of travel once airborne
  static constexpr float kRemovalDelay = 0.75f;     // s
  static constexpr float kCrashedGrip = 0.5f;       // friction stiffness of every wheel once crashed
  static constexpr float kTakeOffFov = 70.f;        // deg, the follow camera's ceiling in the air
  static constexpr float kTakeOffFovDelay = 3.f;    // s after take-off
  static constexpr float kTakeOffFovTime = 3.f;     // s

  // Boosts (CarBoosts.cpp). After take-off the launch boost pushes for 1 s plus 0.2 s per slingshot
  // level plus car level / divisor, nose lifted 25°, then the weaker lateral boost pushes for the
  // rest of the flight; a boost pickup or the boost button adds a power-up boost. The launch and
  // power-up boosts show an overlay and a timer bar, emit the exhaust and loop the booster sound.
  static constexpr float kBoostLift = -25.f;         // deg of pitch (nose up) during the launch boost
  static constexpr float kLaunchSwing = 75.f;        // deg the follow camera swings at the launch boost
  static constexpr float kPowerUpSwing = 25.f;       // deg for a power-up boost
  static constexpr float kSwingTime = 1.1f;          // s
  static constexpr float kBoostKick = 5.f;           // × boostTorque: impulse of the boost button
  static constexpr float kLateralShare = 0.75f;      // of boostTorque, for the lateral boost
  static constexpr float kBaseStageLateral = 5.f;    // the base stage's lateral thrust is divided by this
  engine::RoutineHandle _fullBoostCoroutine, _lateralBoost, _boostRoutinePU;
  float _boostRemaining = 0.f;  // s of the launch boost left
  float _boostTimePU = 0.f;     // s of the power-up boost left

  // Thrust factor T and level factor L of the boosts (the registry's torque values, the car level).
  float ThrustFactor() const;
  static float LevelFactor(int carLevel);
  // The launch boost at take-off, unless one runs (or ran and was stopped by a contact).
  void StartLaunchBoost(CarType type);
  // The boost button: a forward kick, then ApplyBoost(duration).
  void UseBoostPowerUp(float duration);
  // Starts or lengthens the power-up boost (a boost pickup, the boost button).
  void ApplyBoost(float duration);
  // Ends every running boost (a ground or prop contact, the flip crash).
  void StopBoosts();
  // Restarts the boost timer bar: full, emptying over `time` seconds.
  void FillBar(float time);
  // Destroys the vehicle 0.75 s later.
  void DelayedDestroy();
  // The take-off at the ramp's lip (also the trigger reaction to a C_Launcher volume).
  void TakeOff(engine::Collider& launcher);

  void onTriggerEnter(engine::Collider& other) override;
  // Every solid contact: props take the hit themselves; anything else sparks, damps the sideways
  // speed and, once the run is over, crashes the vehicle.
  void onCollisionEnter(const engine::Collision& collision) override;

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;
  void fixedUpdate() override;

 private:
  void applyLayers();
  void prepareJoints();
  void crash();
  void lateSetup();
  void onJump();
  void placeWheelModel(Wheel& wheel);
  engine::Routine boostRoutine(float duration, bool lift, float cameraAngle);
  engine::Routine lateralBoost();
  engine::Routine powerUpRoutine(float duration);
  void thrustStep();
  void stopBoostEffects();
  void setExhaust(bool on);
  void loopBooster();
  void swingCamera(float angle);
  void setLift(float pitch);
};

}  // namespace game

ENGINE_ENUM_NAMES(game::C_CarController::CarType, {game::C_CarController::CarType::Car, "Car"},
                  {game::C_CarController::CarType::Truck, "Truck"})

namespace engine {
// A breakable joint in data: {"joint": "Bumper", "strength": 25000}; the motions are the joint's own.
template <>
struct FieldCodec<game::C_CarController::DetachableJoint> {
  static nlohmann::json write(const game::C_CarController::DetachableJoint& j);
  static bool read(const nlohmann::json& v, game::C_CarController::DetachableJoint& out, FieldReadContext& ctx);
};
// A wheel in data: {"wheelCollider": "WheelColliders/FrontLeft", "wheelModel": "WheelModels/FrontLeft",
// "canTorque": true, "canBrake": true}; members left out keep their defaults.
template <>
struct FieldCodec<game::C_CarController::Wheel> {
  static nlohmann::json write(const game::C_CarController::Wheel& w);
  static bool read(const nlohmann::json& v, game::C_CarController::Wheel& out, FieldReadContext& ctx);
};
}  // namespace engine
