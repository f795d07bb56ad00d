#include "engine/runtime/SystemStack.h"

#include "engine/core/Log.h"

#if SLING_HAVE_INPUT
#include "engine/input/Input.h"
#endif
#if SLING_HAVE_UI_SYSTEM
#include "engine/ui/UiSystem.h"
#endif
#if SLING_HAVE_PHYSICS
#include "engine/physics/PhysicsWorld.h"
#endif
#if SLING_HAVE_AUDIO
#include "engine/audio/AudioSystem.h"
#endif
#if SLING_HAVE_RENDER
#include "engine/render/NullRenderer.h"
#include "engine/render/RenderSystem.h"
#endif
#if SLING_HAVE_GL
#include "engine/render/GlRenderer.h"
#endif

namespace engine {

SystemStack::SystemStack(Engine& engine, bool headless, bool glContext) : engine_(engine) {
  (void)headless;
  (void)glContext;
#if SLING_HAVE_INPUT
  add(std::make_unique<InputSystem>(), false, "input");
#endif
#if SLING_HAVE_UI_SYSTEM
  add(std::make_unique<UiSystem>(), false, "ui");
#endif
#if SLING_HAVE_PHYSICS
  add(std::make_unique<PhysicsWorld>(&engine), true, "physics");
#endif
#if SLING_HAVE_AUDIO
  add(std::make_unique<AudioSystem>(headless), true, headless ? "audio (silent)" : "audio");
#endif
#if SLING_HAVE_RENDER
  std::unique_ptr<Renderer> renderer;
#if SLING_HAVE_GL
  if (!headless && glContext) renderer = std::make_unique<GlRenderer>();
#endif
  drawsPixels_ = renderer != nullptr;
  if (!renderer) renderer = std::make_unique<NullRenderer>();
  add(std::make_unique<RenderSystem>(std::move(renderer)), false, drawsPixels_ ? "render (GL)" : "render (null)");
#endif
}

void SystemStack::add(std::unique_ptr<EngineSystem> system, bool addsItself, std::string name) {
  if (!addsItself) engine_.addSystem(system.get());
  slots_.push_back(Slot{std::move(system), !addsItself});
  names_.push_back(std::move(name));
}

SystemStack::~SystemStack() {
  for (auto it = slots_.rbegin(); it != slots_.rend(); ++it) {
    if (it->addedHere) engine_.removeSystem(it->system.get());
    it->system.reset();
  }
}

bool SystemStack::screenshot(const std::filesystem::path& pngFile, std::string& error) {
#if SLING_HAVE_RENDER
  if (!drawsPixels_ || !RenderSystem::current()) {
    error = "no renderer";
    return false;
  }
  if (!RenderSystem::current()->renderer().saveScreenshot(pngFile)) {
    error = "could not write " + pngFile.string();
    return false;
  }
  return true;
#else
  (void)pngFile;
  error = "no renderer";
  return false;
#endif
}

}  // namespace engine
