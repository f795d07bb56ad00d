#pragma once
// Frame and fixed-step time of the current engine. Scaled time (deltaTime, time) is frame time ×
// time scale; a time scale of 0 freezes it and stops fixed steps.
#include <cstdint>

namespace engine {

class Time {
 public:
  static float deltaTime();          // s; the fixed step inside fixedUpdate
  static float unscaledDeltaTime();  // s
  static float fixedDeltaTime();     // s, default 0.02
  static void setFixedDeltaTime(float s);
  static double time();              // s of scaled time since start
  static double unscaledTime();      // s of real (frame) time since start
  static double fixedTime();         // s of simulated fixed time
  static float timeScale();
  static void setTimeScale(float scale);  // clamped to >= 0
  static std::uint64_t frameCount();
  static int targetFrameRate();      // frames per second; <= 0: unbounded
  static void setTargetFrameRate(int fps);
  static int maxFixedStepsPerFrame();
  static void setMaxFixedStepsPerFrame(int n);
  static float maximumDeltaTime();   // a longer frame is clamped to this (s)
  static bool inFixedTimeStep();
};

}  // namespace engine
