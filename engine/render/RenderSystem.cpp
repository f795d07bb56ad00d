#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <vector>

#include "engine/core/Screen.h"
#include "engine/render/NullRenderer.h"

namespace engine {
namespace {
std::vector<RenderSystem*>& live() {
  static std::vector<RenderSystem*> list;
  return list;
}
}  // namespace

RenderSystem::RenderSystem(std::unique_ptr<Renderer> renderer) : renderer_(std::move(renderer)) {
  if (!renderer_) renderer_ = std::make_unique<NullRenderer>();
  live().push_back(this);
}

RenderSystem::~RenderSystem() { std::erase(live(), this); }

RenderSystem* RenderSystem::current() { return live().empty() ? nullptr : live().back(); }

void RenderSystem::render() {
  renderer_->renderFrame(Screen::width(), Screen::height());
  ++frames_;
}

}  // namespace engine
