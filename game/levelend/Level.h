#pragma once
// One level's icon on the level-complete panel's map strip: locked until the level is reached.
#include "engine/core/Behaviour.h"

namespace game {

class Level : public engine::Behaviour {
  ENGINE_COMPONENT(Level)
 public:
  engine::Ref<engine::GameObject> obj, locked, selected;

  void Unlock();

  static void describe(engine::Fields& f);
};

}  // namespace game
