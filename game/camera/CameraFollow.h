#pragma once
// Follows a target at an offset (position smoothed, rotation set) once a move to a set pose has
// ended. Nothing in the game starts a move, so in this game it stays still.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace game {

class CameraFollow final : public engine::Behaviour {
  ENGINE_COMPONENT(CameraFollow)
 public:
  engine::Ref<engine::Transform> target;
  engine::Vec3 positionOffset{0, 0, 0};  // m, world
  engine::Vec3 rotationOffset{0, 0, 0};  // deg, added to the target's Euler angles
  float smoothTime = 0.3f;               // s
  bool isFollowing = false;              // off until a move ends

  // Stops following, moves to the pose over `duration`, then follows.
  void StartMoveToPosition(engine::Vec3 position, engine::Quat rotation, float duration);

  static void describe(engine::Fields& f);

 protected:
  void lateUpdate() override;

 private:
  engine::Routine moveTo(engine::Vec3 position, engine::Quat rotation, float duration);
  engine::Vec3 velocity_{0, 0, 0};
  engine::RoutineHandle moving_;
};

}  // namespace game
