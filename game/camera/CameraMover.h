#pragma once
// Moves a virtual camera's follow offset to a target offset and back with a smooth step, switching
// the brain to per-frame updates meanwhile so the moved offset and the view advance together.
// Nothing in the game calls it; it is kept for scenes that author such a move.
#include <functional>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace engine {
class CameraBrain;
class VirtualCamera;
}  // namespace engine

namespace game {

class CarFollowCam;

class CameraMover final : public engine::Behaviour {
  ENGINE_COMPONENT(CameraMover)
 public:
  using Callback = std::function<void()>;

  engine::Ref<engine::VirtualCamera> virtualCamera;
  engine::Vec3 targetOffset{0.f, 2.86f, -5.2f};  // m, follow offset at the end of the move
  float duration = 2.f;                          // s
  engine::Ref<engine::CameraBrain> brain;        // the rig's update driver
  engine::Vec3 initialOffset{0, 0, 0};           // m, the follow offset when the component started
  engine::Ref<engine::VirtualCamera> transposer;  // whose follow offset moves: virtualCamera, found at start
  engine::Ref<CarFollowCam> followCam;

  void MoveCameraToTargetOffset(Callback onComplete);
  void MoveCameraBack(Callback onComplete);
  // Both the brain's camera update and its blend step with physics, or both once a frame.
  void SetFixedUpdate();
  void SetLateUpdate();

  static void describe(engine::Fields& f);

 protected:
  void start() override;

 private:
  void startMove(engine::Vec3 to, Callback onComplete);
  engine::Routine move(engine::Vec3 from, engine::Vec3 to, Callback onComplete);
  engine::RoutineHandle moving_;
};

}  // namespace game
