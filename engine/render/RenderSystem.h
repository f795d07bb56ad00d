#pragma once
// Plugs a renderer into the frame loop: render() draws the frame at the screen's size.
//
//   RenderSystem rs(headless ? std::unique_ptr<Renderer>(new NullRenderer) : std::make_unique<GlRenderer>());
//   engine.addSystem(&rs);
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Renderer.h"

namespace engine {

class RenderSystem final : public EngineSystem {
 public:
  explicit RenderSystem(std::unique_ptr<Renderer> renderer);
  ~RenderSystem() override;
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  // The most recently created live render system of the current engine (or of `engine`); nullptr
  // when none. A render system belongs to the engine current at its creation.
  static RenderSystem* current();
  static RenderSystem* of(Engine& engine);
  Renderer& renderer() { return *renderer_; }

  void render() override;
  std::uint64_t framesRendered() const { return frames_; }

 private:
  std::unique_ptr<Renderer> renderer_;
  std::uint64_t frames_ = 0;
  std::shared_ptr<std::vector<RenderSystem*>> live_;  // the engine's list; kept should the engine go first
};

}  // namespace engine
