#pragma once
// The process-wide event hub. Subscribers add themselves when enabled and remove themselves when
// disabled; raising an event nobody listens to does nothing. Main loop only.
#include "engine/core/Event.h"

namespace game {

class EventManager {
 public:
  static inline engine::Event<> OnJump;                // the vehicle passed the launcher at the ramp's lip
  static inline engine::Event<> OnMagnetCollect;       // a magnet was picked up
  static inline engine::Event<> OnMagnetEnd;           // the magnet power-up ran out
  static inline engine::Event<> OnCustomizationOpen;   // the customization shop opens
  static inline engine::Event<> OnCustomizationClose;  // the customization shop closes
  static inline engine::Event<> UpdateCoins;           // coin labels re-read the balance

  // Drops every subscription (a test or a full restart of the game world).
  static void clearAll();
};

}  // namespace game
