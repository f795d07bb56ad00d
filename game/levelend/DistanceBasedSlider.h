#pragma once
// The run screen's course bar: how far the vehicle is from the launch toward the finish, in a
// straight line, until the finish is reached.
#include "engine/core/Behaviour.h"

namespace engine {
class Slider;
class Transform;
}  // namespace engine

namespace game {

class DistanceBasedSlider : public engine::Behaviour {
  ENGINE_COMPONENT(DistanceBasedSlider)
 public:
  engine::Ref<engine::Transform> player;  // the play vehicle, once it exists
  engine::Ref<engine::Transform> startPoint, endPoint;
  engine::Ref<engine::Slider> progressSlider;
  float maxSliderValue = 10.f;
  float totalDistance = 0.f;  // m
  bool isLevelCompleted = false;

  static inline DistanceBasedSlider* Instance = nullptr;

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;
};

}  // namespace game
