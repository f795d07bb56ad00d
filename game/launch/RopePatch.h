#pragma once
// Keeps this object on the middle of a simulated rope (the band's pad on the slingshot).
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace engine {
class Rope;
}

namespace game {

class RopePatch : public engine::Behaviour {
  ENGINE_COMPONENT(RopePatch)
 public:
  engine::Ref<engine::Rope> rope;
  engine::Vec3 offset{0.f};

  static void describe(engine::Fields& f);

 protected:
  void lateUpdate() override;
};

}  // namespace game
