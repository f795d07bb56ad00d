#pragma once
// The follow camera of the launched vehicle, on the main camera object: widens the field of view
// with speed, swings sideways and back on a boost, pulls back, rises and shakes at the crash, and
// circles the vehicle after the finish. All through the virtual camera's follow offset, damping and
// field of view.
#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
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

  static constexpr float kFovSpeedScale = 700.f;    // km/h of speed that would double the field of view
  static constexpr float kFovResponse = 4.f;        // 1/s
  static constexpr float kOrbitRate = 10.f;         // deg/s about world up after the finish
  static constexpr float kSwingDropBack = 11.f;     // m the swing also moves the camera back
  static constexpr float kSwingPush = 2.f;          // m the swing pushes the camera outward at most
  static constexpr float kSwingHold = 0.45f;        // s between swinging out and back

  float MaxCamFov() const { return maxCamFov; }
  void setMaxCamFov(float v) { maxCamFov = v; }

  // Moves the follow offset's z to `targetDistance` (absolute) over `duration`; replaces a running one.
  void StartLerpDistance(float targetDistance, float duration);
  // Raises the follow offset's y by `heightDelta` over `duration`.
  void LerpHeight(float heightDelta, float duration);
  // Jitters the offset's x and y for `duration`, then restores them exactly.
  void Shake(float duration, float magnitude);
  // Swings the camera `angle` degrees about world up and back (ignored while a swing runs).
  void OrbitCameraLeft(float angle, float duration);

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void start() override;
  void fixedUpdate() override;
  void lateUpdate() override;

 private:
  // The follow component, or nullptr after logging that `what` cannot run without it.
  engine::VirtualCamera* followComponent(const char* what);
  // Calls apply(s) once a frame, s = elapsed / duration, ending with apply(1).
  engine::Routine blend(float duration, std::function<void(float)> apply);
  engine::Routine lerpDistance(float target, float duration);
  engine::Routine lerpHeight(float delta, float duration);
  engine::Routine shake(float duration, float magnitude);
  engine::Routine swing(float angle, float outTime, float backTime);
  void orbitAroundTarget(float rate);
  void holdWhileAiming(engine::VirtualCamera& cam);

  engine::Ref<engine::Transform> followTarget_, lookAtTarget_;  // taken from the aiming view
  bool orbitErrorLogged_ = false;
};

}  // namespace game
