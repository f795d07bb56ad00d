#pragma once
// The run's coin tally. Stunts and coin pickups add to it during a run; the level-end payout reads
// it. Every attempt reloads the scene, and the stunt manager starts each run from 0.
namespace game {

class StuntManager {
 public:
  static inline int coinsCollected = 0;  // coins earned by the current run
};

}  // namespace game
