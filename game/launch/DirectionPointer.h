#pragma once
// The aiming arrow: a two-point line from its origin to the aim target, its texture scrolling
// backwards and its glow shifting in hue with the sideways pull.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace engine {
class LineRenderer;
class RendererComponent;
}  // namespace engine

namespace game {

class DirectionPointer : public engine::Behaviour {
  ENGINE_COMPONENT(DirectionPointer)
 public:
  engine::Ref<engine::LineRenderer> pointer;
  engine::Ref<engine::RendererComponent> rend;
  engine::MaterialPropertyBlock propBlock;
  engine::Vec2 scrollSpeed{-5.f, 0.f};  // tiles per second
  engine::Color originalColor{0, 0, 0, 1};
  bool initialized = false;

  // Point `index` of the line (the end is 1), in the arrow's local space.
  void SetPosition(int index, const engine::Vec3& position);
  // The glow's hue moves down by val / 10.
  void SetColorDeviation(float val);

  static void describe(engine::Fields& f);

 protected:
  void start() override;
  void fixedUpdate() override;
};

}  // namespace game
