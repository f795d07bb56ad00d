#pragma once
// Low-poly decoration props, appended into merged meshes so that a level's props draw in a few
// calls: vertex colours carry the palette, one white material shades them all, and what glows
// (the night level's neon) goes into a second mesh with an emissive material.
#include <cstdint>
#include <string>

#include "content/levels/LevelPlan.h"
#include "engine/render/Mesh.h"

namespace content {

// A small deterministic generator (xorshift), so that a level looks the same every load.
class LevelRng {
 public:
  explicit LevelRng(std::uint32_t seed) : s_(seed * 2654435761u + 0x9e3779b9u) {
    if (s_ == 0) s_ = 1;
  }
  float next() {  // [0, 1)
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return static_cast<float>(s_ >> 8) / 16777216.f;
  }
  float range(float a, float b) { return a + (b - a) * next(); }

 private:
  std::uint32_t s_;
};

// Appends one prop of `kind` placed by `m` (its foot at the origin, up +y). False for an unknown kind.
bool appendProp(engine::Mesh& solid, engine::Mesh& glow, const std::string& kind, const engine::Mat4& m,
                const LevelPalette& palette, LevelRng& rng);
// The kinds appendProp knows, for error messages.
const char* propKinds();

// The same colour a little lighter or darker (t in [-1, 1]).
engine::Color shade(engine::Color c, float t);

}  // namespace content
