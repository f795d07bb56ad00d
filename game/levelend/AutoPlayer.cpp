#include "game/levelend/AutoPlayer.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "game/economy/DistanceCounter.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/UserPrefs.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/launch/DragAndLaunch3D.h"
#include "game/levelend/LevelComplete.h"
#include "game/stunts/StuntManager.h"
#include "game/vehicle/C_CarController.h"
#include "game/vehicle/InputManagerCar.h"

namespace game {

namespace {

constexpr int kPullFrames = 30;  // frames of the pointer moving back
constexpr int kHoldFrames = 45;  // frames held at full pull before letting go
constexpr float kFullPullPast = 2.f;  // m past the drag limit
constexpr int kCarLevelsPerStage = 5;  // car levels per row of pictures (the car track's levelForNextUpgrade)

double now() { return engine::Time::time(); }

}  // namespace

void AutoPlayer::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("runs", &AutoPlayer::runs);
  f.field("played", &AutoPlayer::played);
}

void AutoPlayer::Begin(int count, std::vector<AutoSetup> plan) {
  AutoPlayer* player = Instance();
  player->runs = count;
  player->plan = plan.empty() ? std::vector<AutoSetup>{AutoSetup{}} : std::move(plan);
}

bool AutoPlayer::parseSteer(const std::string& name, AutoSteer& out) {
  if (name == "none") out = AutoSteer::None;
  else if (name == "finish") out = AutoSteer::Finish;
  else return false;
  return true;
}

std::string AutoPlayer::line(const AutoRun& r) {
  nlohmann::json j = {{"run", r.run},
                      {"level", r.level},
                      {"vehicle", r.vehicle},
                      {"carLevel", r.carLevel},
                      {"slingLevel", r.slingLevel},
                      {"steer", r.steer == AutoSteer::Finish ? "finish" : "none"},
                      {"distance", r.distance},
                      {"finishAt", std::round(static_cast<double>(r.finishAt) * 10.) / 10.},
                      {"coins", r.coins},
                      {"payout", r.payout},
                      {"finished", r.finished},
                      {"completed", r.completed},
                      {"seconds", r.simSeconds}};
  return j.dump();
}

std::string AutoPlayer::steerKey(const C_CarController& car, float zoneX) {
  const float x = car.transform().position().x;
  const auto* input = car.getComponent<InputManagerCar>();
  const float drift = input ? input->inputH * input->sideMoveSpeedJoystick * 1.2f : 0.f;
  const float error = zoneX - (x + drift * 0.3f);
  if (error > 0.5f) return "Right";
  if (error < -0.5f) return "Left";
  return "";
}

void AutoPlayer::press(const std::string& key) {
  if (key == heldKey_) return;
  if (!heldKey_.empty()) engine::Input::queueKey(heldKey_, false);
  if (!key.empty()) engine::Input::queueKey(key, true);
  heldKey_ = key;
}

void AutoPlayer::start() {
  if (!claimInstance()) return;
  startRoutine(Play());
}

engine::Vec2 AutoPlayer::screenOf(const engine::Vec3& world) {
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return {0, 0};
  const engine::Vec3 p = cam->worldToScreenPoint(world);
  return {p.x, p.y};
}

engine::Routine AutoPlayer::Play() {
  UserPrefs* prefs = UserPrefs::Instance();
  if (prefs) {
    rateUsDone_ = prefs->isRateUsDone;
    prefs->isRateUsDone = true;
  }
  while (played < runs) {
    AutoRun result;
    result.run = ++played;
    const double began = now();
    co_await OneRun(&result);
    result.simSeconds = now() - began;
    std::fprintf(out, "%s\n", line(result).c_str());
    std::fflush(out);
  }
  if (prefs && UserPrefs::Instance() == prefs) prefs->isRateUsDone = rateUsDone_;
  if (quitWhenDone) engine().requestQuit();
}

engine::Routine AutoPlayer::OnStepPhase() {
  // Frames of 1/60 s against fixed steps of 1/50 s: the pattern repeats every sixth frame. Loading
  // the next scene and tapping to start on the same phase of it makes one combination fly the same
  // whether it is the process's first run or its tenth.
  // The phases lie 1/300 s apart; the clocks' rounding over a long session stays far below that.
  auto phase = [] {
    const double step = engine::Time::fixedDeltaTime();
    const double p = std::fmod(engine::Time::time() - engine::Time::fixedTime(), step);
    return std::min(p, step - p);
  };
  for (int i = 0; i < 6 && phase() > 1e-3; ++i) co_await engine::nextFrame();
}

engine::Routine AutoPlayer::MenuUp(bool* up) {
  // A level in its menu, with the play vehicle on the slingshot.
  const double deadline = now() + kMenuTimeout;
  co_await engine::until([&] {
    const ReferenceManger* r = ReferenceManger::Instance;
    const C_GameManager* gm = C_GameManager::Instance();
    return now() > deadline || (r && r->uiManager && ReferenceManger::runState == RunState::Menu && gm &&
                                gm->playerVehicle && r->playerPrefManager);
  });
  co_await engine::seconds(0.5f);
  const ReferenceManger* r = ReferenceManger::Instance;
  const C_GameManager* gm = C_GameManager::Instance();
  *up = r && r->uiManager && r->playerPrefManager && gm && gm->playerVehicle;
}

bool AutoPlayer::ApplySetup(const AutoSetup& setup) {
  ReferenceManger* r = ReferenceManger::Instance;
  PlayerPrefManager* store = r ? r->playerPrefManager.get() : nullptr;
  if (!store) return false;
  bool changed = false;
  if (setup.level > 0) {
    if (UserPrefs* prefs = UserPrefs::Instance()) prefs->currentLevelNum = setup.level;
    engine::PlayerPrefs::setInt("levelNum", setup.level);
    changed |= engine::SceneManager::get().activeScene().buildIndex() !=
               LevelComplete::sceneForLevel(setup.level, engine::SceneManager::get().sceneCountInBuildSettings() - 1);
  }
  if (!setup.vehicle.empty() && store->ActiveCarInScene(r->type) != setup.vehicle) {
    store->setActiveCarInScene(setup.vehicle);
    changed = true;
  }
  if (setup.carLevel >= 0 && store->LoadCarLevel(r->carName) != setup.carLevel) {
    // As the car track leaves it: the level, and the pictures lit in the current row.
    store->SaveCarLevel(setup.carLevel, r->carName);
    store->SaveImagesReached(setup.carLevel % kCarLevelsPerStage, r->carName);
    changed = true;
  }
  if (setup.slingLevel >= 0) {
    SlingShotProgress sling = store->LoadSlingShotProgress();
    if (sling.minDrag != setup.slingLevel) {
      // Both drag limits rise together; the row shows one picture per level since the last stage.
      const int lit = setup.slingLevel % PlayerPrefManager::kSlingShotImages + 1;
      std::vector<bool> pictures(PlayerPrefManager::kSlingShotImages, false);
      for (int i = 0; i < lit && i < PlayerPrefManager::kSlingShotImages; ++i) pictures[i] = true;
      store->SaveSlingShotProgress(setup.slingLevel, setup.slingLevel, lit, pictures);
      changed = true;
    }
  }
  return changed;
}

engine::Routine AutoPlayer::OneRun(AutoRun* result) {
  const AutoSetup& setup = setupOf(result->run);
  bool up = false;
  co_await MenuUp(&up);
  // The setup goes through the store; a scene that started with other values starts again.
  for (int reload = 0; up && ApplySetup(setup); ++reload) {
    if (reload == 2) {
      engine::log::error("autoplay: the scene does not take the setup from the store");
      co_return;
    }
    const int scene = setup.level > 0 ? LevelComplete::sceneForLevel(
                                            setup.level, engine::SceneManager::get().sceneCountInBuildSettings() - 1)
                                      : engine::SceneManager::get().activeScene().buildIndex();
    co_await OnStepPhase();
    engine::SceneManager::get().loadScene(scene);
    co_await engine::nextFrame();
    co_await MenuUp(&up);
  }
  ReferenceManger* r = ReferenceManger::Instance;
  C_GameManager* gm = C_GameManager::Instance();
  if (!up) {
    engine::log::error("autoplay: no level came up");
    co_return;
  }
  result->level = ReferenceManger::CurrentLevelNum();
  result->vehicle = nameOf(r->type);
  result->carLevel = r->playerPrefManager->LoadCarLevel(r->carName);
  result->slingLevel = r->playerPrefManager->LoadSlingShotProgress().minDrag;
  result->steer = setup.steer;
  // The scene has not been replaced (a weak reference: the next scene's registry may reuse the address).
  const engine::Ref<ReferenceManger> scene(r);
  auto still = [&scene] { return static_cast<bool>(scene); };

  C_CarController* car = gm->playerVehicle.get();
  DragAndLaunch3D* drag = car ? car->getComponent<DragAndLaunch3D>() : nullptr;
  if (!drag) co_return;
  // The distance counter measures from where the vehicle stands now.
  float zoneX = 0.f;
  if (engine::GameObject* zone = engine::SceneManager::get().findWithTag("LevelComplete")) {
    zoneX = zone->transform().position().x;
    const engine::Vec3 from = car->transform().position();
    const auto* trigger = zone->getComponent<engine::Collider>();
    result->finishAt = glm::length((trigger ? trigger->closestPoint(from) : zone->transform().position()) - from);
  }

  co_await OnStepPhase();
  if (!still()) co_return;
  r->uiManager->TapToStart();
  double deadline = now() + kMenuTimeout;
  co_await engine::until([&] { return now() > deadline || !still() || ReferenceManger::runState == RunState::Armed; });
  if (!still() || ReferenceManger::runState != RunState::Armed) co_return;

  // The full pull straight back, held, and let go.
  const engine::Vec3 end = drag->originalPosition + engine::Vec3(0, 0, -(drag->dragLimitZ + kFullPullPast));
  engine::Input::queuePointer(engine::PointerAction::Down, screenOf(car->transform().position() + engine::Vec3(0, 0.8f, 0)));
  co_await engine::nextFrame();
  if (!still()) co_return;
  const engine::Vec3 from = drag->startPoint;
  for (int i = 1; i <= kPullFrames; ++i) {
    engine::Input::queuePointer(engine::PointerAction::Move,
                                screenOf(from + (end - from) * (static_cast<float>(i) / kPullFrames)));
    co_await engine::nextFrame();
    if (!still()) co_return;
  }
  for (int i = 0; i < kHoldFrames; ++i) co_await engine::nextFrame();
  engine::Input::queuePointer(engine::PointerAction::Up, screenOf(end));

  // The flight (steering while in the air), the panel, and its collect button.
  deadline = now() + kRunTimeout;
  double flyingSince = -1.;
  auto panelUp = [] {
    const LevelComplete* panel = LevelComplete::Instace;
    return panel && panel->collectButton && panel->collectButton->gameObject().activeInHierarchy();
  };
  while (now() <= deadline && still() && !panelUp()) {
    if (setup.steer == AutoSteer::Finish) {
      const bool flying = ReferenceManger::runState == RunState::Flying;
      if (flying && flyingSince < 0.) flyingSince = now();
      press(flying && now() - flyingSince >= kSteerAfter ? steerKey(*car, zoneX) : std::string());
    }
    co_await engine::nextFrame();
  }
  press("");
  LevelComplete* panel = LevelComplete::Instace;
  if (!still() || !panelUp()) {
    engine::log::error("autoplay: run {} did not reach the payout", result->run);
    co_return;
  }
  result->distance = r->distanceCounter ? r->distanceCounter->distance : 0.f;
  result->coins = StuntManager::coinsCollected;
  result->finished = panel->levelFinished();
  // The next run's values go to the store before the collect loads the next scene, so that scene
  // starts with them (a finished level would move the progression on; a fixed level loads again).
  if (result->run < runs) ApplySetup(setupOf(result->run + 1));
  co_await OnStepPhase();
  if (!still() || LevelComplete::Instace != panel) co_return;
  panel->collectButton->press();
  result->payout = panel->totalAmount;
  result->completed = true;
  co_await engine::until([&] { return !still(); });
}

}  // namespace game
