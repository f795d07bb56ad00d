#pragma once
// The layers of pickups: "Pickup" holds the pickups' triggers, "PickupReach" the vehicle's reach
// sphere, which touches nothing but pickups.
#include "engine/core/Layers.h"

namespace game {

struct PickupLayers {
  static constexpr int kPickup = 12;
  static constexpr int kReach = 13;
  static int pickup() { return kPickup; }
  static int reach() { return kReach; }
  // Names the two layers and keeps the reach out of every other layer's contacts.
  static void setUp();
};

}  // namespace game
