// Cost of one fixed step of the slingshot band: one rope of 2 × 24 particles from post to post,
// pinned through a centre that is dragged back and forth, at 15 substeps, feeding a line renderer.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/Core.h"
#include "engine/render/LineRenderer.h"
#include "engine/rope/Rope.h"
#include "engine/rope/RopeSolver.h"

using namespace engine;

static void BM_BandStep15Substeps(benchmark::State& state) {
  log::init(log::Level::Warn);
  Engine engine;
  SceneManager::get().addScene("Band", [](Scene&) {});
  SceneManager::get().loadScene(0);
  auto* solver = GameObject::create("Solver")->addComponent<RopeSolver>();
  solver->substeps = 15;
  auto post = [](const char* name, Vec3 at) {
    Transform* t = &GameObject::create(name)->transform();
    t->setPosition(at);
    return t;
  };
  GameObject* go = GameObject::create("Band");
  go->transform().setParent(&solver->transform(), false);
  go->addComponent<LineRenderer>();
  auto* band = go->addComponent<Rope>();
  band->start = post("Left", {-2, 1, 0});
  band->end = post("Right", {2, 1, 0});
  Transform* centre = post("Centre", {0, 1, -1});
  band->middle = centre;
  band->particleCount = 48;
  band->stretchCompliance = 1e-3f;
  solver->step(0.02f);
  int i = 0;
  for (auto _ : state) {
    centre->setPosition({std::sin(static_cast<float>(i) * 0.05f), 1, -2.f - std::cos(static_cast<float>(i) * 0.03f)});
    ++i;
    solver->step(0.02f);
    benchmark::DoNotOptimize(solver->positions().data());
  }
}
BENCHMARK(BM_BandStep15Substeps)->Unit(benchmark::kMicrosecond);
