#include "game/flow/C_GameManager.h"

#include "engine/core/Fields.h"
#include "game/vehicle/C_CarController.h"

namespace game {

void C_GameManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("playerVehicle", &C_GameManager::playerVehicle);
  f.field("launchPosition", &C_GameManager::launchPosition);
  f.field("launchSpeed", &C_GameManager::launchSpeed, "km/h");
  f.field("gameStarted", &C_GameManager::gameStarted);
  f.field("gameCompleted", &C_GameManager::gameCompleted);
}

C_GameManager* C_GameManager::Instance() { return instance_; }
void C_GameManager::SpawnVehicle() {}
void C_GameManager::Launch() {}
void C_GameManager::awake() { instance_ = this; }
void C_GameManager::start() {}
void C_GameManager::onDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

}  // namespace game
