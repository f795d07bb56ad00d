// One demo-scene frame at 540×960 (engine frame + draw + glFinish, so the software rasterizer's work
// is inside the measurement), under $DISPLAY or an Xvfb of its own with Mesa llvmpipe. The median
// of the repetitions is the figure to report. Columns: Time is the wall-clock frame; CPU is the main
// thread's (the engine, the draw calls, llvmpipe's vertex stage); allThreadsCpuMs adds llvmpipe's
// rasterizer threads (LP_NUM_THREADS sets how many). Run the Release build.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <ctime>
#include <memory>

#include "XvfbSession.h"
#include "content/demo/Demo3D.h"
#include "engine/core/Core.h"
#include "engine/core/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Camera.h"

using namespace engine;

namespace {

struct GlSetup {
  visual::XvfbSession xvfb;
  Window window;
  bool ok = false;
  GlSetup() {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    log::init(log::Level::Warn);
    if (!xvfb.ok()) return;
    WindowSettings ws;
    ws.hidden = true;
    ws.highDpi = false;
    ws.vsync = false;
    ok = window.open(ws);
  }
};

GlSetup& gl() {
  static GlSetup s;
  return s;
}

void runDemo(benchmark::State& state, std::unique_ptr<Renderer> renderer, bool finish) {
  Engine engine;
  Screen::set(540, 960);
  RenderSystem rs(std::move(renderer));
  engine.addSystem(&rs);
  SceneManager::get().addScene("Demo3D", [](Scene& s) { content::buildDemo3D(s); });
  SceneManager::get().loadScene(0);
  for (int i = 0; i < 30; ++i) engine.frame(1.f / 60.f);  // uploads done, particles flowing
  if (finish) glFinish();
  // CPU of every thread (llvmpipe rasterizes on worker threads): the work a frame costs, less
  // sensitive to other load on the machine than the wall-clock time.
  auto processCpu = [] {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec * 1e-6;
  };
  const double cpu0 = processCpu();
  for (auto _ : state) {
    engine.frame(1.f / 60.f);
    if (finish) glFinish();
  }
  state.counters["allThreadsCpuMs"] =
      benchmark::Counter((processCpu() - cpu0) / static_cast<double>(state.iterations()));
  if (auto* g = dynamic_cast<GlRenderer*>(&rs.renderer())) {
    state.counters["draws"] = g->stats().drawCalls;
    state.counters["triangles"] = g->stats().triangles;
  }
}

void glFrame(benchmark::State& state, int msaa, bool shadows) {
  if (!gl().ok) {
    state.SkipWithError("no display or GL context (install Xvfb and Mesa)");
    return;
  }
  GlRenderer::Settings s;
  s.msaaSamples = msaa;
  s.shadows = shadows;
  runDemo(state, std::make_unique<GlRenderer>(s), true);
}

// As the game draws: default settings (no multisampling on llvmpipe), sun shadows on.
void BM_DemoFrameGl(benchmark::State& state) { glFrame(state, -1, true); }
void BM_DemoFrameGlMsaa4(benchmark::State& state) { glFrame(state, 4, true); }
void BM_DemoFrameGlNoShadows(benchmark::State& state) { glFrame(state, -1, false); }
// The frame without the GPU side: simulation, culling and queue building.
void BM_DemoFrameNull(benchmark::State& state) { runDemo(state, std::make_unique<NullRenderer>(), false); }

}  // namespace

BENCHMARK(BM_DemoFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DemoFrameGlMsaa4)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DemoFrameGlNoShadows)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_DemoFrameNull)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

namespace {
// The floor under every frame: clearing, the sky and the copy to the window, nothing in the scene.
void BM_EmptyFrameGl(benchmark::State& state) {
  if (!gl().ok) {
    state.SkipWithError("no display or GL context (install Xvfb and Mesa)");
    return;
  }
  Engine engine;
  Screen::set(540, 960);
  RenderSystem rs(std::make_unique<GlRenderer>());
  engine.addSystem(&rs);
  GameObject::create("Main Camera")->addComponent<Camera>();
  for (int i = 0; i < 10; ++i) engine.frame(1.f / 60.f);
  glFinish();
  for (auto _ : state) {
    engine.frame(1.f / 60.f);
    glFinish();
  }
}
}  // namespace
BENCHMARK(BM_EmptyFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
