#pragma once
// Registers the pickup, prop and power-up components and the pickup layers.

namespace game {

void registerPickupComponents();

}  // namespace game
