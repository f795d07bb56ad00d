// Draws the ten play vehicles side by side (content/data/showcase/Vehicles.json) for docs/vehicles.png:
//   SLING_BIN=build/release/tests/visual/vehicle_showcase tools/screenshot docs/vehicles.png
//   vehicle_showcase [--screenshot OUT.png] [--frames N] [--size WxH] [--data showcase/VehiclesUpgraded.json]
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "content/scenes/Scenes.h"
#include "engine/core/Core.h"
#include "engine/core/SceneData.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/FramePacer.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/runtime/EngineComponents.h"
#include "game/GameComponents.h"

using namespace engine;

// Exit codes are 0 for success, 1 when the window does not open or the picture is not saved, and 2
// for an unknown option.
int main(int argc, char** argv) {
  std::string screenshot, data = "showcase/Vehicles.json";
  int frames = 20, width = 1600, height = 900;
  for (int i = 1; i < argc; ++i) {
    // Advances i past the value, so the loop does not read it as an option. With no value left it
    // returns an empty string, and then --size keeps its defaults.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (!std::strcmp(argv[i], "--screenshot")) screenshot = next();
    else if (!std::strcmp(argv[i], "--frames")) frames = std::atoi(next());
    else if (!std::strcmp(argv[i], "--size")) std::sscanf(next(), "%dx%d", &width, &height);
    else if (!std::strcmp(argv[i], "--data")) data = next();
    else {
      std::fprintf(stderr, "usage: %s [--screenshot OUT.png] [--frames N] [--size WxH] [--data FILE]\n", argv[0]);
      return 2;
    }
  }
  log::init();
  Engine engine;
  Window window;
  WindowSettings ws;
  ws.width = width;
  ws.height = height;
  ws.hidden = !screenshot.empty();
  ws.highDpi = screenshot.empty();
  if (!window.open(ws)) return 1;

  InputSystem input;
  engine.addSystem(&input);
  GlRenderer::Settings rs;
  rs.msaaSamples = 4;
  rs.softShadows = 1;
  // The renderer is built after the window opens because GL calls need a current context; declared
  // later than the window, it is also destroyed first.
  RenderSystem render(std::make_unique<GlRenderer>(rs));
  engine.addSystem(&render);

  // Component types are registered before the templates and the scene that can use them are
  // loaded.
  registerEngineComponents();
  game::registerGameComponents();
  SceneData::registerTemplates(content::dataPath("templates"));
  SceneManager::get().addScene("Vehicles", SceneData::sceneBuilder(content::dataPath(data)));
  SceneManager::get().loadScene(0);

  if (!screenshot.empty()) {
    for (int f = 0; f < frames; ++f) {
      window.pumpEvents();
      // The step ignores real time: the default 20 frames advance the scene by a third of a second
      // on any machine.
      engine.frame(1.f / 60.f);
      window.swap();
    }
    return render.renderer().saveScreenshot(screenshot) ? 0 : 1;
  }
  FramePacer pacer;
  // Events are pumped before each frame, so closing the window ends the loop without drawing
  // another.
  while (window.pumpEvents() && !engine.quitRequested()) {
    engine.frame(pacer.beginFrame(window.vsyncRefreshRate()));
    window.swap();
  }
  return 0;
}
