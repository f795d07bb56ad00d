#pragma once
// The run's coin tally and the stunt labels. Stunts and coin pickups add to the tally during a run;
// the level-end payout reads it. Every attempt reloads the scene, and the stunt manager starts each
// run from 0.
#include "engine/core/Event.h"
#include "game/flow/GameTypes.h"

namespace engine {
class Transform;
}

namespace game {

class StuntManager {
 public:
  static inline int coinsCollected = 0;  // coins earned by the current run
  // A hoop spins the vehicle (its transform) a full turn about the axis, then the stunt counts.
  static inline engine::Event<engine::Transform*, StuntDirection> PerformStuntEvent;
};

}  // namespace game
