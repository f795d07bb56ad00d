#include "game/camera/CarFollowCam.h"

#include <algorithm>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "game/camera/CameraManager.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/CarRefrences.h"

namespace game {

using engine::Vec3;

namespace {

Vec3 unitOrZero(const Vec3& v) {
  const float length = glm::length(v);
  return length > 1e-5f ? v / length : Vec3{0, 0, 0};
}

Vec3 rotatedAboutUp(const Vec3& v, float degrees) { return engine::angleAxis(degrees, engine::Vectors::up) * v; }

}  // namespace

void CarFollowCam::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("maxCamFov", &CarFollowCam::maxCamFov, "deg");
  f.property("MaxCamFov", &CarFollowCam::MaxCamFov, &CarFollowCam::setMaxCamFov, "deg");
  f.field("player", &CarFollowCam::player);
  f.field("virtualCamera", &CarFollowCam::virtualCamera);
  f.field("transposer", &CarFollowCam::transposer);
  f.field("originalFov", &CarFollowCam::originalFov, "deg");
  f.field("isRotating", &CarFollowCam::isRotating);
  f.field("rotationSpeed", &CarFollowCam::rotationSpeed);
  f.field("isLerpingDistance", &CarFollowCam::isLerpingDistance);
  f.field("orbitAngleOffset", &CarFollowCam::orbitAngleOffset, "deg");
  f.field("isOrbiting", &CarFollowCam::isOrbiting);
}

void CarFollowCam::onEnable() {
  if (!virtualCamera) virtualCamera = getComponent<engine::VirtualCamera>();  // the usual place
  engine::VirtualCamera* cam = virtualCamera.get();
  if (!cam) return;  // start reports it
  // Takes over from the aiming view: same targets, so the rig's blend has nothing to jump to.
  const ReferenceManger* registry = ReferenceManger::Instance;
  const CameraManager* cameras = registry ? registry->cameraManager.get() : nullptr;
  if (const engine::VirtualCamera* back = cameras ? cameras->backCam.get() : nullptr) {
    cam->follow = back->follow;
    cam->lookAt = back->lookAt;
  }
  followTarget_ = cam->follow;
  lookAtTarget_ = cam->lookAt;
  originalFov = cam->fieldOfView;
}

void CarFollowCam::holdWhileAiming(engine::VirtualCamera& cam) {
  // The drag reads the pointer through this view: a view that followed the pulled vehicle would
  // move the pointer's point on the ground and pull the vehicle further on its own. So while the
  // slingshot is aimed the view holds on the vehicle's rest point, and follows from the release.
  const RunState state = ReferenceManger::runState;
  const bool aiming = state == RunState::Armed || state == RunState::Dragging || state == RunState::Returning;
  const ReferenceManger* registry = ReferenceManger::Instance;
  engine::Transform* rest = registry ? registry->carSpawnPoint.get() : nullptr;
  if (aiming && rest) {
    cam.follow = rest;
    cam.lookAt = rest;
  } else if (cam.follow == rest && followTarget_) {
    cam.follow = followTarget_;
    if (!isRotating) cam.lookAt = lookAtTarget_;
  }
}

void CarFollowCam::start() {
  if (CarRefrences* vehicle = CarRefrences::Instance) player = &vehicle->transform();
  rotationSpeed = 15;
  if (!player) {
    engine::log::error("Player not assigned!");
    return;
  }
  transposer = virtualCamera;
  if (!transposer) {
    engine::log::error("CarFollowCam on '{}': the follow component was not found on the virtual camera",
                       gameObject().name());
    setEnabled(false);
  }
}

engine::VirtualCamera* CarFollowCam::followComponent(const char* what) {
  engine::VirtualCamera* cam = transposer.get();
  if (!cam)
    engine::log::error("CarFollowCam on '{}': the follow component was not found on the virtual camera; {} skipped",
                       gameObject().name(), what);
  return cam;
}

void CarFollowCam::lateUpdate() {
  engine::VirtualCamera* cam = virtualCamera.get();
  if (!cam) return;
  holdWhileAiming(*cam);
  C_GameManager* gm = C_GameManager::Instance();
  if (!gm) return;
  const C_CarController* vehicle = gm->playerVehicle.get();
  const float speed = vehicle ? vehicle->speed : 0.f;
  const float target = std::clamp(originalFov * (1.f + speed / kFovSpeedScale), 1.f, std::max(maxCamFov, 1.f));
  const float k = std::clamp(kFovResponse * engine::Time::deltaTime(), 0.f, 1.f);
  // The cap also holds while maxCamFov itself falls faster than the blend follows (take-off).
  cam->fieldOfView = std::min(cam->fieldOfView + (target - cam->fieldOfView) * k, std::max(maxCamFov, 1.f));
}

void CarFollowCam::fixedUpdate() {
  if (isRotating) orbitAroundTarget(kOrbitRate);
}

void CarFollowCam::orbitAroundTarget(float rate) {
  engine::VirtualCamera* cam = transposer.get();
  if (!cam) {
    if (!orbitErrorLogged_) followComponent("the orbit");  // once, not every physics step
    orbitErrorLogged_ = true;
    return;
  }
  cam->followOffset = rotatedAboutUp(cam->followOffset, rate * engine::Time::fixedDeltaTime());
  if (player && cam->lookAt != player) cam->lookAt = player;
}

engine::Routine CarFollowCam::blend(float duration, std::function<void(float)> apply) {
  // From the next frame on, so a change ends `duration` after it was asked for; the sum is a double
  // with a hair of slack so the frame that reaches the duration is the last.
  double elapsed = 0.0;
  for (;;) {
    co_await engine::nextFrame();
    elapsed += engine::Time::deltaTime();
    const float s = duration > 0.f && elapsed < duration - 1e-4 ? static_cast<float>(elapsed / duration) : 1.f;
    apply(s);
    if (s >= 1.f) co_return;
  }
}

void CarFollowCam::StartLerpDistance(float targetDistance, float duration) {
  if (lerpDistanceCoroutine) {
    stopRoutine(lerpDistanceCoroutine);
    isLerpingDistance = false;
  }
  lerpDistanceCoroutine = startRoutine(lerpDistance(targetDistance, duration));
}

engine::Routine CarFollowCam::lerpDistance(float target, float duration) {
  if (isLerpingDistance) co_return;
  engine::VirtualCamera* cam = followComponent("the distance change");
  if (!cam) co_return;
  isLerpingDistance = true;
  const float from = cam->followOffset.z;
  co_await blend(duration, [this, from, target](float s) {
    if (engine::VirtualCamera* c = transposer.get()) c->followOffset.z = s >= 1.f ? target : from + (target - from) * s;
  });
  isLerpingDistance = false;
}

void CarFollowCam::LerpHeight(float heightDelta, float duration) { startRoutine(lerpHeight(heightDelta, duration)); }

engine::Routine CarFollowCam::lerpHeight(float delta, float duration) {
  engine::VirtualCamera* cam = followComponent("the height change");
  if (!cam) co_return;
  const float from = cam->followOffset.y, target = from + delta;
  co_await blend(duration, [this, from, target](float s) {
    if (engine::VirtualCamera* c = transposer.get()) c->followOffset.y = s >= 1.f ? target : from + (target - from) * s;
  });
}

void CarFollowCam::Shake(float duration, float magnitude) { startRoutine(shake(duration, magnitude)); }

engine::Routine CarFollowCam::shake(float duration, float magnitude) {
  engine::VirtualCamera* cam = followComponent("the shake");
  if (!cam) co_return;
  const Vec3 rest = cam->followOffset;
  // x and y only: a distance change running meanwhile keeps its z, also at the restore.
  co_await blend(duration, [this, rest, magnitude](float s) {
    engine::VirtualCamera* c = transposer.get();
    if (!c) return;
    const bool done = s >= 1.f;
    c->followOffset.x = done ? rest.x : rest.x + engine::Random::range(-1.f, 1.f) * magnitude;
    c->followOffset.y = done ? rest.y : rest.y + engine::Random::range(-1.f, 1.f) * magnitude;
  });
}

void CarFollowCam::OrbitCameraLeft(float angle, float duration) {
  if (isOrbiting) return;
  orbitAngleOffset = angle;
  startRoutine(swing(angle, duration, duration));
}

engine::Routine CarFollowCam::swing(float angle, float outTime, float backTime) {
  engine::VirtualCamera* cam = followComponent("the swing");
  if (!cam) co_return;
  isOrbiting = true;
  const Vec3 from = cam->followOffset;
  Vec3 to = rotatedAboutUp(from, angle);
  to.z -= kSwingDropBack;
  auto set = [this](const Vec3& offset) {
    if (engine::VirtualCamera* c = transposer.get()) c->followOffset = offset;
  };
  // Out along the chord, bulging outward; back the same way, ending exactly where it started.
  co_await blend(outTime, [set, from, to](float s) {
    const Vec3 p = from + (to - from) * s;
    set(s >= 1.f ? to : p + unitOrZero(p) * (kSwingPush * s));
  });
  co_await engine::seconds(kSwingHold);
  co_await blend(backTime, [set, from, to](float s) {
    const Vec3 p = to + (from - to) * s;
    set(s >= 1.f ? from : p - unitOrZero(p) * (kSwingPush * (1.f - s)));
  });
  isOrbiting = false;
}

}  // namespace game
