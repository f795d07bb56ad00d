/*
 * Marks the game manager's run as completed when a collider belonging to a vehicle enters this
 * trigger; other colliders are ignored.
 */
#include "game/vehicle/C_Finisher.h"

#include "engine/physics/Collider.h"
#include "game/flow/C_GameManager.h"
#include "game/vehicle/C_CarController.h"

namespace game {

void C_Finisher::onTriggerEnter(engine::Collider& other) {
  if (!other.getComponentInParent<C_CarController>(true)) return;
  if (C_GameManager* gm = C_GameManager::Instance()) gm->gameCompleted = true;
}

}  // namespace game
