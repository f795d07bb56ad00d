#pragma once
// A headless player for measuring and tuning: plays whole runs one after another as a player would
// (tap to start, a full pull straight back, collect the plain payout) and writes one JSON line per
// run on standard output; the app quits after the last one. While it plays, the rate-us prompt
// counts as answered so that every run ends on the payout.
//
// A setup fixes what the runs play: the level, the vehicle and the car and slingshot upgrade levels
// are written to the store before each run, as the upgrade buttons would have left them (the scene
// is reloaded when that changed what it started with), and in the air the player either keeps its
// hands off or steers for the finish zone's centre line with the arrow keys. Scenes load and the
// tap lands on one phase of the fixed steps against the frames, so a combination flies alike
// every time it is played.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/GenericSingletonClass.h"
#include "engine/core/Math.h"
#include "engine/core/Routine.h"

namespace game {

class C_CarController;

enum class AutoSteer { None, Finish };

struct AutoSetup {
  int level = 0;            // 1…: play this level every run; 0: the stored progression
  std::string vehicle;      // CarType name; empty: the stored choice
  int carLevel = -1;        // car track level of the level's slot; -1: as stored
  int slingLevel = -1;      // slingshot track level (minDrag); -1: as stored
  AutoSteer steer = AutoSteer::None;
};

struct AutoRun {
  int run = 0;
  int level = 0;
  std::string vehicle;
  int carLevel = 0;
  int slingLevel = 0;
  AutoSteer steer = AutoSteer::None;
  float finishAt = 0.f;  // m from the vehicle's start to the nearest point of the finish zone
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

  std::vector<AutoSetup> plan{AutoSetup{}};  // run k plays plan[k mod size]

  static constexpr float kRunTimeout = 180.f;  // s of game time from the tap to the panel
  static constexpr float kMenuTimeout = 20.f;  // s of game time for a level to come up
  static constexpr float kSteerAfter = 0.3f;   // s after the take-off before steering

  // Starts playing `count` runs (the app's --autoplay) through `plan` (empty: as stored).
  static void Begin(int count, std::vector<AutoSetup> plan = {});
  const AutoSetup& setupOf(int run) const { return plan[static_cast<std::size_t>(run - 1) % plan.size()]; }
  static std::string line(const AutoRun& r);
  static bool parseSteer(const std::string& name, AutoSteer& out);
  // The arrow key ("Right", "Left" or none) that steers the flying vehicle onto the line x = zoneX:
  // the drift moves the vehicle at the wheel's value times its side speed, so it lets go early
  // enough for the drift to stop on the line.
  static std::string steerKey(const C_CarController& car, float zoneX);

  static void describe(engine::Fields& f);

 protected:
  void start() override;

 private:
  engine::Routine Play();
  engine::Routine OneRun(AutoRun* result);
  engine::Routine MenuUp(bool* up);
  engine::Routine OnStepPhase();
  // Writes the setup's values to the store; true when the scene started with other ones.
  static bool ApplySetup(const AutoSetup& setup);
  static engine::Vec2 screenOf(const engine::Vec3& world);
  void press(const std::string& key);
  std::string heldKey_;
  bool rateUsDone_ = false;
};

}  // namespace game
