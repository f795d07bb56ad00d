/*
 * Eases its transform toward a target plus an offset, or carries it to a fixed pose over a set
 * time. isFollowing decides which of the two writes the transform: StartMoveToPosition clears it,
 * and moveTo sets it again after its last step.
 */
#include "game/camera/CameraFollow.h"

#include <algorithm>

#include "engine/core/Fields.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace game {

void CameraFollow::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("target", &CameraFollow::target);
  f.field("positionOffset", &CameraFollow::positionOffset, "m");
  f.field("rotationOffset", &CameraFollow::rotationOffset, "deg");
  f.field("smoothTime", &CameraFollow::smoothTime, "s");
  f.field("isFollowing", &CameraFollow::isFollowing);
}

void CameraFollow::lateUpdate() {
  engine::Transform* t = target.get();
  if (!isFollowing || !t) return;
  engine::Vec3 position =
      engine::smoothDamp(transform().position(), t->position() + positionOffset, velocity_, smoothTime, engine::Time::deltaTime());
  transform().setPositionAndRotation(position, engine::quatFromEuler(t->eulerAngles() + rotationOffset));
}

void CameraFollow::StartMoveToPosition(engine::Vec3 position, engine::Quat rotation, float duration) {
  isFollowing = false;
  // A move still running would write the transform alongside the new one and turn following on too
  // early.
  stopRoutine(moving_);
  moving_ = startRoutine(moveTo(position, rotation, duration));
}

engine::Routine CameraFollow::moveTo(engine::Vec3 position, engine::Quat rotation, float duration) {
  const engine::Vec3 fromPosition = transform().position();
  const engine::Quat fromRotation = transform().rotation();
  float elapsed = 0.f;
  for (;;) {
    elapsed += engine::Time::deltaTime();
    // With a duration of 2 s, 0.5 s elapsed gives 0.25. Zero or less gives 1, so the pose is set
    // without a division.
    float t = duration > 0.f ? std::min(elapsed / duration, 1.f) : 1.f;
    if (t >= 1.f) break;
    transform().setPositionAndRotation(engine::lerp(fromPosition, position, t), engine::slerp(fromRotation, rotation, t));
    co_await engine::nextFrame();
  }
  transform().setPositionAndRotation(position, rotation);
  // Following resumes from rest, not with the smoothing speed left from before the move.
  velocity_ = {0, 0, 0};
  isFollowing = true;
}

}  // namespace game
