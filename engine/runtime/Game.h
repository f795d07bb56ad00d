#pragma once
// What the app tells the runtime about the game it runs: who it is (names, version) and what it
// adds beside the engine's own systems. The engine itself knows nothing of any game.
//
//   engine::Game game;
//   game.name = "my-game";                 // executable, logger and data directory name
//   game.title = "My Game";
//   game.version = "1.2.0";
//   game.addSystems = [](engine::SystemStack& systems) {
//     systems.engine().service<Economy>();                       // process-wide state, per engine
//     systems.add(std::make_unique<WeatherSystem>(), "weather");  // runs after the engine's systems
//   };
//   game.registerContent = content::registerContent;             // scenes, templates, assets
//   return engine::Runtime(options).run(game);
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace engine {

class SystemStack;

// A whole-number flag of the game's own ("--name N"), parsed and checked with the engine's flags;
// `apply` runs after a successful parse, only when the flag was given.
struct GameIntOption {
  std::string name;  // with the leading dashes
  std::string help;
  std::int64_t min = 0;
  std::int64_t max = std::numeric_limits<std::int64_t>::max();
  std::function<void(std::int64_t)> apply;
};

// A text flag of the game's own ("--name TEXT"): `parse` takes the value in while the command line
// is parsed (only when the flag was given) and answers an error text, empty when the value is good.
struct GameStringOption {
  std::string name;  // with the leading dashes
  std::string help;
  std::function<std::string(const std::string&)> parse;
};

struct Game {
  std::string name = "game";     // executable and logger name, and the data directory's unless dataDirName
  std::string title = "Game";    // window title, --help heading
  std::string version = "0.0.0";
  std::string summary;           // one line after the title in --help
  std::string dataDirName;       // under $XDG_DATA_HOME (or ~/.local/share); empty: name

  // Runs once the engine and its systems exist, before the content: the game's own systems
  // (SystemStack::add; in every phase after the engine's, torn down before them) and its
  // services (engine().service<T>(), destroyed with the engine).
  std::function<void(SystemStack&)> addSystems;
  // Fills the build list (SceneManager::addScene) and registers templates and assets.
  std::function<void()> registerContent;
  std::vector<GameIntOption> intOptions;
  std::vector<GameStringOption> stringOptions;

  const std::string& dataDirectoryName() const { return dataDirName.empty() ? name : dataDirName; }
};

}  // namespace engine
