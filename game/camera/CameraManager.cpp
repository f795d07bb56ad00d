#include "game/camera/CameraManager.h"

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Fields.h"

namespace game {

void CameraManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("virtualCamerasParent", &CameraManager::virtualCamerasParent);
  f.field("cameraFront", &CameraManager::cameraFront);
  f.field("cameraBack", &CameraManager::cameraBack);
  f.field("cameraMain", &CameraManager::cameraMain);
  f.field("transitionCamera", &CameraManager::transitionCamera);
  f.field("frontCam", &CameraManager::frontCam);
  f.field("backCam", &CameraManager::backCam);
  f.field("transitionCam", &CameraManager::transitionCam);
  f.field("orignalFovFrontCam", &CameraManager::orignalFovFrontCam, "deg");
}

void CameraManager::TapToPlayRoutine(Callback callBack) {
  if (callBack) callBack();
}
void CameraManager::Back(Callback callBack) {
  if (callBack) callBack();
}
void CameraManager::LerpFOV(float, float, float, Callback) {}
void CameraManager::onEnable() {}

}  // namespace game
