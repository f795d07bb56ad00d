#pragma once
// The run screen's speedometer: the vehicle's speed as a number and a needle turned from minAngle
// toward maxAngle by one degree per unit of speed.
#include "engine/core/Behaviour.h"

namespace engine {
class Text;
class Transform;
}  // namespace engine

namespace game {

class MeterHandler : public engine::Behaviour {
  ENGINE_COMPONENT(MeterHandler)
 public:
  engine::Ref<engine::Text> kmhText;
  engine::Ref<engine::Transform> needlePivot;
  float maxAngle = 0.f;  // degrees about the screen axis at the top speed
  float minAngle = 0.f;  // degrees at rest
  float currentSpeed = 0.f;

  static inline MeterHandler* Instance = nullptr;

  // The needle's angle at `speed` (world units per second).
  float needleAngle(float speed) const;

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void onEnable() override;
  void fixedUpdate() override;
  void onDestroy() override;

 private:
  void setNeedle(float angle);
};

}  // namespace game
