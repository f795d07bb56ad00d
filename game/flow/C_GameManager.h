#pragma once
// The vehicle template's game manager: creates the play vehicle when the scene starts and records
// the launch. The template's score keeping and vehicle browsing are not used by this game.
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"

namespace game {

class C_CarController;

class C_GameManager final : public engine::Behaviour {
  ENGINE_COMPONENT(C_GameManager)
 public:
  engine::Ref<C_CarController> playerVehicle;
  engine::Vec3 launchPosition{0, 0, 0};
  float launchSpeed = 0.f;  // km/h, the controller's reading at the launcher
  bool gameStarted = false;
  bool gameCompleted = false;

  static inline engine::Event<> OnGameStarted;
  static inline engine::Event<> OnGameFinished;
  static inline engine::Event<> OnPlayerLaunched;

  // The scene's game manager (found on first use).
  static C_GameManager* Instance();

  void SpawnVehicle();
  void Launch();

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void start() override;
  void onDestroy() override;

 private:
  static inline C_GameManager* instance_ = nullptr;
};

}  // namespace game
