#pragma once
// The engine's time state behind engine::Time.
#include <cstdint>

namespace engine {

struct Clock {
  float deltaTime = 0;          // scaled frame time (s)
  float unscaledDeltaTime = 0;  // real frame time (s)
  float fixedDeltaTime = 0.02f;
  double time = 0;
  double unscaledTime = 0;
  double fixedTime = 0;
  double accumulator = 0;  // scaled time not yet consumed by fixed steps
  float timeScale = 1;
  std::uint64_t frameCount = 0;
  int targetFrameRate = 60;
  int maxFixedStepsPerFrame = 8;
  float maximumDeltaTime = 1.f / 3.f;
  bool inFixedStep = false;
};

}  // namespace engine
