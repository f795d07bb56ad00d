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

  // Draws the frame, unless the frame's work so far already took kHoldAfterCpuSeconds of the main
  // thread and three times a usual frame's (a scene's first physics step builds every collider),
  // or the frame ends by building a scene: then the window keeps its picture one frame longer.
  // Never two frames in a row, but for the one after a scene's build.
  void render() override;
  void endOfFrame() override;
  std::uint64_t framesRendered() const { return frames_; }
  std::uint64_t framesHeld() const { return held_; }
  static constexpr double kHoldAfterCpuSeconds = 0.025;

 private:
  std::unique_ptr<Renderer> renderer_;
  std::uint64_t frames_ = 0, held_ = 0;
  double frameEndCpu_ = -1;    // the main thread's CPU seconds when the last frame ended
  double typicalFrameCpu_ = 0;  // a running mean of a whole frame's
  int heldInARow_ = 0;
  bool heldForLoad_ = false;  // the last frame held was a scene's build
  std::shared_ptr<std::vector<RenderSystem*>> live_;  // the engine's list; kept should the engine go first
};

}  // namespace engine
