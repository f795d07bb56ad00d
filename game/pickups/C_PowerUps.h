#pragma once
// The coin magnet on the play vehicle: a magnet pickup widens the vehicle's pickup reach
// (`coinsCollector`) for the registry's magnetDuration, counted from the latest magnet in 0.1 s
// steps. The reach sits on its own layer that touches only pickups, so that the wide sphere never
// reaches the ground, the water or the finish zone.
#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"

namespace engine {
class SphereCollider;
}

namespace game {

class C_PowerUps final : public engine::Behaviour {
  ENGINE_COMPONENT(C_PowerUps)
 public:
  static constexpr float kNormalReach = 2.f;   // m, the sphere's radius without a magnet
  static constexpr float kMagnetReach = 30.f;  // m, with one
  static constexpr float kTick = 0.1f;         // s

  engine::Ref<engine::SphereCollider> coinsCollector;
  float _magnetTime = 0.f;  // s left
  engine::RoutineHandle _magnetCoroutine;

  void CollectMagnet();
  bool magnetActive() const { return static_cast<bool>(_magnetCoroutine); }

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void start() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void keepReachOnItsLayer(bool report);
  engine::Routine MagnetRoutine();
};

}  // namespace game
