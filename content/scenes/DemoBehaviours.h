#pragma once
// Small behaviours of the start-up scene and the placeholder level: a boot routine that moves on to
// the first level, tween-driven motion, a seconds counter and an input probe. Their fields are
// inspectable, so automation runs can check the game is alive and hearing its input.
#include <string>

#include "engine/core/Core.h"

namespace content {

// Counts the app's launches in the store ("sessions"); saved by the quit path, not explicitly.
class SessionCounter final : public engine::Behaviour {
  ENGINE_COMPONENT(SessionCounter)
 public:
  int sessions = 0;
  static void describe(engine::Fields& f);

 protected:
  void awake() override;
};

// Waits `delay` seconds after start, then loads the scene of the player's current level
// asynchronously (levels past the last scene wrap around).
class StartupLoader final : public engine::Behaviour {
  ENGINE_COMPONENT(StartupLoader)
 public:
  float delay = 1.f;  // s of scaled time
  int level = 0;      // the current level number read when loading starts
  int nextScene = 0;  // the build index it loads
  bool loading = false;
  static void describe(engine::Fields& f);

 protected:
  void start() override;

 private:
  engine::Routine boot();
};

// Turns about its local y axis, one turn per `period`, forever (an infinite linear tween).
class Spinner final : public engine::Behaviour {
  ENGINE_COMPONENT(Spinner)
 public:
  float period = 2.f;  // s per turn
  float angle = 0.f;   // deg, current
  static void describe(engine::Fields& f);

 protected:
  void start() override;
};

// Moves up by `height` and back, eased, forever (a yoyo tween).
class Bobber final : public engine::Behaviour {
  ENGINE_COMPONENT(Bobber)
 public:
  float height = 1.f;    // m
  float halfPeriod = 1.f;  // s up (and as long down)
  static void describe(engine::Fields& f);

 protected:
  void start() override;
};

// Adds one to `count` every second of scaled time (a routine) and logs it.
class Counter final : public engine::Behaviour {
  ENGINE_COMPONENT(Counter)
 public:
  int count = 0;
  static int totalCounted;  // over every Counter of the process
  static void describe(engine::Fields& f);

 protected:
  void start() override;

 private:
  engine::Routine tick();
};

// Scales up to `scale` and back, eased, forever (the start-up logo's pulse).
class Pulse final : public engine::Behaviour {
  ENGINE_COMPONENT(Pulse)
 public:
  float scale = 1.2f;       // times the scale it starts at
  float halfPeriod = 0.5f;  // s up (and as long down)
  static void describe(engine::Fields& f);

 protected:
  void start() override;
};

// Records what reaches the game as input: pointer presses and releases, drags, the Space key.
class InputProbe final : public engine::Behaviour {
  ENGINE_COMPONENT(InputProbe)
 public:
  int downs = 0;
  int ups = 0;
  int moves = 0;   // frames in which a held pointer moved
  int spaces = 0;  // Space key presses
  engine::Vec2 lastDown{-1, -1};  // px
  engine::Vec2 lastUp{-1, -1};    // px
  static void describe(engine::Fields& f);

 protected:
  void update() override;
};

}  // namespace content
