#include "game/camera/CarFollowCam.h"

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Fields.h"
#include "engine/core/Transform.h"

namespace game {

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

void CarFollowCam::StartLerpDistance(float, float) {}
void CarFollowCam::LerpHeight(float, float) {}
void CarFollowCam::Shake(float, float) {}
void CarFollowCam::OrbitCameraLeft(float, float) {}

}  // namespace game
