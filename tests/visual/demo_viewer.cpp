// Opens the window with the 3D demo scene. With --screenshot it draws a fixed number of frames at a
// fixed time step, writes the PNG and quits (what tools/screenshot runs until the game can do it).
//
//   demo_viewer [--screenshot OUT.png] [--frames N] [--size WxH] [--msaa N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "content/demo/Demo3D.h"
#include "engine/core/Core.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/render/FramePacer.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/RenderSystem.h"

using namespace engine;

int main(int argc, char** argv) {
  std::string screenshot;
  int frames = 30, width = 540, height = 960, msaa = 4;
  for (int i = 1; i < argc; ++i) {
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
    if (!std::strcmp(argv[i], "--screenshot")) screenshot = next();
    else if (!std::strcmp(argv[i], "--frames")) frames = std::atoi(next());
    else if (!std::strcmp(argv[i], "--msaa")) msaa = std::atoi(next());
    else if (!std::strcmp(argv[i], "--size")) std::sscanf(next(), "%dx%d", &width, &height);
    else {
      std::fprintf(stderr, "usage: %s [--screenshot OUT.png] [--frames N] [--size WxH] [--msaa N]\n", argv[0]);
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
  rs.msaaSamples = msaa;
  RenderSystem render(std::make_unique<GlRenderer>(rs));
  engine.addSystem(&render);

  SceneManager::get().addScene("Demo3D", [](Scene& s) { content::buildDemo3D(s); });
  SceneManager::get().loadScene(0);

  if (!screenshot.empty()) {
    for (int f = 0; f < frames; ++f) {
      window.pumpEvents();
      engine.frame(1.f / 60.f);
      window.swap();
    }
    return render.renderer().saveScreenshot(screenshot) ? 0 : 1;
  }
  FramePacer pacer;
  while (window.pumpEvents() && !engine.quitRequested()) {
    engine.frame(pacer.beginFrame(window.vsyncRefreshRate()));
    window.swap();
  }
  return 0;
}
