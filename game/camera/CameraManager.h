#pragma once
// The level's views and the two moves between the menu and the slingshot: the front (menu), back
// (aiming) and transition virtual cameras under one parent, and the main camera object carrying
// the follow camera. The rig blends whenever the active set changes; the moves wait for it.
#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"

namespace engine {
class VirtualCamera;
}

namespace game {

class CameraManager final : public engine::Behaviour {
  ENGINE_COMPONENT(CameraManager)
 public:
  using Callback = std::function<void()>;
  using GameObjectRef = engine::Ref<engine::GameObject>;

  GameObjectRef virtualCamerasParent, cameraFront, cameraBack, cameraMain, transitionCamera;
  engine::Ref<engine::VirtualCamera> frontCam, backCam, transitionCam;  // taken when enabled
  float orignalFovFrontCam = 60.f;                                      // degrees

  // Menu to slingshot: 1.45 s, then the follow camera takes over and `callBack` runs.
  void TapToPlayRoutine(Callback callBack);
  // Slingshot to menu: 0.3 s + 1.3 s + one frame, then `callBack` (when set).
  void Back(Callback callBack);
  // A field-of-view pulse of the front camera: to `val` over `duration`, `func`, a wait of
  // `focusDelay`, and back over `duration`.
  void LerpFOV(float val, float duration, float focusDelay, Callback func);

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;

 private:
  engine::Routine tapToPlay(Callback callBack);
  engine::Routine back(Callback callBack);
  engine::Routine lerpFov(float val, float duration, float focusDelay, Callback func);
  engine::Routine blendFrontFov(float from, float to, float duration);
};

}  // namespace game
