/*
 * Drives the look of an aiming line: its points, its scrolling texture and the hue of its glow.
 * start() finds the line renderer and records the emission colour of the shared material; until
 * the renderer is found, the other methods return at once. Each hue shift starts from that
 * recorded colour, so repeated calls do not add up.
 */
#include "game/launch/DirectionPointer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/RendererComponent.h"

namespace game {
namespace {

struct Hsv {
  float h, s, v;  // hue in [0, 1)
};

// The largest channel picks the part of the colour circle, counted in sixths. Pure green gives (0
// - 0) / 1 + 2 = 2, then 2 / 6 = 0.333. A grey has no spread between channels, so its hue and
// saturation are 0.
Hsv toHsv(const engine::Color& c) {
  const float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b}), d = mx - mn;
  float h = 0.f;
  if (d > 0.f) {
    if (mx == c.r)
      h = std::fmod((c.g - c.b) / d, 6.f);
    else if (mx == c.g)
      h = (c.b - c.r) / d + 2.f;
    else
      h = (c.r - c.g) / d + 4.f;
    h /= 6.f;
    if (h < 0.f) h += 1.f;
  }
  return {h, mx > 0.f ? d / mx : 0.f, mx};
}

engine::Color fromHsv(Hsv c, float alpha) {
  // A hue of -0.1 becomes 0.9, so callers may shift it past either end.
  float h = c.h - std::floor(c.h);  // hue wraps round
  const float k = h * 6.f, f = k - std::floor(k);
  const float p = c.v * (1.f - c.s), q = c.v * (1.f - c.s * f), t = c.v * (1.f - c.s * (1.f - f));
  switch (static_cast<int>(std::floor(k)) % 6) {
    case 0: return {c.v, t, p, alpha};
    case 1: return {q, c.v, p, alpha};
    case 2: return {p, c.v, t, alpha};
    case 3: return {p, q, c.v, alpha};
    case 4: return {t, p, c.v, alpha};
    default: return {c.v, p, q, alpha};
  }
}

}  // namespace

void DirectionPointer::describe(engine::Fields& f) {
  Behaviour::describe(f);
  f.field("pointer", &DirectionPointer::pointer);
  f.field("scrollSpeed", &DirectionPointer::scrollSpeed);
  f.field("initialized", &DirectionPointer::initialized);
}

void DirectionPointer::start() {
  pointer = getComponent<engine::LineRenderer>();
  rend = pointer.get();
  if (!pointer) {
    engine::log::error("DirectionPointer: no line renderer on '{}'", name());
    return;
  }
  if (auto m = rend->sharedMaterial()) originalColor = m->getColor("_EmissionColor");
  initialized = true;
}

void DirectionPointer::fixedUpdate() {
  if (!initialized) return;
  const float t = static_cast<float>(engine::Time::time());
  rend->getPropertyBlock(propBlock);
  // The last two values are the texture offset, which grows with time: a speed of -5 gives -10
  // after 2 s.
  propBlock.setVector("_MainTex_ST", {1.f, 1.f, t * scrollSpeed.x, t * scrollSpeed.y});
  rend->setPropertyBlock(propBlock);
}

void DirectionPointer::SetColorDeviation(float val) {
  if (!initialized) return;
  Hsv c = toHsv(originalColor);
  // May go below zero, which fromHsv() wraps; a val of 2 lowers the hue by 0.2.
  c.h -= val / 10.f;
  if (engine::Material* m = rend->material()) m->setColor("_EmissionColor", fromHsv(c, originalColor.a));
}

void DirectionPointer::SetPosition(int index, const engine::Vec3& position) {
  if (!initialized) return;
  pointer->setPosition(index, position);
}

}  // namespace game
