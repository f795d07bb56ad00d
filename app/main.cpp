// sling-stunts: the game's executable. See `sling-stunts --help`.
#include <cstdlib>
#include <iostream>

#include "content/scenes/Scenes.h"
#include "game/GameComponents.h"
#include "game/levelend/AutoPlayer.h"
#include "engine/render/RenderQuality.h"
#include "engine/runtime/CommandLine.h"
#include "engine/runtime/Runtime.h"

int main(int argc, char** argv) {
  engine::Game game;
  game.name = "sling-stunts";
  game.title = "Sling Stunts";
  game.summary = "launch, fly, flip, land.";
  game.version = SLING_VERSION;

  int autoplay = 0;
  game.intOptions.push_back({"--autoplay",
                             "Play N whole runs (tap, full pull, no steering, collect), one JSON line per run on "
                             "standard output, then quit",
                             1, 1000000, [&autoplay](std::int64_t n) { autoplay = static_cast<int>(n); }});

  engine::RuntimeOptions options;
  if (int code = engine::parseCommandLine(argc, argv, options, std::cout, std::cerr, game); code >= 0) return code;
  if (autoplay > 0 && options.automation) {
    std::cerr << game.name << ": --autoplay plays by itself; it cannot be combined with --automation\n";
    return 2;
  }
  options.unpaced = autoplay > 0;  // headless, the runs go as fast as they compute
  options.unwatched = autoplay > 0 && options.headless;  // and nobody sees them
  // SLING_MSAA=N forces N samples per pixel of the 3D scene (0: none) on every quality level.
  if (const char* msaa = std::getenv("SLING_MSAA"); msaa && *msaa) engine::RenderQuality::setMsaaOverride(std::atoi(msaa));
  engine::Runtime runtime(std::move(options));
  game.registerContent = [&runtime, autoplay] {
    game::registerGameComponents();
    game::startGameServices(runtime.dataDirectory());
    game::startProcessManagers();
    content::registerContent();
    game::startAdServices();
    if (autoplay > 0) game::AutoPlayer::Begin(autoplay);
  };
  return runtime.run(game);
}
