#pragma once
// A headless player for measuring and tuning: plays whole runs one after another as a player would
// (tap to start, a full pull straight back, no steering, collect the plain payout) and writes one
// JSON line per run on standard output; the app quits after the last one. While it plays, the
// rate-us prompt counts as answered so that every run ends on the payout.
#include <cstdio>
#include <string>

#include "engine/core/GenericSingletonClass.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace game {

struct AutoRun {
  int run = 0;
  int level = 0;
  float distance = 0.f;  // m, as the run screen showed it
  int coins = 0;         // gathered during the run
  int payout = 0;        // paid at the panel
  bool finished = false;  // reached the finish zone
  bool completed = false;  // reached the panel and collected
  double simSeconds = 0.;  // game time the run took
};

class AutoPlayer final : public engine::GenericSingletonClass<AutoPlayer> {
  ENGINE_COMPONENT(AutoPlayer)
 public:
  AutoPlayer() { isDontDestroyable = true; }

  int runs = 0;    // to play
  int played = 0;
  std::FILE* out = stdout;
  bool quitWhenDone = true;

  static constexpr float kRunTimeout = 180.f;  // s of game time from the tap to the panel
  static constexpr float kMenuTimeout = 20.f;  // s of game time for a level to come up

  // Starts playing `count` runs (the app's --autoplay).
  static void Begin(int count);
  static std::string line(const AutoRun& r);

  static void describe(engine::Fields& f);

 protected:
  void start() override;

 private:
  engine::Routine Play();
  engine::Routine OneRun(AutoRun* result);
  static engine::Vec2 screenOf(const engine::Vec3& world);
  bool rateUsDone_ = false;
};

}  // namespace game
