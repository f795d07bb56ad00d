#pragma once
// The pose and lens a virtual camera asks for, and what the brain hands to the Camera.
#include "engine/core/Math.h"

namespace engine {

struct CameraState {
  Vec3 position{0, 0, 0};        // m, world
  Quat rotation{1, 0, 0, 0};     // world
  float fieldOfView = 60.f;      // vertical, degrees
};

// Position and FOV interpolated linearly, rotation spherically; t in [0, 1].
inline CameraState blendStates(const CameraState& a, const CameraState& b, float t) {
  CameraState s;
  s.position = lerp(a.position, b.position, t);
  s.rotation = slerp(a.rotation, b.rotation, t);
  s.fieldOfView = Mathf::lerp(a.fieldOfView, b.fieldOfView, t);
  return s;
}

}  // namespace engine
