// Building each level scene from its data, headless, as a scene load does it: the scene file with
// its templates, the level file read and turned into terrain, colliders, ramp, water and props, and
// every component woken, in an engine with a physics world, up to the first physics query (which
// builds the colliders' shapes).
// Budget: under 100 ms of CPU per level.
#include <benchmark/benchmark.h>

#include <time.h>

#include "content/audio/SoundRecipes.h"
#include "content/scenes/Scenes.h"
#include "engine/core/Core.h"
#include "engine/core/SceneData.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runtime/EngineComponents.h"
#include "game/GameComponents.h"

using namespace engine;

namespace {

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BuildLevelScene(benchmark::State& state) {
  log::logger().set_level(spdlog::level::warn);  // scene loads log at info
  Engine engine;
  content::registerContentData();
  SceneManager& sm = SceneManager::get();
  sm.addScene("Empty", nullptr);
  sm.loadScene(0);
  PhysicsWorld physics(&engine);
  const std::string file = content::dataPath("scenes/Level" + std::to_string(state.range(0)) + ".json");
  std::size_t objects = 0;  // roots, so that the load is used
  double seconds = 0;  // CPU time of this thread: the machine may be shared
  for (auto _ : state) {
    double t0 = threadSeconds();
    DataLoad result = SceneData::loadScene(file);
    RaycastHit hit;  // the first query builds the colliders' shapes, as the first physics step would
    Physics::raycast(Ray{Vec3(0, 100, 30), Vec3(0, -1, 0)}, hit);
    seconds += threadSeconds() - t0;
    if (!result.ok()) state.SkipWithError(result.errors.front().c_str());
    state.PauseTiming();
    objects = result.roots.size();
    sm.loadScene(0);  // unloads
    state.ResumeTiming();
  }
  benchmark::DoNotOptimize(objects);
  state.counters["cpu_ms"] = seconds * 1000.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BuildLevelScene)->DenseRange(1, content::kLevelScenes)->Unit(benchmark::kMillisecond);

}  // namespace
