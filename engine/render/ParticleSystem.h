#pragma once
// Particle effects: emitted at a rate, in bursts or on demand from a shape, moved by their speed and
// gravity, sized and coloured over their life, drawn as camera-facing quads. Simulated in update (also
// headless, so their state can be tested); playOnAwake plays whenever the object is enabled, and
// disabling clears them.
#include <cstdint>
#include <vector>

#include "engine/core/Enums.h"
#include "engine/render/Gradient.h"
#include "engine/render/RendererComponent.h"

namespace engine {

enum class SimulationSpace { Local, World };
enum class EmitterShape { Point, Sphere, Hemisphere, Cone, Box };

struct ParticleBurst {
  float time = 0;          // s into each cycle
  int count = 10;
  int cycles = 1;          // repetitions within a cycle
  float interval = 0.1f;   // s between repetitions
};

struct Particle {
  Vec3 position{0};  // m, in the simulation space
  Vec3 velocity{0};  // m/s, in the simulation space
  float age = 0;       // s
  float lifetime = 1;  // s
  float startSize = 1; // m
  Color startColor;
  float rotation = 0;         // deg, around the view axis
  float angularVelocity = 0;  // deg/s
};

class ParticleSystem : public RendererComponent {
  ENGINE_COMPONENT(ParticleSystem)
 public:
  ParticleSystem();

  // Main.
  float duration = 5.f;  // s, length of one cycle
  bool looping = true;
  bool playOnAwake = true;
  FloatRange startLifetime{5.f};  // s
  FloatRange startSpeed{5.f};     // m/s along the shape's direction
  FloatRange startSize{1.f};      // m
  FloatRange startRotation{0.f};  // deg
  FloatRange angularVelocity{0.f};  // deg/s
  Color startColor = Colors::white;
  Color startColorMax = Colors::white;  // a random colour between the two
  bool randomColorBetween = false;
  Gradient startColorGradient;  // non-empty: each particle takes the colour at a random point (confetti)
  float gravityModifier = 0.f;  // × 9.81 m/s² downwards
  float drag = 0.f;             // 1/s, velocity damping
  SimulationSpace simulationSpace = SimulationSpace::Local;
  int maxParticles = 1000;

  // Emission.
  bool emissionEnabled = true;
  float rateOverTime = 10.f;  // particles/s
  std::vector<ParticleBurst> bursts;

  // Shape, in the object's local frame; particles leave along +z (cones open around it).
  EmitterShape shape = EmitterShape::Cone;
  float shapeAngle = 25.f;   // deg, cone half-angle
  float shapeRadius = 1.f;   // m
  Vec3 shapeBoxSize{1, 1, 1};  // m

  // Over lifetime (normalized age 0..1).
  Curve sizeOverLifetime;        // × startSize
  Gradient colorOverLifetime;    // × startColor

  std::uint32_t randomSeed = 0;  // 0: a seed from the creation order

  void play();  // restarts the cycle when stopped
  void stop(bool clearParticles = false);  // stops emitting; living particles finish unless cleared
  void clear();
  void emit(int count);
  void simulate(float dt);  // advances by dt seconds (update calls it with the scaled delta)

  bool isPlaying() const { return playing_; }
  bool isEmitting() const;
  int particleCount() const { return static_cast<int>(particles_.size()); }
  float time() const { return cycleTime_; }  // s into the current cycle
  const std::vector<Particle>& particles() const { return particles_; }
  // Current size and colour of a particle.
  float sizeOf(const Particle& p) const;
  Color colorOf(const Particle& p) const;

  RenderKind kind() const override { return RenderKind::Particles; }
  Bounds worldBounds() const override;
  bool hasGeometry() const override { return !particles_.empty(); }
  static void describe(Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  float random01();
  void spawn();
  void emitBursts(float from, float to);

  std::vector<Particle> particles_;
  bool playing_ = false;
  float cycleTime_ = 0.f;
  float emitAccumulator_ = 0.f;
  bool firstStep_ = false;
  std::uint64_t rng_ = 0;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::SimulationSpace, {engine::SimulationSpace::Local, "Local"},
                  {engine::SimulationSpace::World, "World"})
ENGINE_ENUM_NAMES(engine::EmitterShape, {engine::EmitterShape::Point, "Point"}, {engine::EmitterShape::Sphere, "Sphere"},
                  {engine::EmitterShape::Hemisphere, "Hemisphere"}, {engine::EmitterShape::Cone, "Cone"},
                  {engine::EmitterShape::Box, "Box"})
// {"time": 0, "count": 10, "cycles": 1, "interval": 0.1} (every key optional).
ENGINE_DECLARE_FIELD_CODEC(engine::ParticleBurst)
