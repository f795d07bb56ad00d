#pragma once
// The vehicle template's own camera. It tracks only after the template's game start, which this
// game never raises, so here it only finds its camera and makes its "Camera Target" object.
#include "engine/core/Behaviour.h"

namespace engine {
class Camera;
}

namespace game {

class C_Camera final : public engine::Behaviour {
  ENGINE_COMPONENT(C_Camera)
 public:
  engine::Ref<engine::Transform> target;          // what to track once the game started
  engine::Ref<engine::Camera> cam;                // found when it starts
  engine::Ref<engine::GameObject> cameraTarget;   // "Camera Target", made when it starts
  bool gameStarted = false;

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
  void start() override;
  void lateUpdate() override;
  void onDestroy() override;

 private:
  void onGameStarted();
};

}  // namespace game
