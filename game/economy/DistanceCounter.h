#pragma once
// The run's distance from the launch, on the play vehicle: the straight line from where the
// counter was enabled, in whole metres rounded up, shown on the run screen until the flight ends.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {
class Text;
}

namespace game {

class DistanceCounter : public engine::Behaviour {
  ENGINE_COMPONENT(DistanceCounter)
 public:
  engine::Ref<engine::Text> distanceCovered;  // the run screen's read-out, taken when it starts
  bool canCalculate = false;                  // cleared when the flight is over
  float updateInterval = 0.1f;                // s
  float timer = 0.f;                          // s
  float distance = 0.f;                       // m, whole

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void start() override;
  void update() override;

 private:
  engine::Vec3 from_{0.f};
  bool shown_ = false;
};

}  // namespace game
