/*
 * Animates particles that burst out from one point and then fly to another, reporting each
 * arrival. emit adds particles and an emission record counting the arrivals still due, update ages
 * the particles and runs the callbacks, and populate turns the visible ones into quads. Particles
 * refer to their record by index, so records are never erased one by one: a finished one is
 * reused, and clear drops particles and records together.
 */
#include "engine/ui/UiParticleEmitter.h"

#include "engine/ui/UiFields.h"

#include <cmath>

#include "engine/core/Time.h"
#include "engine/ui/Icons.h"

namespace engine {

// Particles are decoration and must not catch clicks meant for the widgets beneath.
UiParticleEmitter::UiParticleEmitter() : sprite(Icons::circle()) { raycastTarget = false; }

float UiParticleEmitter::random01() {
  // xorshift32: the emitter's own sequence, so UI effects never shift the game's seeded randomness.
  rng_ ^= rng_ << 13;
  // The state must not be zero, since these shifts and xors would keep it zero forever.
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // 24 bits fit a float exactly; the result runs from 0 to 1, both included.
  return static_cast<float>(rng_ & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

void UiParticleEmitter::emit(int count, Vec2 fromScreen, Vec2 toScreen, ArrivedFn onParticleArrived,
                             std::function<void()> onComplete) {
  RectTransform* rt = rectTransform();
  // With nothing to fly, completion is reported at once, inside this call, so a caller waiting for
  // it is not left hanging.
  if (!rt || count <= 0) {
    if (onComplete) onComplete();
    return;
  }
  Vec2 from = rt->screenToLocalPoint(fromScreen), to = rt->screenToLocalPoint(toScreen);
  std::size_t e = emissions_.size();
  for (std::size_t i = 0; i < emissions_.size(); ++i)
    if (emissions_[i].remaining == 0) {
      e = i;
      break;
    }
  if (e == emissions_.size()) emissions_.emplace_back();
  emissions_[e] = {count, std::move(onParticleArrived), std::move(onComplete)};
  for (int i = 0; i < count; ++i) {
    float a = random01() * 2.f * Mathf::PI;
    // Between 35% and 100% of the radius: a burstRadius of 100 gives 35 to 100, so no particle
    // stays at the centre.
    float r = burstRadius * (0.35f + 0.65f * random01());
    Particle p;
    p.start = from;
    p.burst = from + Vec2(std::cos(a), std::sin(a)) * r;
    p.end = to;
    // A negative age is a start delay. With a stagger of 0.05 the third particle starts at -0.1
    // and stays hidden until its age reaches 0.
    p.age = -stagger * static_cast<float>(i);
    // Total turn over the flight, from -60 to 60 degrees.
    p.spin = (random01() - 0.5f) * 120.f;
    p.index = i;
    p.emission = e;
    particles_.push_back(p);
  }
}

void UiParticleEmitter::emit(int count, RectTransform& from, RectTransform& to, ArrivedFn onParticleArrived,
                             std::function<void()> onComplete) {
  emit(count, from.screenRect().center(), to.screenRect().center(), std::move(onParticleArrived), std::move(onComplete));
}

// Flights still under way end silently: neither their arrival nor their completion callbacks run.
void UiParticleEmitter::clear() {
  particles_.clear();
  emissions_.clear();
}

void UiParticleEmitter::update() {
  float dt = useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  float total = burstDuration + flyDuration;
  // Arrivals may emit more particles or clear the emitter: collect them first, call afterwards.
  std::vector<std::pair<int, std::size_t>> arrived;
  for (std::size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= total) {
      arrived.push_back({p.index, p.emission});
      // The last particle fills the gap, and i stays put because that one has not been aged yet.
      particles_[i] = particles_.back();
      particles_.pop_back();
    } else {
      ++i;
    }
  }
  for (auto [index, e] : arrived) {
    // An earlier callback in this loop may have cleared the emitter.
    if (e >= emissions_.size()) continue;
    Emission& em = emissions_[e];
    // Called through a copy, because the callback may emit and so move or replace the records. For
    // the same reason the count below is reached by index and not through em.
    ArrivedFn fn = em.arrived;
    if (fn) fn(index);
    // Completion follows the last arrival: an emission of 3 counts 2, 1, 0 and then completes.
    if (e < emissions_.size() && emissions_[e].remaining > 0 && --emissions_[e].remaining == 0) {
      // Moved out before the call, since the record now counts as free and done may itself emit
      // into it.
      auto done = std::move(emissions_[e].complete);
      emissions_[e].arrived = {};
      if (done) done();
    }
  }
}

void UiParticleEmitter::populate(UiMesh& mesh) {
  Rect uv = sprite ? sprite.uv : Rect{0, 0, 1, 1};
  for (const Particle& p : particles_) {
    if (p.age < 0.f) continue;
    Vec2 pos;
    float scale = 1.f, angle = 0.f;
    if (p.age < burstDuration) {
      float t = evaluateEase(burstEase, p.age / std::max(burstDuration, 1e-4f));
      pos = glm::mix(p.start, p.burst, t);
      scale = 0.5f + 0.5f * t;
    } else {
      float t = evaluateEase(flyEase, Mathf::clamp01((p.age - burstDuration) / std::max(flyDuration, 1e-4f)));
      pos = glm::mix(p.burst, p.end, t);
      // Unclamped, so an ease that overshoots 1 carries the size past endScale as well.
      scale = Mathf::lerpUnclamped(1.f, endScale, t);
      // The turn starts from 0 with the flight, so there is no jump in angle after the burst.
      angle = p.spin * t * Mathf::Deg2Rad;
    }
    Vec2 h = particleSize * 0.5f * scale;
    float c = std::cos(angle), s = std::sin(angle);
    auto corner = [&](float x, float y) { return pos + Vec2(c * x - s * y, s * x + c * y); };
    // Texture v grows downwards while the mesh is y-up, so the bottom corners take uv.y +
    // uv.height.
    std::uint32_t bl = mesh.vertex(corner(-h.x, -h.y), {uv.x, uv.y + uv.height}, color);
    std::uint32_t tl = mesh.vertex(corner(-h.x, h.y), {uv.x, uv.y}, color);
    std::uint32_t tr = mesh.vertex(corner(h.x, h.y), {uv.x + uv.width, uv.y}, color);
    std::uint32_t br = mesh.vertex(corner(h.x, -h.y), {uv.x + uv.width, uv.y + uv.height}, color);
    mesh.quad(bl, tl, tr, br);
  }
}

UiDrawState UiParticleEmitter::drawState() {
  UiDrawState s;
  s.texture = sprite.texture.get();
  return s;
}

void UiParticleEmitter::describe(Fields& f) {
  Graphic::describe(f);
  f.field("sprite", &UiParticleEmitter::sprite);
  f.field("particleSize", &UiParticleEmitter::particleSize, "px");
  f.field("burstRadius", &UiParticleEmitter::burstRadius, "px");
  f.field("burstDuration", &UiParticleEmitter::burstDuration, "s");
  f.field("flyDuration", &UiParticleEmitter::flyDuration, "s");
  f.field("stagger", &UiParticleEmitter::stagger, "s");
  f.field("endScale", &UiParticleEmitter::endScale);
  f.field("useUnscaledTime", &UiParticleEmitter::useUnscaledTime);
  f.observe("aliveCount", &UiParticleEmitter::aliveCount);
}

}  // namespace engine
