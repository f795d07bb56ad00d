// Particles, trails and lines simulated through the engine's frames, headless.
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/render/Billboards.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/TrailRenderer.h"

using namespace engine;

namespace {

// Steps the engine at a fixed 1/60 s, so the expected counts below follow from the number of
// frames: 60 frames are one second.
struct ParticleTest : ::testing::Test {
  Engine engine;
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.f / 60.f);
  }
  // A system whose particles all live `life` seconds and fly straight up at 1 m/s.
  ParticleSystem* system(float rate, float life = 10.f) {
    GameObject* go = GameObject::create("fx");
    auto* ps = go->addComponent<ParticleSystem>();
    ps->rateOverTime = rate;
    ps->startLifetime = life;
    ps->startSpeed = 1.f;
    ps->shape = EmitterShape::Point;
    // A fixed seed makes the random draws repeat from run to run.
    ps->randomSeed = 7;
    return ps;
  }
};

}  // namespace

TEST_F(ParticleTest, RateEmitsThatManyPerSecond) {
  auto* ps = system(30.f);
  EXPECT_TRUE(ps->isPlaying());  // playOnAwake
  frames(60);
  // 30 per second for 1 s. The tolerance of one allows for rounding in the summed frame times,
  // which can put a particle on either side of the border.
  EXPECT_NEAR(ps->particleCount(), 30, 1);
  frames(60);
  EXPECT_NEAR(ps->particleCount(), 60, 1);
  // This stops only the emission by rate: emit() below still adds its five. The 60 already there
  // stay, as 2.5 s is well within their 10 s life.
  ps->emissionEnabled = false;
  frames(30);
  EXPECT_NEAR(ps->particleCount(), 60, 1);
  ps->emit(5);
  EXPECT_NEAR(ps->particleCount(), 65, 1);
}

TEST_F(ParticleTest, ParticlesDieAtTheEndOfTheirLifetime) {
  // With a rate of zero, emit() is the only source and all ten particles share one age.
  auto* ps = system(0.f, 0.5f);
  ps->emit(10);
  frames(20);  // 0.33 s
  EXPECT_EQ(ps->particleCount(), 10);
  for (const Particle& p : ps->particles()) EXPECT_NEAR(p.age, 20.f / 60.f, 1e-4f);
  frames(12);  // 0.53 s
  EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, BurstsFireOncePerCycleAndLoop) {
  // Particles live 0.2 s, shorter than the gap between the two entries, so the count tells which
  // burst is alive.
  auto* ps = system(0.f, 0.2f);
  ps->duration = 1.f;
  ps->bursts.push_back({0.f, 12, 1, 0.f});
  // Three particles, fired twice, 0.1 s apart.
  ps->bursts.push_back({0.5f, 3, 2, 0.1f});  // at 0.5 and 0.6 s
  frames(1);
  EXPECT_EQ(ps->particleCount(), 12);
  frames(31);  // 0.53 s: the first burst died, the second began
  EXPECT_EQ(ps->particleCount(), 3);
  // Frame 38: the bursts of 0.5 s and 0.6 s are both within their 0.2 s, so 3 + 3 are alive.
  frames(6);  // 0.63 s
  EXPECT_EQ(ps->particleCount(), 6);
  // Frame 62: the later bursts died by 0.8 s, so these 12 can only come from the new cycle. The
  // system's time has wrapped at the duration, from 1.03 s to about 0.03 s.
  frames(24);  // 1.03 s: the next cycle's first burst
  EXPECT_EQ(ps->particleCount(), 12);
  EXPECT_LT(ps->time(), 0.1f);
}

TEST_F(ParticleTest, OneShotEndsAfterItsLastParticleAndStopLetsParticlesFinish) {
  auto* once = system(20.f, 0.5f);
  once->looping = false;
  once->duration = 0.5f;
  // 0.52 s, just past the duration: 20 per second for 0.5 s made about 10. Emission is over, but
  // the system counts as playing while particles are left.
  frames(31);
  EXPECT_FALSE(once->isEmitting());
  EXPECT_TRUE(once->isPlaying());
  int left = once->particleCount();
  EXPECT_NEAR(left, 10, 1);
  // 1.03 s is past the 0.5 s of emission plus the 0.5 s life of the last particle. A system that
  // ended this way can be started again with play().
  frames(31);
  EXPECT_EQ(once->particleCount(), 0);
  EXPECT_FALSE(once->isPlaying());
  once->play();
  frames(6);
  EXPECT_GT(once->particleCount(), 0);

  auto* looping = system(60.f, 1.f);
  frames(30);
  // Unlike a one-shot running out, stop() ends isPlaying() at once although particles are still
  // alive. Passing true removes those as well, without waiting for a frame.
  looping->stop();
  int alive = looping->particleCount();
  EXPECT_FALSE(looping->isPlaying());
  frames(1);
  EXPECT_LE(looping->particleCount(), alive);  // nothing new, the living go on
  EXPECT_GT(looping->particleCount(), 0);
  looping->stop(true);
  EXPECT_EQ(looping->particleCount(), 0);
}

TEST_F(ParticleTest, EnablingPlaysAndDisablingClears) {
  auto* ps = system(60.f);
  frames(10);
  EXPECT_GT(ps->particleCount(), 0);
  // The particles go at the moment of the call; no frame is needed.
  ps->gameObject().setActive(false);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());
  ps->gameObject().setActive(true);
  EXPECT_TRUE(ps->isPlaying());
  // playOnAwake is consulted at each enabling, not just the first, so with it off the system comes
  // back stopped.
  ps->playOnAwake = false;
  ps->setEnabled(false);
  ps->setEnabled(true);
  EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleTest, MaxParticlesCapsEmission) {
  auto* ps = system(0.f);
  ps->maxParticles = 25;
  // A request over the cap is cut to what fits, not refused.
  ps->emit(100);
  EXPECT_EQ(ps->particleCount(), 25);
}

TEST_F(ParticleTest, GravityAndSimulationSpace) {
  auto* world = system(0.f);
  world->simulationSpace = SimulationSpace::World;
  // No start speed, so the velocity after 30 frames is gravity's alone: -9.81 × 0.5 s = -4.905
  // m/s.
  world->gravityModifier = 1.f;
  world->startSpeed = 0.f;
  world->transform().setPosition({5, 0, 0});
  world->emit(1);
  auto* local = system(0.f);
  local->startSpeed = 0.f;
  local->transform().setPosition({5, 0, 0});
  local->emit(1);
  frames(30);
  EXPECT_NEAR(world->particles()[0].velocity.y, -9.81f * 0.5f, 1e-3f);
  // Moving the emitters afterwards carries local particles along, not world ones.
  world->transform().setPosition({0, 0, 0});
  local->transform().setPosition({0, 0, 0});
  // No frame runs after the move, so the bounds follow the emitter's present position. Gravity
  // changes only y, which leaves the world particle's x at 5.
  EXPECT_NEAR(world->worldBounds().center.x, 5.f, 1e-3f);
  EXPECT_NEAR(local->worldBounds().center.x, 0.f, 1e-3f);
}

TEST_F(ParticleTest, SizeAndColourFollowTheirCurvesOverLife) {
  auto* ps = system(0.f, 1.f);
  ps->startSize = 2.f;
  ps->sizeOverLifetime = Curve::linear(1.f, 0.f);
  ps->colorOverLifetime = Gradient::linear(Colors::white, Color(1, 0, 0, 0));
  ps->emit(1);
  frames(15);  // a quarter of its life
  const Particle& p = ps->particles()[0];
  // At a quarter of its life the size curve gives 0.75, and 2 × 0.75 = 1.5. Green and alpha both
  // fall from 1 to 0, so they stand at 0.75 too.
  EXPECT_NEAR(ps->sizeOf(p), 1.5f, 1e-3f);
  Color c = ps->colorOf(p);
  EXPECT_NEAR(c.g, 0.75f, 1e-3f);
  EXPECT_NEAR(c.a, 0.75f, 1e-3f);
  // Drawn as one camera-facing quad of that size.
  BillboardBatch batch;
  appendParticles(batch, *ps, {1, 0, 0}, {0, 1, 0});
  ASSERT_EQ(batch.vertices.size(), 4u);
  EXPECT_EQ(batch.indices.size(), 6u);
  EXPECT_NEAR(glm::length(batch.vertices[1].position - batch.vertices[0].position), 1.5f, 1e-3f);
}

TEST_F(ParticleTest, ConeEmitsWithinItsAngle) {
  auto* ps = system(0.f);
  ps->shape = EmitterShape::Cone;
  // Without a radius all particles start at the tip, and only the angle spreads them. The extra
  // 0.01° below is for rounding.
  ps->shapeRadius = 0.f;
  ps->shapeAngle = 20.f;
  ps->emit(200);
  for (const Particle& p : ps->particles()) EXPECT_LE(angleBetween(p.velocity, Vec3(0, 0, 1)), 20.01f);
}

TEST_F(ParticleTest, TrailDropsPointsWhileEmittingAndForgetsOldOnes) {
  GameObject* go = GameObject::create("car");
  auto* trail = go->addComponent<TrailRenderer>();
  trail->time = 0.5f;
  trail->minVertexDistance = 0.5f;
  for (int i = 0; i < 20; ++i) {
    go->transform().setPosition({0, 0, 0.1f * i});  // 6 m/s
    engine.frame(1.f / 60.f);
  }
  // One point per 0.5 m over 1.9 m.
  EXPECT_EQ(trail->positionCount(), 4);
  trail->emitting = false;
  // 40 frames are 0.67 s, longer than the trail's 0.5 s, so even the newest point has expired.
  for (int i = 0; i < 40; ++i) engine.frame(1.f / 60.f);
  EXPECT_EQ(trail->positionCount(), 0);
  trail->emitting = true;
  engine.frame(1.f / 60.f);
  // The first point after a pause is set at once, although the object has not moved the minimum
  // distance.
  EXPECT_EQ(trail->positionCount(), 1);
  trail->clear();
  EXPECT_EQ(trail->positionCount(), 0);
}

TEST_F(ParticleTest, LineRibbonsFaceTheViewerWithTheirWidths) {
  GameObject* go = GameObject::create("arrow");
  go->transform().setPosition({0, 1, 0});
  auto* line = go->addComponent<LineRenderer>();
  line->useWorldSpace = false;
  line->setPositions({{0, 0, 0}, {0, 0, 2}, {0, 0, 4}});
  line->startWidth = 1.f;
  line->endWidth = 0.2f;
  line->setPosition(7, {1, 1, 1});  // out of range: logged, ignored
  EXPECT_EQ(line->positionCount(), 3);
  // The points are local, so the object's height of 1 is added to each.
  EXPECT_EQ(line->worldPositions()[2], Vec3(0, 1, 4));
  BillboardBatch batch;
  appendLine(batch, *line, {0, 11, 2});  // seen from above
  // Two vertices per point, in order along the line: 0 and 1 are the start, 4 and 5 the end. Two
  // segments of two triangles make 12 indices.
  ASSERT_EQ(batch.vertices.size(), 6u);
  EXPECT_EQ(batch.indices.size(), 12u);
  EXPECT_NEAR(glm::length(batch.vertices[0].position - batch.vertices[1].position), 1.f, 1e-4f);
  EXPECT_NEAR(glm::length(batch.vertices[4].position - batch.vertices[5].position), 0.2f, 1e-4f);
  // Seen from above the strip lies flat: its sides run along x.
  EXPECT_NEAR(batch.vertices[0].position.y, 1.f, 1e-4f);
  // The texture's u runs along the length: the middle point, at 2 of 4 m, gets 0.5.
  EXPECT_NEAR(batch.vertices[2].uv.x, 0.5f, 1e-4f);
}
