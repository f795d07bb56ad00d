/*
 * Names the two pickup layers and makes layer 13 ignore all 32 layers, itself included, except 12.
 */
#include "game/pickups/PickupLayers.h"

#include "engine/physics/Physics.h"

namespace game {

void PickupLayers::setUp() {
  engine::Layers::setName(kPickup, "Pickup");
  engine::Layers::setName(kReach, "PickupReach");
  for (int layer = 0; layer < 32; ++layer) engine::Physics::ignoreLayerCollision(kReach, layer, layer != kPickup);
}

}  // namespace game
