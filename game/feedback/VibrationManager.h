#pragma once
// Haptic confirmation of taps, pickups, upgrades and rewards. One per process. The stored switch
// `Haptic` is read on every request, so turning haptics off in the settings takes effect at once.
#include "engine/core/GenericSingletonClass.h"
#include "game/flow/GameTypes.h"

namespace game {

class VibrationManager final : public engine::GenericSingletonClass<VibrationManager> {
  ENGINE_COMPONENT(VibrationManager)
 public:
  VibrationManager() { isDontDestroyable = true; }

  float delay = 0.1f;  // s; the pause of pattern routines
  bool isPlayingHaptics = false;

  // Played unless `Haptic` is stored as 0 (any other value lets it through).
  void PlayHaptics(HapticTypes type);
  void PlayHapticSuccess() { PlayHaptics(HapticTypes::Success); }
  void PlayHapticFailure() { PlayHaptics(HapticTypes::Failure); }

  static void describe(engine::Fields& f);
};

}  // namespace game
