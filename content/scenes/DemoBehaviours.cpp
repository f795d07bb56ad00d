/*
 * Independent behaviours that start their own work in awake or start, or poll input every frame.
 * SessionCounter records the launch, and StartupLoader waits, turns the player's level into a
 * build index and requests that scene. The motion behaviours each set up one endless tween, while
 * Counter runs an endless routine. The describe methods first add the base class's fields, then
 * their own, which is how tools see the state.
 */
#include "content/scenes/DemoBehaviours.h"

#include <algorithm>

#include "engine/core/Fields.h"

#include <nlohmann/json.hpp>

#include "engine/platform/PlayerPrefs.h"

#include "engine/input/Input.h"

#include "content/scenes/Scenes.h"
#include "game/economy/UserPrefs.h"

namespace content {

using namespace engine;

void SessionCounter::awake() {
  // The default of 0 makes the first launch session 1. Every awake adds one, so a second instance
  // would count the same launch again.
  sessions = PlayerPrefs::getInt("sessions", 0) + 1;
  PlayerPrefs::setInt("sessions", sessions);
  log::info("Session {}", sessions);
}

void SessionCounter::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("sessions", &SessionCounter::sessions);
}

void StartupLoader::start() { startRoutine(boot()); }

Routine StartupLoader::boot() {
  co_await seconds(delay);
  // The player's current level, from the process-wide preferences when they are up, else the store.
  const game::UserPrefs* prefs = game::UserPrefs::Instance();
  level = prefs ? prefs->currentLevelNum : PlayerPrefs::getInt("levelNum", 1);
  // The start-up scene is taken off the count, so eight scenes give seven levels. The lower bound
  // of 1 keeps the level count positive even with an empty build list.
  nextScene = sceneOfLevel(level, std::max(1, SceneManager::get().sceneCountInBuildSettings() - 1));
  // Set after level and nextScene, so whoever sees it true can read both.
  loading = true;
  log::info("Start-up done; level {}: loading scene {}", level, nextScene);
  SceneManager::get().loadSceneAsync(nextScene);
}

void StartupLoader::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("delay", &StartupLoader::delay, "s");
  f.observe("level", &StartupLoader::level);
  f.observe("nextScene", &StartupLoader::nextScene);
  f.observe("loading", &StartupLoader::loading);
}

void Spinner::start() {
  // Linear easing and a restart make the turn seamless, since 360 and 0 degrees are the same
  // orientation.
  Tween::to<float>([this] { return angle; },
                   [this](float a) {
                     angle = a;
                     // Replaces the whole local rotation: an x or z tilt given to the object is
                     // lost.
                     transform().setLocalEulerAngles({0, a, 0});
                   },
                   360.f, period)
      .setEase(Ease::Linear)
      .setLoops(-1, LoopType::Restart)
      .setTarget(static_cast<const Object*>(this));
}

void Spinner::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("period", &Spinner::period, "s");
  f.observe("angle", &Spinner::angle, "deg");
}

void Bobber::start() {
  // Measured from the local position at start, so the bob is relative to the parent.
  Vec3 top = transform().localPosition() + Vec3(0, height, 0);
  Tween::moveLocal(transform(), top, halfPeriod).setEase(Ease::InOutSine).setLoops(-1, LoopType::Yoyo);
}

void Bobber::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("height", &Bobber::height, "m");
  f.field("halfPeriod", &Bobber::halfPeriod, "s");
}

void Pulse::start() {
  // A starting scale of 2 with the default factor pulses between 2 and 2.4.
  Tween::scale(transform(), transform().localScale() * scale, halfPeriod).setEase(Ease::InOutSine).setLoops(-1, LoopType::Yoyo);
}

void Pulse::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("scale", &Pulse::scale);
  f.field("halfPeriod", &Pulse::halfPeriod, "s");
}

int Counter::totalCounted = 0;

void Counter::start() { startRoutine(tick()); }

Routine Counter::tick() {
  for (;;) {
    // The wait comes first, so count stays 0 for the first second.
    co_await seconds(1.f);
    ++count;
    // Static, and not reset here, so it carries on when a new scene brings a new Counter.
    ++totalCounted;
    log::debug("Counter {}", count);
  }
}

void Counter::describe(Fields& f) {
  Behaviour::describe(f);
  f.observe("count", &Counter::count);
  f.global("totalCounted", &Counter::totalCounted);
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
  // The press frame is left out, so a jump of the pointer to the pressed point doesn't count as a
  // drag.
  if (Input::pointerHeld() && !Input::pointerDown() && Input::pointerDelta() != Vec2(0, 0)) ++moves;
  if (Input::keyDown("Space")) ++spaces;
}

void InputProbe::describe(Fields& f) {
  Behaviour::describe(f);
  f.observe("downs", &InputProbe::downs);
  f.observe("ups", &InputProbe::ups);
  f.observe("moves", &InputProbe::moves);
  f.observe("spaces", &InputProbe::spaces);
  f.observe("lastDown", &InputProbe::lastDown, "px");
  f.observe("lastUp", &InputProbe::lastUp, "px");
}

}  // namespace content
