#include "engine/render/RenderSystem.h"

#include <time.h>

#include <algorithm>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderWorldInternal.h"

namespace engine {
RenderSystem::RenderSystem(std::unique_ptr<Renderer> renderer)
    : renderer_(std::move(renderer)), live_(RenderWorld::of(Engine::current()).systems) {
  if (!renderer_) renderer_ = std::make_unique<NullRenderer>();
  live_->push_back(this);
}

RenderSystem::~RenderSystem() { std::erase(*live_, this); }

RenderSystem* RenderSystem::current() { return Engine::exists() ? of(Engine::current()) : nullptr; }
RenderSystem* RenderSystem::of(Engine& engine) {
  const auto& live = *RenderWorld::of(engine).systems;
  return live.empty() ? nullptr : live.back();
}

namespace {
double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
}  // namespace

void RenderSystem::render() {
  // CPU time, not wall time: the pacer's sleep and a busy machine do not count. A machine whose
  // every frame is slow keeps drawing every frame.
  const double spent = frameEndCpu_ >= 0 ? threadCpuSeconds() - frameEndCpu_ : 0.0;
  const bool late = spent > std::max(kHoldAfterCpuSeconds, 3.0 * typicalFrameCpu_);
  // The frame that builds a scene is held too, and the one after it may be: building, the first
  // physics step and the first picture then each have a frame of their own.
  const bool building = SceneManager::get().activationDue();
  const bool mayHold = heldInARow_ == 0 || (heldInARow_ == 1 && heldForLoad_);
  if ((late || building) && mayHold && renderer_->holdFrame()) {
    ++heldInARow_;
    heldForLoad_ = building;
    ++held_;
    return;
  }
  heldInARow_ = 0;
  heldForLoad_ = false;
  renderer_->renderFrame(Screen::width(), Screen::height());
  ++frames_;
}

void RenderSystem::endOfFrame() {
  const double now = threadCpuSeconds();
  if (frameEndCpu_ >= 0) typicalFrameCpu_ += (now - frameEndCpu_ - typicalFrameCpu_) * 0.05;
  frameEndCpu_ = now;
}

}  // namespace engine
