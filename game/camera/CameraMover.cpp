/*
 * Slides a virtual camera's follow offset between the one it had at start and a target offset.
 * Both public moves go through startMove, which runs a single routine at a time from the current
 * offset. For the length of a move the brain updates per frame, and a completed move leaves it on
 * fixed updates, whatever it used before.
 */
#include "game/camera/CameraMover.h"

#include <algorithm>

#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/camera/CarFollowCam.h"

namespace game {

using engine::CameraUpdateMethod;

void CameraMover::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("virtualCamera", &CameraMover::virtualCamera);
  f.field("targetOffset", &CameraMover::targetOffset, "m");
  f.field("duration", &CameraMover::duration, "s");
  f.field("brain", &CameraMover::brain);
  f.field("initialOffset", &CameraMover::initialOffset, "m");
  f.observe("transposer", &CameraMover::transposer);
  f.field("followCam", &CameraMover::followCam);
}

void CameraMover::start() {
  transposer = virtualCamera;
  if (!transposer) {
    engine::log::error("CameraMover on '{}': no virtual camera to move", gameObject().name());
    return;
  }
  // Replaces an authored value, so the way back leads to the offset the camera really had.
  initialOffset = transposer->followOffset;
}

void CameraMover::MoveCameraToTargetOffset(Callback onComplete) { startMove(targetOffset, std::move(onComplete)); }

void CameraMover::MoveCameraBack(Callback onComplete) { startMove(initialOffset, std::move(onComplete)); }

// onComplete runs only when a move reaches its end: not without a camera, and not for a move
// replaced by a newer one.
void CameraMover::startMove(engine::Vec3 to, Callback onComplete) {
  if (!transposer) {
    engine::log::error("CameraMover on '{}': no virtual camera to move", gameObject().name());
    return;
  }
  stopRoutine(moving_);  // a new move takes over from where the last one stood
  moving_ = startRoutine(move(transposer->followOffset, to, std::move(onComplete)));
}

engine::Routine CameraMover::move(engine::Vec3 from, engine::Vec3 to, Callback onComplete) {
  SetLateUpdate();
  float elapsed = 0.f;
  for (;;) {
    elapsed += engine::Time::deltaTime();
    float s = duration > 0.f ? std::min(elapsed / duration, 1.f) : 1.f;
    if (s >= 1.f) break;
    // Eases in and out: s = 0.25 covers 0.0625 * 2.5, about 16% of the way, and s = 0.5 exactly
    // half.
    if (engine::VirtualCamera* cam = transposer.get()) cam->followOffset = from + (to - from) * (s * s * (3.f - 2.f * s));
    co_await engine::nextFrame();
  }
  if (engine::VirtualCamera* cam = transposer.get()) cam->followOffset = to;
  // Runs with the offset at its end value but the brain still on per-frame updates.
  if (onComplete) onComplete();
  SetFixedUpdate();
}

void CameraMover::SetFixedUpdate() {
  if (!brain) return;
  brain->updateMethod = CameraUpdateMethod::FixedUpdate;
  brain->blendUpdateMethod = CameraUpdateMethod::FixedUpdate;
}

void CameraMover::SetLateUpdate() {
  if (!brain) return;
  brain->updateMethod = CameraUpdateMethod::LateUpdate;
  brain->blendUpdateMethod = CameraUpdateMethod::LateUpdate;
}

}  // namespace game
