#pragma once
// The app around the engine: resolves the data directory and opens the store there, seeds random
// numbers, pins the game clock, sizes the screen, composes the systems, registers the scenes, loads
// the first one and runs the main loop until the app quits:
//   - headless: frames of exactly 1/60 s, no window, no GL, no audio device;
//   - automation: frames advance only through protocol commands (AUTOMATION.md);
//   - windowed: window events, real frame time, frame pacing, buffer swaps.
// Quitting always takes the engine's quit path (Engine::requestQuit), which flushes the store.
//
//   RuntimeOptions options;                        // usually from parseCommandLine
//   return Runtime(options).run(game);             // the game's identity, systems and content (Game.h)
#include <filesystem>
#include <functional>
#include <memory>

#include "engine/runtime/Game.h"
#include "engine/runtime/RuntimeOptions.h"

namespace engine {

class Runtime {
 public:
  explicit Runtime(RuntimeOptions options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `game`: registerContent fills the build list once the engine and the store exist, before
  // the window and the systems start (so a bad start scene is refused early); then the systems
  // start and the game's addSystems adds its own. Returns the process exit code: 0 after a normal
  // quit, 2 when the start scene does not exist, 1 when --screenshot could not be written.
  int run(const Game& game);
  // A game with default names and only these scenes (tests, tools).
  int run(const std::function<void()>& registerScenes);

  const RuntimeOptions& options() const;
  // Valid once run() started.
  const std::filesystem::path& dataDirectory() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
