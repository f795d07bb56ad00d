#pragma once
// The follow camera of the launched vehicle, on the main camera object: widens the field of view
// with speed, swings sideways and back on a boost, pulls back, rises and shakes at the crash, and
// circles the vehicle after the finish. All through the virtual camera's follow offset, damping and
// field of view.
#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"

namespace engine {
class Transform;
class VirtualCamera;
}  // namespace engine

namespace game {

class CarFollowCam : public engine::Behaviour {
  ENGINE_COMPONENT(CarFollowCam)
 public:
  float maxCamFov = 90.f;  // deg
  engine::Ref<engine::Transform> player;
  engine::Ref<engine::VirtualCamera> virtualCamera;
  engine::Ref<engine::VirtualCamera> transposer;  // the camera's follow settings (offset, damping)
  float originalFov = 0.f;
  bool isRotating = false;
  int rotationSpeed = 15;
  bool isLerpingDistance = false;
  engine::RoutineHandle lerpDistanceCoroutine;
  float orbitAngleOffset = 15.f;
  bool isOrbiting = false;

  float MaxCamFov() const { return maxCamFov; }
  void setMaxCamFov(float v) { maxCamFov = v; }

  // Moves the follow offset's z to `targetDistance` (absolute) over `duration`; replaces a running one.
  void StartLerpDistance(float targetDistance, float duration);
  // Raises the follow offset's y by `heightDelta` over `duration`.
  void LerpHeight(float heightDelta, float duration);
  // Jitters the offset's x and y for `duration`, then restores it exactly.
  void Shake(float duration, float magnitude);
  // Swings the camera `angle` degrees about world up and back (ignored while a swing runs).
  void OrbitCameraLeft(float angle, float duration);

  static void describe(engine::Fields& f);
};

}  // namespace game
