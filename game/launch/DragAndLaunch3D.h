#pragma once
// Drags the play vehicle back on the slingshot and launches it; disabled until the slingshot is
// armed. A release too short or not backwards slides the vehicle back to the start; a valid one
// sets the launch speed, retires the slingshot and watches for a stall on the ramp. The slingshot
// level stretches the drag limits and the launch speed alike.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {
class Rigidbody;
class Transform;
}  // namespace engine

namespace game {

class AddForceCoroutine;
class DirectionPointer;

class DragAndLaunch3D : public engine::Behaviour {
  ENGINE_COMPONENT(DragAndLaunch3D)
 public:
  static constexpr float kReturnTime = 0.5f;      // s, a failed release slides back
  static constexpr float kRetireDelay = 0.35f;    // s from the release to the slingshot's retirement
  static constexpr float kWatchdogDelay = 3.f;    // s from the release to the first stall check
  static constexpr float kWatchdogPeriod = 0.25f; // s between stall checks
  static constexpr float kStallSpeed = 1.f;       // m/s

  engine::Vec3 startPoint{0.f}, dragPoint{0.f};
  float dragLimitX = 5.f;  // m; replaced by the registry's when enabled
  float dragLimitZ = 5.f;  // m; replaced by the registry's when enabled
  float dragThreshold = 1.f;  // m of pointer travel that launches
  engine::Ref<engine::Rigidbody> rb;
  bool isDragging = false;
  engine::Vec3 originalPosition{0.f};
  engine::Vec3 initialPointerPosition{0.f};
  float dragSpeed = 5.f;  // 1/s
  float rotationSpeedStringPool = 100.f;  // deg/s per unit of dragSpeed
  engine::Ref<engine::Transform> pollLeft, pollRight;
  engine::Ref<AddForceCoroutine> addForceCoroutine;
  engine::Ref<DirectionPointer> directionPointer;
  float normalizedVal = 1.f;  // 1 at rest, 0 at full pull
  bool isReleased = false;
  bool isAudioPlayed = false;

  // The point under a screen position on the horizontal plane through the vehicle; the vehicle's
  // own position when the ray cannot reach the plane.
  engine::Vec3 GetWorldPointOnPlane(const engine::Vec2& screen) const;

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void start() override;
  void update() override;

 private:
  void Drag();
  void SetPointerDirection(float targetX);
  void LaunchVehicle();
  void DisableSlingShot();
  void ShowPointer(bool shown);
  void ShowBackButton(bool shown);
  engine::Routine ResetPosition();
  engine::Routine OnRelease();
  float targetX_ = 0.f;  // clamped sideways target of the last drag frame
  float launchScale_ = 1.f;  // the slingshot level's scale of the limits and the launch speed
};

}  // namespace game
