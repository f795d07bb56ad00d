#include "game/levelend/AutoPlayer.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "game/economy/DistanceCounter.h"
#include "game/economy/UserPrefs.h"
#include "game/flow/C_GameManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/launch/DragAndLaunch3D.h"
#include "game/levelend/LevelComplete.h"
#include "game/stunts/StuntManager.h"
#include "game/vehicle/C_CarController.h"

namespace game {

namespace {

constexpr int kPullFrames = 30;  // frames of the pointer moving back
constexpr int kHoldFrames = 45;  // frames held at full pull before letting go
constexpr float kFullPullPast = 2.f;  // m past the drag limit

double now() { return engine::Time::time(); }

}  // namespace

void AutoPlayer::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("runs", &AutoPlayer::runs);
  f.field("played", &AutoPlayer::played);
}

void AutoPlayer::Begin(int count) {
  AutoPlayer* player = Instance();
  player->runs = count;
}

std::string AutoPlayer::line(const AutoRun& r) {
  nlohmann::json j = {{"run", r.run},           {"level", r.level},   {"distance", r.distance},
                      {"coins", r.coins},       {"payout", r.payout}, {"finished", r.finished},
                      {"completed", r.completed}, {"seconds", r.simSeconds}};
  return j.dump();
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

engine::Routine AutoPlayer::OneRun(AutoRun* result) {
  // A level in its menu, with the play vehicle on the slingshot.
  double deadline = now() + kMenuTimeout;
  co_await engine::until([&] {
    const ReferenceManger* r = ReferenceManger::Instance;
    const C_GameManager* gm = C_GameManager::Instance();
    return now() > deadline || (r && r->uiManager && ReferenceManger::runState == RunState::Menu && gm &&
                                gm->playerVehicle && r->playerPrefManager);
  });
  co_await engine::seconds(0.5f);
  ReferenceManger* r = ReferenceManger::Instance;
  C_GameManager* gm = C_GameManager::Instance();
  if (!r || !r->uiManager || !gm || !gm->playerVehicle) {
    engine::log::error("autoplay: no level came up");
    co_return;
  }
  result->level = ReferenceManger::CurrentLevelNum();
  // The scene has not been replaced (a weak reference: the next scene's registry may reuse the address).
  const engine::Ref<ReferenceManger> scene(r);
  auto still = [&scene] { return static_cast<bool>(scene); };

  r->uiManager->TapToStart();
  deadline = now() + kMenuTimeout;
  co_await engine::until([&] { return now() > deadline || !still() || ReferenceManger::runState == RunState::Armed; });
  if (!still() || ReferenceManger::runState != RunState::Armed) co_return;

  // The full pull straight back, held, and let go.
  C_CarController* car = gm->playerVehicle.get();
  DragAndLaunch3D* drag = car ? car->getComponent<DragAndLaunch3D>() : nullptr;
  if (!drag) co_return;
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

  // The flight, the panel, and its collect button.
  deadline = now() + kRunTimeout;
  co_await engine::until([&] {
    const LevelComplete* panel = LevelComplete::Instace;
    return now() > deadline || !still() ||
           (panel && panel->collectButton && panel->collectButton->gameObject().activeInHierarchy());
  });
  LevelComplete* panel = LevelComplete::Instace;
  if (!still() || !panel || !panel->collectButton) {
    engine::log::error("autoplay: run {} did not reach the payout", result->run);
    co_return;
  }
  result->distance = r->distanceCounter ? r->distanceCounter->distance : 0.f;
  result->coins = StuntManager::coinsCollected;
  result->finished = panel->levelFinished();
  panel->collectButton->press();
  result->payout = panel->totalAmount;
  result->completed = true;
  co_await engine::until([&] { return !still(); });
}

}  // namespace game
