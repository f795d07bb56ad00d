// sling-stunts: the game's executable. See `sling-stunts --help`.
#include <iostream>

#include "content/scenes/Scenes.h"
#include "game/GameComponents.h"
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
  engine::Runtime runtime(std::move(options));
  game.registerContent = [&runtime] {
    game::registerGameComponents();
    game::startGameServices(runtime.dataDirectory());
    content::registerContent();
  };
  return runtime.run(game);
}
