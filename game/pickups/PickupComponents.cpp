/*
 * Adds the pickup, prop and power-up component types to the engine's registry and sets up their
 * layers in the same call.
 */
#include "game/pickups/PickupComponents.h"

#include "engine/core/Fields.h"
#include "game/pickups/C_PowerUps.h"
#include "game/pickups/ParticlesCoins.h"
#include "game/pickups/PickupLayers.h"
#include "game/pickups/Pickups.h"
#include "game/pickups/Props.h"

namespace game {

// PickupBase is left out: it is a shared base without ENGINE_COMPONENT, so its concrete subclasses
// are added instead.
void registerPickupComponents() {
  using engine::ComponentRegistry;
  ComponentRegistry::add<ParticlesCoins>();
  ComponentRegistry::add<PickupIdle>();
  ComponentRegistry::add<InteractionCoin>();
  ComponentRegistry::add<InteractionBoost>();
  ComponentRegistry::add<InteractionMagnet>();
  ComponentRegistry::add<InteractionHoop>();
  ComponentRegistry::add<InteractionProp>();
  ComponentRegistry::add<InteractionPlane>();
  ComponentRegistry::add<PathMover>();
  ComponentRegistry::add<BoxCollection>();
  ComponentRegistry::add<C_PowerUps>();
  PickupLayers::setUp();
}

}  // namespace game
