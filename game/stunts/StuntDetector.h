#pragma once
// Flips and barrel rolls from the play vehicle's spin in the air.
#include "engine/core/Event.h"
#include "game/flow/GameTypes.h"

namespace engine {
class GameObject;
}

namespace game {

class StuntDetector {
 public:
  static inline engine::Event<StuntTypes> StuntOccurred;               // every detected or scripted stunt
  static inline engine::Event<engine::GameObject*> StuntCarReference;  // the play vehicle, once set up
};

}  // namespace game
