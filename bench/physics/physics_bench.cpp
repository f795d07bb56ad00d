// Cost of one fixed physics step in a level-like scene: a 20 000-triangle terrain, a ramp, a
// four-wheeled car driving circles through 100 trigger pickups, and 50 loose props.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Core.h"
#include "engine/physics/All.h"

using namespace engine;

namespace {

// Builds the scene both benchmarks measure and owns the engine and physics world it lives in. The
// constructor loads an empty scene, creates the world, adds terrain, ramp, car, pickups and props,
// then runs frames until things have settled. The benchmarks then call fixedStep directly and
// keepCarHome after each step, so the car stays on the terrain however many iterations run. The
// car and prop pointers are plain references to components of the scene.
struct Level {
  Engine engine;
  // Declared after the engine it points to, so it is destroyed first.
  std::unique_ptr<PhysicsWorld> world;
  Rigidbody* car = nullptr;
  std::vector<Rigidbody*> props;
  int triangles = 0;

  Level() {
    log::init(log::Level::Warn);
    SceneManager::get().addScene("Level", [](Scene&) {});
    SceneManager::get().loadScene(0);
    world = std::make_unique<PhysicsWorld>(&engine);
    terrain();
    ramp();
    vehicle();
    pickups();
    loose();
    // 150 frames of 0.02 s are 3 s of game time, spent before measuring starts.
    for (int i = 0; i < 150; ++i) engine.frame(0.02f);  // props settle, the car gets going
  }

  // The one formula for the ground, within 1.5 m of zero; the terrain, car, coins and props all
  // use it, so changing it moves them together.
  static float height(float x, float z) { return 1.5f * std::sin(x * 0.05f) * std::cos(z * 0.04f); }

  void terrain() {
    const int n = 100;         // cells per side: 2 · 100² = 20 000 triangles
    const float cell = 4.f;    // m
    std::vector<Vec3> v;
    std::vector<std::uint32_t> idx;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        // Centres the grid on the origin: i runs from 0 to 100, so x runs from -200 to 200 m.
        float x = (i - n / 2) * cell, z = (j - n / 2) * cell;
        v.emplace_back(x, height(x, z), z);
      }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // Corners of one cell, with n + 1 vertices per row: the first cell has a = 0, b = 1, c =
        // 101, d = 102. The order a, c, b turns counter-clockwise seen from above, so both
        // triangles face up.
        std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + (n + 1), d = c + 1;
        idx.insert(idx.end(), {a, c, b, b, c, d});
      }
    GameObject* t = GameObject::create("Terrain");
    t->setTag("Ground");
    auto* mesh = t->addComponent<MeshCollider>();
    mesh->setMesh(std::move(v), std::move(idx));
    triangles = mesh->triangleCount();
  }

  void ramp() {
    GameObject* r = GameObject::create("Ramp");
    r->setTag("Ramp");
    // Turning by -15 degrees about X lifts the +Z end, so the ramp climbs towards +Z, by about 30
    // · sin 15° = 7.8 m.
    r->transform().setPositionAndRotation(Vec3(60, 0, 60), angleAxis(-15.f, Vec3(1, 0, 0)));
    auto* box = r->addComponent<BoxCollider>();
    box->setSize(Vec3(8, 1, 30));
    // Puts the object's origin on the near edge of the top face, so the position and the tilt
    // apply to the point where the ramp begins.
    box->setCenter(Vec3(0, -0.5f, 15));
  }

  void vehicle() {
    GameObject* root = GameObject::create("Car");
    root->setTag("Player");
    root->transform().setPosition(Vec3(0, height(0, 0) + 0.2f, 0));
    auto* shell = root->addComponent<BoxCollider>();
    shell->setCenter(Vec3(0, 0.75f, 0));
    shell->setSize(Vec3(1.8f, 0.7f, 4.2f));
    GameObject* magnet = GameObject::create("CoinsCollector", &root->transform());
    auto* reach = magnet->addComponent<SphereCollider>();
    reach->setRadius(2.f);
    reach->setIsTrigger(true);
    for (float x : {-0.8f, 0.8f})
      for (float z : {1.4f, -1.4f}) {
        GameObject* w = GameObject::create("Wheel", &root->transform());
        w->transform().setLocalPosition(Vec3(x, 0.6f, z));
        auto* wc = w->addComponent<WheelCollider>();
        wc->radius = 0.35f;
        wc->mass = 100.f;
        wc->configureVehicleSubsteps(10.f, 5, 5);
        wc->motorTorque = 400.f;
        // Only the front pair steers, and the angle stays fixed, which makes the car drive in
        // circles.
        if (z > 0) wc->steerAngle = 8.f;
      }
    car = root->addComponent<Rigidbody>();
    car->setMass(1500.f);
    car->setDrag(0.3f);
    car->setCenterOfMass(Vec3(0, 0.5f, 0));
  }

  void pickups() {
    // Coins on the car's circle and scattered around it.
    for (int i = 0; i < 100; ++i) {
      // Five rings of radius 10, 16, 22, 28 and 34 m around (0, 18); coin 7 lies on the 22 m ring
      // at 2.59 rad.
      float a = i * 0.37f, radius = 10.f + float(i % 5) * 6.f;
      float x = std::cos(a) * radius, z = 18.f + std::sin(a) * radius;
      GameObject* c = GameObject::create("Coin");
      c->transform().setPosition(Vec3(x, height(x, z) + 1.f, z));
      auto* s = c->addComponent<SphereCollider>();
      s->setRadius(0.5f);
      s->setIsTrigger(true);
    }
  }

  void loose() {
    for (int i = 0; i < 50; ++i) {
      // Ten columns by five rows, 16 m apart; i / 10 is a whole-number division. Prop 23 is column
      // 3, row 2, so x = -32 and z = -48.
      float x = -80.f + float(i % 10) * 16.f, z = -80.f + float(i / 10) * 16.f;
      GameObject* p = GameObject::create("Prop");
      p->setTag("Interactable");
      p->transform().setPosition(Vec3(x, height(x, z) + 1.f, z));
      if (i % 2)
        p->addComponent<BoxCollider>()->setSize(Vec3(1.f, 0.8f, 1.2f));
      else
        p->addComponent<SphereCollider>()->setRadius(0.5f);
      auto* rb = p->addComponent<Rigidbody>();
      rb->setMass(20.f);
      props.push_back(rb);
    }
  }

  // Keeps the car on the terrain for however long the benchmark runs.
  void keepCarHome() {
    Vec3 p = car->transform().position();
    // The limit of 150 m leaves 50 m before the terrain's edge. An up vector with y below 0.5
    // means a tilt of more than 60 degrees.
    if (std::fabs(p.x) > 150 || std::fabs(p.z) > 150 || car->transform().up().y < 0.5f) {
      car->transform().setPositionAndRotation(Vec3(0, height(0, 0) + 0.5f, 0), Quat(1, 0, 0, 0));
      // Without clearing both velocities the car would carry its old motion into the new place.
      car->setVelocity(Vec3(0.f));
      car->setAngularVelocity(Vec3(0.f));
    }
  }
};

// The level is built once, outside the timed loop; the reset check is inside it. Speed and
// sleeping props are read after the last step, to show what state was measured.
void BM_LevelFixedStep(benchmark::State& state) {
  Level level;
  for (auto _ : state) {
    level.world->fixedStep(0.02f);
    level.keepCarHome();
  }
  state.counters["triangles"] = level.triangles;
  state.counters["carSpeed"] = glm::length(level.car->velocity());
  int sleeping = 0;
  for (Rigidbody* p : level.props) sleeping += p->isSleeping() ? 1 : 0;
  state.counters["propsAsleep"] = sleeping;
}
BENCHMARK(BM_LevelFixedStep)->Unit(benchmark::kMicrosecond);

// The same with every prop kept awake (as right after the car ploughs through them).
void BM_LevelFixedStepPropsAwake(benchmark::State& state) {
  Level level;
  for (auto _ : state) {
    // Repeated before each step, since a prop at rest could fall asleep again.
    for (Rigidbody* p : level.props) p->wakeUp();
    level.world->fixedStep(0.02f);
    level.keepCarHome();
  }
}
BENCHMARK(BM_LevelFixedStepPropsAwake)->Unit(benchmark::kMicrosecond);

}  // namespace
