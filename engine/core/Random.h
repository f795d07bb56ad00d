#pragma once
// Process-wide seeded random numbers; a fixed seed makes headless runs repeatable.
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class Random {
 public:
  static void seed(std::uint64_t seed);
  static float value();                      // [0, 1]
  static float range(float min, float max);  // [min, max]
  static int range(int min, int maxExclusive);
  static Vec3 insideUnitSphere();
  static Vec3 onUnitSphere();
  static Vec2 insideUnitCircle();
};

}  // namespace engine
