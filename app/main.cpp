// sling-stunts: the game's executable. See `sling-stunts --help`.
#include <cstdlib>
#include <iostream>

#include "content/scenes/Scenes.h"
#include "game/GameComponents.h"
#include "engine/render/RenderQuality.h"
#include "engine/runtime/CommandLine.h"
#include "engine/runtime/Runtime.h"

int main(int argc, char** argv) {
  engine::Game game;
  game.name = "sling-stunts";
  game.title = "Sling Stunts";
  game.summary = "launch, fly, flip, land.";
  game.version = SLING_VERSION;

  engine::RuntimeOptions options;
  if (int code = engine::parseCommandLine(argc, argv, options, std::cout, std::cerr, game); code >= 0) return code;
  // SLING_MSAA=N forces N samples per pixel of the 3D scene (0: none) on every quality level.
  if (const char* msaa = std::getenv("SLING_MSAA"); msaa && *msaa) engine::RenderQuality::setMsaaOverride(std::atoi(msaa));
  engine::Runtime runtime(std::move(options));
  game.registerContent = [&runtime] {
    game::registerGameComponents();
    game::startGameServices(runtime.dataDirectory());
    game::startProcessManagers();
    content::registerContent();
  };
  return runtime.run(game);
}
