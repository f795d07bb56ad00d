/*
 * Emits, moves and retires particles on the CPU and reports their size, colour and bounds. Each
 * update passes the frame time to simulate, which first ages and moves the living particles, then
 * removes the expired ones, and only then emits new ones by rate and by burst. All emission goes
 * through emit, which enforces the particle cap, and spawn, which rolls the start values.
 * Positions are kept in local or world space depending on simulationSpace, so spawn, gravity and
 * worldBounds each have to convert accordingly.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/Fields.h"
#include "engine/render/ObjectReader.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/render/RenderQuality.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

constexpr int kMaxBurst = 100000;  // particles or repetitions of one burst read from data

// One material instance is shared by all systems that keep the default, so changing it changes
// them all.
std::shared_ptr<Material> defaultParticleMaterial() {
  static std::shared_ptr<Material> m = Material::createEffect("Default-Particle");
  return m;
}

std::uint32_t nextSeed() {
  static std::uint32_t counter = 0;
  // The multiplier is odd, so the 32-bit product takes a different value on each call until the
  // counter itself wraps.
  return 0x9E3779B9u * ++counter;
}

}  // namespace

ParticleSystem::ParticleSystem() {
  useEffectDefaults(defaultParticleMaterial());
}

// Returns a value in [0, 1) from an xorshift generator with a final multiplication. The top 24
// bits are kept because a float can hold that many exactly, so rounding cannot reach 1.
float ParticleSystem::random01() {
  // Seeds on first use, while the state is 0. The extra bit 32 keeps the state non-zero, since
  // xorshift would never leave zero.
  if (rng_ == 0) rng_ = (randomSeed ? randomSeed : nextSeed()) | 0x100000000ull;
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  return static_cast<float>((rng_ * 2685821657736338717ull) >> 40) / static_cast<float>(1ull << 24);
}

void ParticleSystem::onEnable() {
  RendererComponent::onEnable();
  if (playOnAwake) {
    // play returns at once while playing_ is set, so it is cleared to force a fresh cycle.
    playing_ = false;
    play();
  }
}

void ParticleSystem::onDisable() {
  RendererComponent::onDisable();
  playing_ = false;
  particles_.clear();
}

void ParticleSystem::update() { simulate(Time::deltaTime()); }

// Does nothing while already playing; a restart needs stop first. Living particles are kept.
void ParticleSystem::play() {
  if (playing_) return;
  playing_ = true;
  cycleTime_ = 0.f;
  emitAccumulator_ = 0.f;
  firstStep_ = true;
}

// Without clearParticles the living particles carry on, because simulate moves them before it
// checks playing_.
void ParticleSystem::stop(bool clearParticles) {
  playing_ = false;
  if (clearParticles) particles_.clear();
}

void ParticleSystem::clear() { particles_.clear(); }

bool ParticleSystem::isEmitting() const { return playing_ && (looping || cycleTime_ < duration); }

void ParticleSystem::emit(int count) {
  // The quality level's budget caps how many live at once.
  const float budget = std::clamp(RenderQuality::active().particleBudget, 0.f, 1.f);
  // A positive maxParticles always leaves room for at least one: 1000 at budget 0.5 gives 500, and
  // 1 at budget 0.1 still gives 1. Particles beyond the cap are dropped, not postponed.
  const int cap = maxParticles > 0 ? std::max(1, static_cast<int>(std::lround(maxParticles * budget))) : 0;
  for (int i = 0; i < count && particleCount() < cap; ++i) spawn();
}

// Each random01 call advances the same sequence, so adding or removing one changes what follows
// for a given randomSeed.
void ParticleSystem::spawn() {
  Vec3 pos(0), dir(0, 0, 1);
  switch (shape) {
    case EmitterShape::Point: break;
    case EmitterShape::Sphere:
    case EmitterShape::Hemisphere: {
      // A uniform z with a uniform angle spreads directions evenly over the sphere; the hemisphere
      // folds the lower half up to +z.
      float z = random01() * 2.f - 1.f, a = random01() * 2.f * Mathf::PI;
      float r = std::sqrt(std::max(0.f, 1.f - z * z));
      dir = Vec3(r * std::cos(a), r * std::sin(a), shape == EmitterShape::Hemisphere ? std::fabs(z) : z);
      // The cube root fills the volume evenly; a plain random radius would crowd the centre.
      pos = dir * shapeRadius * std::cbrt(random01());
      break;
    }
    case EmitterShape::Cone: {
      // The square root fills the disc evenly: a draw of 0.25 gives rho 0.5, so a quarter of the
      // particles start within half the radius.
      float a = random01() * 2.f * Mathf::PI, rho = std::sqrt(random01());
      Vec2 radial(std::cos(a), std::sin(a));
      pos = Vec3(radial * rho * shapeRadius, 0.f);
      // Directions fan out with the distance from the axis; a point cone picks within the angle.
      float tilt = shapeAngle * Mathf::Deg2Rad * (shapeRadius > 0.f ? rho : std::sqrt(random01()));
      dir = Vec3(radial * std::sin(tilt), std::cos(tilt));
      break;
    }
    case EmitterShape::Box:
      pos = (Vec3(random01(), random01(), random01()) - 0.5f) * shapeBoxSize;
      break;
  }
  Particle p;
  p.position = pos;
  p.velocity = dir * startSpeed.lerp(random01());
  // The lower limit protects the division by lifetime in sizeOf and colorOf.
  p.lifetime = std::max(1e-3f, startLifetime.lerp(random01()));
  p.startSize = startSize.lerp(random01());
  // A gradient with keys takes precedence over the one or two start colours.
  if (!startColorGradient.keys.empty())
    p.startColor = startColorGradient.evaluate(random01());
  else
    p.startColor = randomColorBetween ? Color::lerp(startColor, startColorMax, random01()) : startColor;
  p.rotation = startRotation.lerp(random01());
  p.angularVelocity = angularVelocity.lerp(random01());
  // World particles are converted once at birth and no longer follow the emitter afterwards.
  if (simulationSpace == SimulationSpace::World) {
    const Mat4& m = transform().localToWorldMatrix();
    p.position = Vec3(m * Vec4(p.position, 1.f));
    p.velocity = transform().transformDirection(p.velocity);
  }
  particles_.push_back(p);
}

void ParticleSystem::emitBursts(float from, float to) {
  for (const ParticleBurst& b : bursts)
    for (int k = 0; k < std::max(1, b.cycles); ++k) {
      float t = b.time + static_cast<float>(k) * b.interval;
      // The range is half-open, so a burst on the border of two steps fires once. A burst at 0.5
      // with interval 0.2 and 3 cycles is due at 0.5, 0.7 and 0.9; with duration 0.8 the last is
      // left out.
      if (t >= from && t < to && t < duration)
        emit(b.count > 0 ? std::max(1, static_cast<int>(std::lround(b.count * RenderQuality::active().particleBudget))) : 0);
    }
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0.f) return;
  Vec3 gravity(0, -9.81f * gravityModifier, 0);
  if (simulationSpace == SimulationSpace::Local && gravityModifier != 0.f)
    gravity = transform().inverseTransformDirection(gravity);
  // Drag 2 with a step of 0.1 keeps 0.8 of the velocity. The limit at 0 stops a large step from
  // reversing it.
  const float damping = std::max(0.f, 1.f - drag * dt);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = (p.velocity + gravity * dt) * damping;
    p.position += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
  }
  // Runs before emission, so expired particles free their places under the cap and new ones begin
  // at age 0.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  if (!playing_) return;
  float from = cycleTime_;
  float to = cycleTime_ + dt;
  // Bursts at the very start of a cycle fire on its first step.
  if (firstStep_) from = -1e-6f;
  firstStep_ = false;
  if (emissionEnabled) {
    // A one-shot system emits only for the time left: at 0.99 of duration 1, a step of 0.02 counts
    // as 0.01.
    float emitting = looping ? dt : std::clamp(duration - cycleTime_, 0.f, dt);
    emitAccumulator_ += rateOverTime * std::clamp(RenderQuality::active().particleBudget, 0.f, 1.f) * emitting;
    // The fraction is carried over. At 10 per second and steps of 0.016 each adds 0.16, so the
    // seventh reaches 1.12, emits one particle and keeps 0.12.
    int n = static_cast<int>(emitAccumulator_);
    emitAccumulator_ -= static_cast<float>(n);
    emit(n);
    emitBursts(from, to);
  }
  if (to >= duration) {
    if (looping && duration > 0.f) {
      // The first emitBursts call covered the end of the old cycle; this one covers the start of
      // the new. With duration 5, a time of 5.02 wraps to 0.02.
      to = std::fmod(to, duration);
      if (emissionEnabled) emitBursts(-1e-6f, to);
    } else {
      to = duration;
      // A one-shot system counts as playing until its last particle has died.
      if (particles_.empty()) playing_ = false;
    }
  }
  cycleTime_ = to;
}

float ParticleSystem::sizeOf(const Particle& p) const {
  // Expired particles are erased within the step, so the living ones have a ratio below 1.
  return p.startSize * sizeOverLifetime.evaluate(p.age / p.lifetime);
}

Color ParticleSystem::colorOf(const Particle& p) const {
  Color g = colorOverLifetime.evaluate(p.age / p.lifetime);
  return {p.startColor.r * g.r, p.startColor.g * g.g, p.startColor.b * g.b, p.startColor.a * g.a};
}

Bounds ParticleSystem::worldBounds() const {
  if (particles_.empty()) return {transform().position(), Vec3(0)};
  const bool local = simulationSpace == SimulationSpace::Local;
  const Mat4& m = transform().localToWorldMatrix();
  auto world = [&](const Vec3& p) { return local ? Vec3(m * Vec4(p, 1.f)) : p; };
  Bounds b{world(particles_[0].position), Vec3(0)};
  float maxSize = 0.f;
  for (const Particle& p : particles_) {
    b.encapsulate(world(p.position));
    maxSize = std::max(maxSize, sizeOf(p));
  }
  // Positions are particle centres, so the box grows by half the largest current size.
  b.extents += Vec3(maxSize * 0.5f);
  return b;
}

nlohmann::json FieldCodec<ParticleBurst, void>::write(const ParticleBurst& b) {
  return {{"time", FieldCodec<float>::write(b.time)},
          {"count", b.count},
          {"cycles", b.cycles},
          {"interval", FieldCodec<float>::write(b.interval)}};
}

bool FieldCodec<ParticleBurst, void>::read(const nlohmann::json& v, ParticleBurst& out, FieldReadContext& ctx) {
  if (!expectObject(v, ctx)) return false;
  ObjectReader r(v, ctx);
  // Reading into a local leaves `out` untouched on failure, and absent keys keep the defaults.
  // finish comes last because it rejects keys that have not been read by then.
  ParticleBurst b;
  if (!r.optional("time", b.time) || !r.count("count", b.count, 0, kMaxBurst) ||
      !r.count("cycles", b.cycles, 1, kMaxBurst) || !r.optional("interval", b.interval) || !r.finish())
    return false;
  out = b;
  return true;
}

void ParticleSystem::describe(Fields& f) {
  RendererComponent::describe(f);
  f.field("duration", &ParticleSystem::duration, "s");
  f.field("looping", &ParticleSystem::looping);
  f.field("playOnAwake", &ParticleSystem::playOnAwake);
  f.field("startLifetime", &ParticleSystem::startLifetime, "s");
  f.field("startSpeed", &ParticleSystem::startSpeed, "m/s");
  f.field("startSize", &ParticleSystem::startSize, "m");
  f.field("startRotation", &ParticleSystem::startRotation, "deg");
  f.field("angularVelocity", &ParticleSystem::angularVelocity, "deg/s");
  f.field("startColor", &ParticleSystem::startColor);
  f.field("startColorMax", &ParticleSystem::startColorMax);
  f.field("randomColorBetween", &ParticleSystem::randomColorBetween);
  f.field("startColorGradient", &ParticleSystem::startColorGradient);
  f.field("gravityModifier", &ParticleSystem::gravityModifier);
  f.field("drag", &ParticleSystem::drag, "1/s");
  f.field("simulationSpace", &ParticleSystem::simulationSpace);
  f.field("maxParticles", &ParticleSystem::maxParticles);
  f.field("emissionEnabled", &ParticleSystem::emissionEnabled);
  f.field("rateOverTime", &ParticleSystem::rateOverTime, "1/s");
  f.field("bursts", &ParticleSystem::bursts);
  f.field("shape", &ParticleSystem::shape);
  f.field("shapeAngle", &ParticleSystem::shapeAngle, "deg");
  f.field("shapeRadius", &ParticleSystem::shapeRadius, "m");
  f.field("shapeBoxSize", &ParticleSystem::shapeBoxSize, "m");
  f.field("sizeOverLifetime", &ParticleSystem::sizeOverLifetime);
  f.field("colorOverLifetime", &ParticleSystem::colorOverLifetime);
  f.field("randomSeed", &ParticleSystem::randomSeed);
  f.observe("isPlaying", &ParticleSystem::isPlaying);
  f.observe("isEmitting", &ParticleSystem::isEmitting);
  f.observe("particleCount", &ParticleSystem::particleCount);
  f.observe("time", &ParticleSystem::time, "s");
}

}  // namespace engine
