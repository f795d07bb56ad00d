/*
 * Sets up a run: it fixes the frame rate, spawns the player's vehicle and releases it at launch.
 * awake publishes the instance, start spawns the chosen vehicle from its template, and Launch
 * needs the controller found by that spawn. Launch records where and how fast the vehicle left and
 * then tells the listeners.
 */
#include "game/flow/C_GameManager.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/C_Settings.h"

namespace game {

namespace {
constexpr float kMaxVehicleSpin = 10.f;  // rad/s
}

void C_GameManager::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("playerVehicle", &C_GameManager::playerVehicle);
  f.field("launchPosition", &C_GameManager::launchPosition);
  f.field("launchSpeed", &C_GameManager::launchSpeed, "km/h");
  f.field("gameStarted", &C_GameManager::gameStarted);
  f.field("gameCompleted", &C_GameManager::gameCompleted);
}

C_GameManager* C_GameManager::Instance() {
  // Serves callers that come before awake has run; the result is still null if the scene has no
  // manager.
  if (!instance_) instance_ = engine::SceneManager::get().findObjectOfType<C_GameManager>(true);
  return instance_;
}

void C_GameManager::awake() {
  instance_ = this;
  auto settings = engine::Resources::load<C_Settings>(C_Settings::kResource);
  // Without the settings resource, the frame rate comes from a default-built C_Settings.
  engine::Time::setTargetFrameRate(settings ? settings->targetFrameRate : C_Settings{}.targetFrameRate);
}

void C_GameManager::start() { SpawnVehicle(); }

void C_GameManager::onDestroy() {
  if (instance_ == this) instance_ = nullptr;
}

void C_GameManager::SpawnVehicle() {
  ReferenceManger* registry = ReferenceManger::Instance;
  if (!registry) {
    engine::log::error("C_GameManager: no ReferenceManger in the scene; no vehicle spawned");
    return;
  }
  std::string stored = registry->playerPrefManager ? registry->playerPrefManager->ActiveCarInScene(registry->type)
                                                   : nameOf(registry->type);
  CarType parsed;
  // A valid name is written back to the registry. With an invalid one the registry keeps its type,
  // and that vehicle is spawned instead.
  if (engine::parseEnum(stored, parsed))
    registry->type = parsed;
  else
    engine::log::error("Invalid CarType string: {}", stored);

  engine::GameObject* vehicle = engine::Resources::instantiate(nameOf(registry->type), registry->carSpawnPoint.get());
  if (!vehicle) return;  // the loader named the missing template
  // Placed at the spawn point's origin before it is activated.
  vehicle->transform().setLocalPosition(engine::Vec3(0.f));
  playerVehicle = vehicle->getComponent<C_CarController>();
  vehicle->setActive(true);
  // The cap of 10 rad/s is about 1.6 turns per second.
  if (auto* body = vehicle->getComponent<engine::Rigidbody>()) body->setMaxAngularVelocity(kMaxVehicleSpin);
}

void C_GameManager::Launch() {
  if (!playerVehicle) {
    engine::log::error("C_GameManager: Launch without a play vehicle");
    return;
  }
  // Position and speed are taken before the body is freed and the event raised, so listeners can
  // already read them.
  launchPosition = playerVehicle->transform().position();
  launchSpeed = playerVehicle->speed;
  if (auto* body = playerVehicle->getComponent<engine::Rigidbody>()) body->setConstraints(engine::RigidbodyConstraints::None);
  OnPlayerLaunched.raise();
}

}  // namespace game
