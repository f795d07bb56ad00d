// sling-stunts: the game's executable. See `sling-stunts --help`.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>

#include "content/scenes/Scenes.h"
#include "game/GameComponents.h"
#include "game/flow/GameTypes.h"
#include "game/levelend/AutoPlayer.h"
#include "engine/render/RenderQuality.h"
#include "engine/runtime/CommandLine.h"
#include "engine/runtime/Runtime.h"

namespace {

// "3,6,9" into whole numbers within [min, max]; an error text, or empty when it parsed.
std::string parseList(const std::string& text, std::vector<int>& out, int min, int max) {
  // Results gather here and reach the caller's list only once the whole text has parsed, so an
  // error leaves the old contents in place.
  std::vector<int> values;
  std::size_t at = 0;
  // The test is <= so that an empty text or a trailing comma still yields one last, empty item,
  // which is then refused. "3," has size 2: after "3" the position is 2, the item is empty and the
  // parse fails.
  while (at <= text.size()) {
    // With no comma left, find returns npos, and min turns that into the end of the text.
    const std::size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    int v = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
    // from_chars stops at the first character it cannot use, so "3x" parses as 3; comparing end
    // with the item's end is what refuses it. A number too large for int shows up in ec.
    if (item.empty() || ec != std::errc{} || end != item.data() + item.size() || v < min || v > max)
      return "expected whole numbers " + std::to_string(min) + ".." + std::to_string(max) + " separated by commas, got '" +
             text + "'";
    values.push_back(v);
    at = comma + 1;
  }
  out = std::move(values);
  return "";
}

// "CarRed,BusWhite" into names, each one of `allowed`.
std::string parseNames(const std::string& text, std::vector<std::string>& out, const std::vector<std::string>& allowed) {
  std::vector<std::string> values;
  std::size_t at = 0;
  // The same split as in parseList, again with <= so that a trailing comma is seen as an item.
  while (at <= text.size()) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    std::string item = text.substr(at, comma - at);
    if (std::find(allowed.begin(), allowed.end(), item) == allowed.end()) {
      std::string all;
      for (const std::string& a : allowed) all += (all.empty() ? "" : ", ") + a;
      return "'" + item + "' is not one of " + all;
    }
    values.push_back(std::move(item));
    at = comma + 1;
  }
  out = std::move(values);
  return "";
}

}  // namespace

// Describes the game and its flags, parses the command line, expands the bot's lists into a plan,
// then hands over to the runtime. The flag callbacks write into main's locals, so autoplay and the
// lists hold their final values only after parseCommandLine.
int main(int argc, char** argv) {
  engine::Game game;
  game.name = "sling-stunts";
  game.title = "Sling Stunts";
  game.summary = "launch, fly, flip, land.";
  game.version = SLING_VERSION;

  // 0 means the bot is off; the flag itself accepts only 1 and up.
  int autoplay = 0;
  // Each flag of the bot's setup takes a comma-separated list; the runs go through every
  // combination in turn (levels outermost, steering innermost).
  std::vector<int> levels{0}, carLevels{-1}, slingLevels{-1};
  // Each list starts with a single element, so without flags the plan is one setup. The 0 and -1
  // defaults of the number lists lie outside the ranges their flags accept, which keeps "not
  // given" distinct from any typed value.
  std::vector<std::string> vehicles{""}, steers{"none"};
  game.intOptions.push_back({"--autoplay",
                             "Play N whole runs (tap, full pull, collect), one JSON line per run on standard output, "
                             "then quit",
                             1, 1000000, [&autoplay](std::int64_t n) { autoplay = static_cast<int>(n); }});
  std::vector<std::string> carTypes;
  // Relies on the enum running without gaps from 0 to ShipGreen; a type added after ShipGreen
  // would not be offered until this bound moves.
  for (int i = 0; i <= static_cast<int>(game::CarType::ShipGreen); ++i)
    carTypes.push_back(game::nameOf(static_cast<game::CarType>(i)));
  // Builds a flag's handler: it keeps a pointer to the list, which must outlive the parsing, and
  // passes on parseList's error text.
  auto numbers = [](std::vector<int>* into, int min, int max) {
    return [into, min, max](const std::string& text) { return parseList(text, *into, min, max); };
  };
  auto names = [](std::vector<std::string>* into, std::vector<std::string> allowed) {
    return [into, allowed](const std::string& text) { return parseNames(text, *into, allowed); };
  };
  game.stringOptions.push_back({"--autoplay-level", "With --autoplay: levels to play (default: the progression)",
                                numbers(&levels, 1, 1000)});
  game.stringOptions.push_back({"--autoplay-vehicle", "With --autoplay: vehicles to fly (default: the stored one)",
                                names(&vehicles, carTypes)});
  game.stringOptions.push_back({"--autoplay-car", "With --autoplay: car upgrade levels of the level's slot",
                                numbers(&carLevels, 0, 1000)});
  game.stringOptions.push_back({"--autoplay-sling", "With --autoplay: slingshot upgrade levels",
                                numbers(&slingLevels, 0, 1000)});
  game.stringOptions.push_back({"--autoplay-steer",
                                "With --autoplay: none (hands off in the air), finish (steer for the finish zone)",
                                names(&steers, {"none", "finish"})});

  engine::RuntimeOptions options;
  // A code of 0 or more ends the process with that code; a negative one means carry on.
  if (int code = engine::parseCommandLine(argc, argv, options, std::cout, std::cerr, game); code >= 0) return code;
  if (autoplay > 0 && options.automation) {
    std::cerr << game.name << ": --autoplay plays by itself; it cannot be combined with --automation\n";
    return 2;
  }
  options.unpaced = autoplay > 0;  // headless, the runs go as fast as they compute
  options.unwatched = autoplay > 0 && options.headless;  // and nobody sees them
  // SLING_MSAA=N forces N samples per pixel of the 3D scene (0: none) on every quality level.
  if (const char* msaa = std::getenv("SLING_MSAA"); msaa && *msaa) engine::RenderQuality::setMsaaOverride(std::atoi(msaa));
  // The options are moved away here, so they must be complete before this line and not read after
  // it.
  engine::Runtime runtime(std::move(options));
  // The plan's size is the product of the list lengths: levels 3,6 with steers none,finish give
  // four setups, in the order 3 none, 3 finish, 6 none, 6 finish.
  std::vector<game::AutoSetup> plan;
  for (int level : levels)
    for (const std::string& vehicle : vehicles)
      for (int car : carLevels)
        for (int sling : slingLevels)
          for (const std::string& steer : steers) {
            game::AutoSetup setup{level, vehicle, car, sling, game::AutoSteer::None};
            game::AutoPlayer::parseSteer(steer, setup.steer);
            plan.push_back(setup);
          }
  // Holds the runtime and the plan by reference; both are locals of main and outlive run(). The
  // bot begins last, once components, services and content are in place.
  game.registerContent = [&runtime, autoplay, &plan] {
    game::registerGameComponents();
    game::startGameServices(runtime.dataDirectory());
    game::startProcessManagers();
    content::registerContent();
    game::startAdServices();
    if (autoplay > 0) game::AutoPlayer::Begin(autoplay, plan);
  };
  return runtime.run(game);
}
