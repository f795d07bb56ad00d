#pragma once
// In-flight steering of the play vehicle from the run screen's steering wheel: a sideways drift, a
// roll, and a yaw-and-bank attitude with the nose kept between 35° up and 20° down. Disabled
// until take-off.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {
class GameObject;
class SteeringWheel;
}  // namespace engine

namespace game {

class InputManagerCar : public engine::Behaviour {
  ENGINE_COMPONENT(InputManagerCar)
 public:
  engine::Ref<engine::SteeringWheel> _steering;  // taken when enabled
  float inputH = 0.f;
  float moveSpeedJoystick = 5.f;  // doubled after enabling; no effect of its own
  float sideMoveSpeedJoystick = 5.f;
  float rotationSpeedJoystick = 100.f;  // deg/s of roll at full input
  float sideTilt = 0.f;                 // deg of yaw and bank at full input
  engine::Ref<engine::GameObject> cameraParent;  // kept, not used further
  bool canTakeInput = true;
  float maxY = 10.f;        // m, ceiling of the vehicle's height; reset when enabled
  float boostFactor = 0.f;  // deg of pitch override; 0: none

  static constexpr float kDoubleDelay = 0.5f;   // s after enabling
  static constexpr float kCeiling = 110.f;      // m above the height at enabling
  static constexpr float kPitchDown = 20.f;     // deg
  static constexpr float kPitchUp = 325.f;      // deg (35° up)

  // The pitch limit on Euler angles in 0..360.
  static engine::Vec3 limitPitch(engine::Vec3 euler);

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void update() override;
  void fixedUpdate() override;
};

}  // namespace game
