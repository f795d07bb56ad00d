/*
 * Builds the engine's systems in a fixed order and owns them until it is destroyed. Each system
 * passes through the private add, which registers it with the engine unless told not to, and notes
 * in its slot whether it did. The destructor walks the slots backwards and undoes just those
 * registrations.
 */
#include "engine/runtime/SystemStack.h"

#include "engine/audio/AudioSystem.h"
#include "engine/camera/CameraBrain.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Haptics.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/UiSystem.h"

namespace engine {

SystemStack::SystemStack(Engine& engine, bool headless, bool glContext, bool unwatched) : engine_(engine) {
  // Dropped when not headless, so a run with a window keeps full UI work and a registered render
  // system.
  unwatched = unwatched && headless;
  add(std::make_unique<InputSystem>(), false, "input");
  auto ui = std::make_unique<UiSystem>();
  ui->setUnwatched(unwatched);
  add(std::move(ui), false, unwatched ? "ui (unwatched)" : "ui");
  add(std::make_unique<PhysicsWorld>(&engine), true, "physics");
  add(std::make_unique<AudioSystem>(headless), true, headless ? "audio (silent)" : "audio");
  add(std::make_unique<HapticsSystem>(), false, "haptics");
  add(std::make_unique<CameraRigSystem>(), false, "camera rig");
  std::unique_ptr<Renderer> renderer;
  if (!headless && glContext) renderer = std::make_unique<GlRenderer>();
  // Read before the null fallback below fills the pointer; after it the test would be true in
  // every case.
  drawsPixels_ = renderer != nullptr;
  if (!renderer) renderer = std::make_unique<NullRenderer>();
  // Unwatched, textures and thumbnails still get their ids, but no frame draws: the system is kept
  // out of the engine's frame phases.
  add(std::make_unique<RenderSystem>(std::move(renderer)), unwatched,
      drawsPixels_ ? "render (GL)" : unwatched ? "render (null, never drawn)" : "render (null)");
}

void SystemStack::add(std::unique_ptr<EngineSystem> system, bool addsItself, std::string name) {
  // The engine takes the raw pointer first, since the move below leaves `system` empty.
  if (!addsItself) engine_.addSystem(system.get());
  slots_.push_back(Slot{std::move(system), !addsItself});
  names_.push_back(std::move(name));
}

SystemStack::~SystemStack() {
  // Each system leaves the engine before it is freed. The explicit loop fixes the reverse order,
  // which a vector's own destruction does not promise.
  for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
    if (it->addedHere) engine_.removeSystem(it->system.get());
    it->system.reset();
  }
}

bool SystemStack::screenshot(const std::filesystem::path& pngFile, std::string& error) {
  if (!drawsPixels_ || !RenderSystem::current()) {
    error = "no renderer";
    return false;
  }
  return RenderSystem::current()->renderer().saveScreenshot(pngFile, error);
}

}  // namespace engine
