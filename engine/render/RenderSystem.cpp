#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <vector>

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

void RenderSystem::render() {
  renderer_->renderFrame(Screen::width(), Screen::height());
  ++frames_;
}

}  // namespace engine
