/*
 * Draws numbers and random points from one shared 64-bit Mersenne Twister with a fixed default
 * seed. The sequence depends on the order of calls, and there is no locking.
 */
#include "engine/core/Random.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace engine {

static std::mt19937_64& rng() {
  static std::mt19937_64 r(12345);
  return r;
}
void Random::seed(std::uint64_t s) { rng().seed(s); }
// Divides the top 53 bits by 2^53 - 1, so both 0 and 1 are possible.
float Random::value() { return static_cast<float>(static_cast<double>(rng()() >> 11) * (1.0 / 9007199254740991.0)); }
float Random::range(float min, float max) { return min + (max - min) * value(); }
int Random::range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Widened first, because a span such as -2000000000 to 2000000000 overflows int.
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
  return static_cast<int>(min + static_cast<std::int64_t>(rng()() % span));
}
Vec3 Random::onUnitSphere() {
  // Equal slices of height have equal area on a sphere, so a uniform z spreads points evenly.
  float z = range(-1.f, 1.f);
  float a = range(0.f, 2.f * Mathf::PI);
  float r = std::sqrt(std::max(0.f, 1.f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}
// Volume grows with the cube of the radius; without the cube root, points would crowd the centre.
Vec3 Random::insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }
Vec2 Random::insideUnitCircle() {
  float a = range(0.f, 2.f * Mathf::PI);
  float r = std::sqrt(value());
  return {r * std::cos(a), r * std::sin(a)};
}

}  // namespace engine
