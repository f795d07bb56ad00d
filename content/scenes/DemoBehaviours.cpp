#include "content/scenes/DemoBehaviours.h"

#include <nlohmann/json.hpp>

#include "engine/platform/PlayerPrefs.h"

#include "engine/input/Input.h"

namespace content {

using namespace engine;

void SessionCounter::awake() {
  sessions = PlayerPrefs::getInt("sessions", 0) + 1;
  PlayerPrefs::setInt("sessions", sessions);
  log::info("Session {}", sessions);
}

void SessionCounter::inspect(nlohmann::json& out) const {
  Behaviour::inspect(out);
  out["sessions"] = sessions;
}

void StartupLoader::start() { startRoutine(boot()); }

Routine StartupLoader::boot() {
  co_await seconds(delay);
  loading = true;
  log::info("Start-up done; loading scene {}", nextScene);
  SceneManager::get().loadSceneAsync(nextScene);
}

void StartupLoader::inspect(nlohmann::json& out) const {
  Behaviour::inspect(out);
  out["delay"] = delay;
  out["nextScene"] = nextScene;
  out["loading"] = loading;
}

void Spinner::start() {
  Tween::to<float>([this] { return angle; },
                   [this](float a) {
                     angle = a;
                     transform().setLocalEulerAngles({0, a, 0});
                   },
                   360.f, period)
      .setEase(Ease::Linear)
      .setLoops(-1, LoopType::Restart)
      .setTarget(static_cast<const Object*>(this));
}

void Spinner::inspect(nlohmann::json& out) const {
  Behaviour::inspect(out);
  out["period"] = period;
  out["angle"] = angle;
}

void Bobber::start() {
  Vec3 top = transform().localPosition() + Vec3(0, height, 0);
  Tween::moveLocal(transform(), top, halfPeriod).setEase(Ease::InOutSine).setLoops(-1, LoopType::Yoyo);
}

void Bobber::inspect(nlohmann::json& out) const {
  Behaviour::inspect(out);
  out["height"] = height;
  out["halfPeriod"] = halfPeriod;
}

int Counter::totalCounted = 0;

void Counter::start() { startRoutine(tick()); }

Routine Counter::tick() {
  for (;;) {
    co_await seconds(1.f);
    ++count;
    ++totalCounted;
    log::info("Counter {}", count);
  }
}

void Counter::inspect(nlohmann::json& out) const {
  Behaviour::inspect(out);
  out["count"] = count;
}

void InputProbe::update() {
  if (Input::pointerDown()) {
    ++downs;
    lastDown = Input::pointerPosition();
  }
  if (Input::pointerUp()) {
    ++ups;
    lastUp = Input::pointerPosition();
  }
  if (Input::pointerHeld() && !Input::pointerDown() && Input::pointerDelta() != Vec2(0, 0)) ++moves;
  if (Input::keyDown("Space")) ++spaces;
}

void InputProbe::inspect(nlohmann::json& out) const {
  Behaviour::inspect(out);
  out["downs"] = downs;
  out["ups"] = ups;
  out["moves"] = moves;
  out["spaces"] = spaces;
  out["lastDown"] = {lastDown.x, lastDown.y};
  out["lastUp"] = {lastUp.x, lastUp.y};
}

}  // namespace content
