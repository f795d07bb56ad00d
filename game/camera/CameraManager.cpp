#include "game/camera/CameraManager.h"

#include <algorithm>

#include "engine/camera/VirtualCamera.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace game {

using engine::GameObject;

namespace {

void setActive(const CameraManager::GameObjectRef& object, bool active) {
  if (GameObject* go = object.get()) go->setActive(active);
}

engine::VirtualCamera* virtualCameraOf(const CameraManager::GameObjectRef& object) {
  return object ? object->getComponent<engine::VirtualCamera>() : nullptr;
}

}  // namespace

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

void CameraManager::onEnable() {
  frontCam = virtualCameraOf(cameraFront);
  backCam = virtualCameraOf(cameraBack);
  transitionCam = virtualCameraOf(transitionCamera);
  if (frontCam) orignalFovFrontCam = frontCam->fieldOfView;
  // Each move makes a view live by activating it after the other: that needs equal priorities
  // (ties go to the latest activated); a higher back camera would hide the front one on the way back.
  if (frontCam && backCam && frontCam->priority != backCam->priority)
    engine::log::warn("CameraManager on '{}': cameraFront (priority {}) and cameraBack (priority {}) should share one "
                      "priority, or a move shows its view only when the other camera goes off",
                      gameObject().name(), frontCam->priority, backCam->priority);
  // The moves switch the parent off halfway; a manager below it would stop its own routine.
  if (virtualCamerasParent && transform().isChildOf(virtualCamerasParent->transform()))
    engine::log::error("CameraManager on '{}' sits under virtualCamerasParent: its camera moves would stop halfway",
                       gameObject().name());
}

void CameraManager::TapToPlayRoutine(Callback callBack) { startRoutine(tapToPlay(std::move(callBack))); }

void CameraManager::Back(Callback callBack) { startRoutine(back(std::move(callBack))); }

void CameraManager::LerpFOV(float val, float duration, float focusDelay, Callback func) {
  if (!frontCam) return;
  startRoutine(lerpFov(val, duration, focusDelay, std::move(func)));
}

engine::Routine CameraManager::tapToPlay(Callback callBack) {
  setActive(cameraBack, true);  // the brain blends from the front view to the back view
  co_await engine::seconds(1.45f);
  setActive(cameraFront, false);
  setActive(cameraMain, true);
  setActive(virtualCamerasParent, false);  // the follow camera takes over
  if (callBack) callBack();
}

engine::Routine CameraManager::back(Callback callBack) {
  setActive(cameraMain, false);
  setActive(virtualCamerasParent, true);  // the back view is live again
  co_await engine::seconds(0.3f);
  setActive(cameraFront, true);  // blend to the front view
  co_await engine::seconds(1.3f);
  setActive(cameraBack, false);
  co_await engine::nextFrame();
  if (callBack) callBack();
}

engine::Routine CameraManager::lerpFov(float val, float duration, float focusDelay, Callback func) {
  co_await blendFrontFov(orignalFovFrontCam, val, duration);
  if (func) func();
  co_await engine::seconds(focusDelay);
  co_await blendFrontFov(val, orignalFovFrontCam, duration);
}

engine::Routine CameraManager::blendFrontFov(float from, float to, float duration) {
  float elapsed = 0.f;
  for (;;) {
    elapsed += engine::Time::deltaTime();
    float t = duration > 0.f ? std::min(elapsed / duration, 1.f) : 1.f;
    // The front camera may be destroyed with its object while the pulse runs.
    if (engine::VirtualCamera* cam = frontCam.get()) cam->fieldOfView = t >= 1.f ? to : from + (to - from) * t;
    if (t >= 1.f) co_return;
    co_await engine::nextFrame();
  }
}

}  // namespace game
