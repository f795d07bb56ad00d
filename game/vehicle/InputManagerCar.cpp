/*
 * Turns the steering wheel's value into movement by writing the transform directly, without
 * forces. Enabling looks up the wheel through the registry and sets the height ceiling; after
 * that, update samples the wheel each frame into inputH, and fixedUpdate applies that sample at
 * the physics step. Clearing canTakeInput halts both.
 */
#include "game/vehicle/InputManagerCar.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/SteeringWheel.h"
#include "game/camera/CarFollowCam.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"

namespace game {

void InputManagerCar::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("_steering", &InputManagerCar::_steering);
  f.field("inputH", &InputManagerCar::inputH);
  f.field("moveSpeedJoystick", &InputManagerCar::moveSpeedJoystick);
  f.field("sideMoveSpeedJoystick", &InputManagerCar::sideMoveSpeedJoystick);
  f.field("rotationSpeedJoystick", &InputManagerCar::rotationSpeedJoystick, "deg/s");
  f.field("sideTilt", &InputManagerCar::sideTilt, "deg");
  f.field("cameraParent", &InputManagerCar::cameraParent);
  f.field("canTakeInput", &InputManagerCar::canTakeInput);
  f.field("maxY", &InputManagerCar::maxY, "m");
  f.field("boostFactor", &InputManagerCar::boostFactor, "deg");
}

void InputManagerCar::onEnable() {
  ReferenceManger* registry = ReferenceManger::Instance;
  UiManager* ui = registry ? registry->uiManager.get() : nullptr;
  if (ui && ui->steeringWheel) {
    _steering = ui->steeringWheel->getComponent<engine::SteeringWheel>();
    ui->steeringWheel->setActive(true);
  }
  if (!_steering) engine::log::error("InputManagerCar: the run UI has no steering wheel; steering is off");
  if (registry && registry->carFollowCam) cameraParent = &registry->carFollowCam->gameObject();
  // The gains start at their set values and double only after the delay, so steering is gentler
  // for the first half second: a sideMoveSpeedJoystick of 5 becomes 10.
  invoke([this] {
    moveSpeedJoystick *= 2.f;
    sideMoveSpeedJoystick *= 2.f;
    rotationSpeedJoystick *= 2.f;
    sideTilt *= 2.f;
  }, kDoubleDelay);
  // The ceiling is relative to the height at enabling: enabled at y = 12, the vehicle can climb to
  // 122.
  maxY = transform().position().y + kCeiling;
}

void InputManagerCar::update() {
  if (canTakeInput && _steering) inputH = _steering->value();
}

// Euler angles wrap at 360, so nose-up pitches arrive as large values and each half of the circle
// needs its own limit: 30 becomes 20, 300 becomes 325, and 340 passes unchanged.
engine::Vec3 InputManagerCar::limitPitch(engine::Vec3 euler) {
  if (euler.x > kPitchDown && euler.x < 180.f) euler.x = kPitchDown;
  else if (euler.x > 180.f && euler.x < kPitchUp) euler.x = kPitchUp;
  return euler;
}

void InputManagerCar::fixedUpdate() {
  if (!canTakeInput) return;
  const float t = engine::Time::fixedDeltaTime();
  engine::Transform& tr = transform();

  // Drift runs along the world x axis whatever the heading; with a gain of 10 and inputH at 1 it
  // is 12 m/s.
  engine::Vec3 p = tr.position() + engine::Vec3(1, 0, 0) * (t * inputH * sideMoveSpeedJoystick * 1.2f);
  if (p.y > maxY) p.y = maxY;
  tr.setPosition(p);

  tr.rotate(engine::Vec3(0, 0, rotationSpeedJoystick * -inputH * t), engine::Space::Self);

  // Without an override the target keeps the current pitch, so the blend below changes yaw and
  // bank only.
  float pitch = boostFactor != 0.f ? boostFactor : tr.eulerAngles().x;
  engine::Quat target = engine::quatFromEuler(engine::Vec3(pitch, sideTilt * inputH, -sideTilt * inputH));
  // Blends a fraction of the way per step, 5% at a 0.02 s step, so the attitude eases toward the
  // target; with inputH at 0 it levels out. The limit is applied last, so it also bounds a
  // boostFactor pitch.
  engine::Quat next = engine::slerp(tr.rotation(), target, t * 2.5f);
  tr.setRotation(engine::quatFromEuler(limitPitch(engine::eulerFromQuat(next))));
}

}  // namespace game
