#pragma once
// The flash over the screen when the vehicle falls into water: each time its object is shown the
// image jumps to the start colour, holds for a second, blends back to its authored colour over
// 1.5 s, and the object hides again.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Tween.h"

namespace engine {
class Image;
}

namespace game {

class WaterSplash final : public engine::Behaviour {
  ENGINE_COMPONENT(WaterSplash)
 public:
  static constexpr float kHold = 1.f;   // s at the start colour
  static constexpr float kBlend = 1.5f; // s back to the authored colour

  engine::Ref<engine::Image> _splash;                       // default: the image on this object
  engine::Color _startColor{1.f, 1.f, 1.f, 0.5f};

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;

 private:
  engine::Routine splash();
  engine::Color authored_{1.f, 1.f, 1.f, 1.f};
  engine::TweenHandle blend_;
};

}  // namespace game
