#pragma once
// A virtual camera: a pose and a lens that a CameraBrain may show. It places itself at an offset
// from a follow target (in the target's frame, damped per axis) and aims at a look-at target.
// Without a follow target its own transform's position is used; without aim its own rotation.
// The brain updates every enabled virtual camera once a frame and writes the result to the
// virtual camera's transform too, so it can be inspected like any object.
#include "engine/core/Enums.h"
#include <cstdint>
#include <vector>

#include "engine/camera/CameraState.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

// The frame the follow offset and the position damping are expressed in.
enum class FollowBinding {
  LockToTarget,           // the target's full rotation
  LockToTargetWithWorldUp,  // the target's yaw only (no pitch or roll)
  WorldSpace,             // world axes
};

enum class AimMode {
  None,                // keep the virtual camera's own rotation
  HardLookAt,          // look straight at the look-at target
  Composer,            // keep the look-at target at screenPosition, turning with aimDamping
  SameAsFollowTarget,  // the follow target's rotation
};

class Engine;
class Transform;

class VirtualCamera : public Behaviour {
  ENGINE_COMPONENT(VirtualCamera)
 public:
  ~VirtualCamera() override;

  // Settings.
  int priority = 10;  // the highest-priority enabled camera is live; ties go to the latest activated
  Ref<Transform> follow;  // the object to stay at followOffset from; null: use this transform
  Ref<Transform> lookAt;  // the object to aim at; null: keep this transform's rotation
  float fieldOfView = 60.f;  // vertical, degrees

  // Follow ("transposer").
  FollowBinding bindingMode = FollowBinding::LockToTargetWithWorldUp;
  Vec3 followOffset{0, 2, -6};  // m, in the binding frame (+z ahead of the target, +y up)
  // Seconds to close 99% of a sudden gap along each binding-frame axis; 0: rigid.
  Vec3 damping{1, 1, 1};

  // Aim.
  AimMode aimMode = AimMode::Composer;
  Vec3 lookAtOffset{0, 0, 0};  // m, in the look-at target's frame: the point aimed at
  // Composer: where the aimed point sits on screen, fractions of width and height from the top left.
  Vec2 screenPosition{0.5f, 0.5f};
  // Composer: seconds to close 99% of a sudden angle error, horizontally (yaw) and vertically (pitch).
  Vec2 aimDamping{0.5f, 0.5f};

  // Run-time state.
  // The state computed by the last update (valid once updated).
  const CameraState& state() const { return state_; }
  // The next update places the camera without damping (e.g. after the target was teleported).
  void snapToTarget() { stateValid_ = false; }
  // Moves this camera to the front of the cameras of equal priority, as if just activated.
  void prioritize();
  std::uint64_t activationSerial() const { return activationSerial_; }

  // Computes the state for this frame; `dt` in seconds (0: damped axes hold still), `aspect` is
  // width / height.
  void updateState(float dt, float aspect);

  // Enabled virtual cameras of an engine on active objects, in activation order.
  static const std::vector<VirtualCamera*>& enabledCameras(Engine& engine);
  // Updates every enabled camera of the engine once for the current frame (later calls in the same
  // frame do nothing).
  static void updateAll(Engine& engine, float dt, float aspect);
  // Updates every enabled camera once for the current physics step (later calls in the same step do
  // nothing); the frame's updateAll then leaves them as they are.
  static void updateAllForStep(Engine& engine, float dt, float aspect);
  // The camera a brain of the engine shows: highest priority, then the most recently activated;
  // nullptr if none.
  static VirtualCamera* highestPriority(Engine& engine);

  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  // `snap`: place without damping (first update after enabling, or snapToTarget).
  Vec3 followPosition(float dt, bool snap);
  Quat aimRotation(const Vec3& position, float dt, float aspect, bool snap);

  CameraState state_;
  bool stateValid_ = false;
  std::uint64_t activationSerial_ = 0;
  std::uint64_t updatedFrame_ = ~std::uint64_t{0};
  double updatedStep_ = -1.0;  // fixed time of the physics step that updated it last
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::FollowBinding, {engine::FollowBinding::LockToTarget, "LockToTarget"},
                  {engine::FollowBinding::LockToTargetWithWorldUp, "LockToTargetWithWorldUp"},
                  {engine::FollowBinding::WorldSpace, "WorldSpace"})
ENGINE_ENUM_NAMES(engine::AimMode, {engine::AimMode::None, "None"}, {engine::AimMode::HardLookAt, "HardLookAt"},
                  {engine::AimMode::Composer, "Composer"}, {engine::AimMode::SameAsFollowTarget, "SameAsFollowTarget"})
