/*
 * Turns argv into RuntimeOptions, or into an exit code with a printed message. Repeated flags are
 * refused before CLI11 sees the arguments; then one CLI11 app, built from the engine's flags and
 * those in `game`, parses and checks the rest. Some flags write straight into `o` during the
 * parse, while others land in local variables that are copied or converted once it has succeeded.
 * Date and size are checked by the same functions that convert them later, so the second call
 * needs no error path.
 */
#include "engine/runtime/CommandLine.h"

#include <CLI/CLI.hpp>

#include "engine/render/PngFile.h"

#include <charconv>
#include <vector>
#include <map>
#include <ostream>

namespace engine {

// Splits at the first 'x', so "540x960x2" fails: its second part, "960x2", is not a whole number.
// `width` and `height` keep their old values unless the whole text is good.
bool parseScreenSize(std::string_view text, int& width, int& height) {
  auto x = text.find('x');
  if (x == std::string_view::npos) return false;
  auto number = [](std::string_view s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars stops at the first character that is no digit, so the `end` test is what refuses
    // "960px". A number too big for int comes back in `ec`, and "-5" parses but falls below the
    // minimum.
    return ec == std::errc{} && end == s.data() + s.size() && !s.empty() && out >= kMinScreenSide &&
           out <= kMaxScreenSide;
  };
  int w = 0, h = 0;
  if (!number(text.substr(0, x), w) || !number(text.substr(x + 1), h)) return false;
  // 8192x8192 passes the side limits but has 67108864 pixels, over the 16777216 allowed; 8192x2048
  // just fits.
  if (static_cast<std::int64_t>(w) * h > kMaxScreenPixels) return false;
  width = w;
  height = h;
  return true;
}

namespace {

// CLI11 would take the last of two values (or word the refusal its own way); a flag given twice is
// almost always a mistake in a script, so it is refused in the game's words.
bool refuseRepeatedFlags(int argc, const char* const* argv, const std::string& appName, std::ostream& err) {
  std::map<std::string, int, std::less<>> seen;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg.size() < 3 || arg.substr(0, 2) != "--") continue;
    // Cutting at '=' makes "--seed=1" and "--seed 2" count as the same flag; without a '=' the
    // whole argument is the name.
    std::string name(arg.substr(0, arg.find('=')));
    if (++seen[name] == 2) {
      err << appName << ": " << name << " is given more than once; give each flag once\n"
          << "Run with --help for the list of flags.\n";
      return true;
    }
  }
  return false;
}

}  // namespace

int parseCommandLine(int argc, const char* const* argv, RuntimeOptions& o, std::ostream& out, std::ostream& err,
                     const Game& game) {
  if (refuseRepeatedFlags(argc, argv, game.name, err)) return 2;
  CLI::App app{game.summary.empty() ? game.title : game.title + ": " + game.summary, game.name};
  app.footer("The automation protocol (--automation) is described in docs/automation.md.");
  app.set_version_flag("--version", game.name + " " + game.version);

  std::string dataDir, date, size, screenshot, level = "info";
  std::uint64_t seed = 0;
  auto* headless = app.add_flag("--headless", o.headless, "No window: null renderer and audio, frames of 1/60 s");
  app.add_flag("--automation", o.automation, "Read JSON commands on stdin, answer on stdout (docs/automation.md)");
  app.add_option("--data-dir", dataDir,
                 "Directory of the store and settings (default $XDG_DATA_HOME/" + game.dataDirectoryName() + ")")
      ->check([](const std::string& s) { return s.empty() ? std::string("must not be empty") : std::string(); });
  auto* seedOpt = app.add_option("--seed", seed, "Random seed (default: 1 when headless, else random)")
                      ->check([](const std::string& s) {
                        std::uint64_t v = 0;
                        // Trailing text ("12x") fails the `end` test, and a number above 64 bits
                        // fails through `ec`.
                        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
                        bool ok = !s.empty() && s[0] != '-' && ec == std::errc{} && end == s.data() + s.size();
                        return ok ? std::string() : "expected an integer 0..18446744073709551615, got '" + s + "'";
                      });
  app.add_option("--date", date, "Local date the game sees: YYYY-MM-DD (12:00) or YYYY-MM-DDTHH:MM")
      ->check([](const std::string& s) {
        LocalDateTime t;
        return GameClock::parse(s, t) ? std::string() : "expected a date YYYY-MM-DD or YYYY-MM-DDTHH:MM, got '" + s + "'";
      });
  app.add_option("--scene", o.startScene, "Start in this build index (0: start-up scene)")
      ->check(CLI::Range(0, 999));
  app.add_option("--size", size, "Screen size in pixels, WxH (default 540x960)")->check([](const std::string& s) {
    int w, h;
    return parseScreenSize(s, w, h) ? std::string()
                                    : "expected WxH, each side " + std::to_string(kMinScreenSide) + ".." +
                                          std::to_string(kMaxScreenSide) + " pixels and at most " +
                                          std::to_string(kMaxScreenPixels) + " pixels in all, got '" + s + "'";
  });
  app.add_option("--screenshot", screenshot, "Save a PNG of the first scene after it settled, then quit")
      ->excludes(headless)
      ->check([](const std::string& s) {
        std::string error;
        return checkImageFileName(s, error) ? std::string() : error;
      });
  app.add_option("--frames", o.frames, "Run this many frames, then quit")->check(CLI::Range(std::int64_t{0}, std::int64_t{1} << 40));
  app.add_option("--quality", o.quality, "Rendering quality: low, medium, high or auto (default: the setting, else auto)")
      ->check(CLI::IsMember({"low", "medium", "high", "auto"}));
  app.add_option("--log-level", level, "Minimum level on standard error: debug, info, warn, error")
      ->check(CLI::IsMember({"debug", "info", "warn", "error"}));
  // CLI11 keeps a reference to each element until the parse, so the vector gets its full size
  // here; growing it inside the loop would leave earlier flags bound to freed memory.
  std::vector<std::int64_t> gameValues(game.intOptions.size(), 0);
  std::vector<CLI::Option*> gameFlags;
  for (std::size_t i = 0; i < game.intOptions.size(); ++i) {
    const GameIntOption& g = game.intOptions[i];
    gameFlags.push_back(app.add_option(g.name, gameValues[i], g.help)->check(CLI::Range(g.min, g.max)));
  }
  std::vector<std::string> gameTexts(game.stringOptions.size());
  for (std::size_t i = 0; i < game.stringOptions.size(); ++i) {
    const GameStringOption& g = game.stringOptions[i];
    CLI::Option* flag = app.add_option(g.name, gameTexts[i], g.help);
    // The check is also how the value reaches the game: `gameTexts` is not read afterwards. It
    // runs during the parse, so a game may have taken its text in even if another flag then fails.
    if (g.parse) flag->check(g.parse, "", "");
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version as exceptions too, with code 0; its various error codes
    // all become 2.
    int code = app.exit(e, out, err);
    return code == 0 ? 0 : 2;
  }

  if (!dataDir.empty()) o.dataDir = dataDir;
  // Asks the option whether it was given, since 0 is a valid seed and can't stand for "absent".
  if (*seedOpt) o.seed = seed;
  if (!date.empty()) {
    LocalDateTime t;
    GameClock::parse(date, t);
    o.date = t;
  }
  if (!size.empty()) parseScreenSize(size, o.width, o.height);
  if (!screenshot.empty()) o.screenshot = screenshot;
  log::parseLevel(level, o.logLevel);
  // `gameFlags`, `gameValues` and `intOptions` share one index. Applying waits until here so that
  // a failed parse changes nothing in the game through these flags.
  for (std::size_t i = 0; i < gameFlags.size(); ++i)
    if (*gameFlags[i] && game.intOptions[i].apply) game.intOptions[i].apply(gameValues[i]);
  return -1;
}

}  // namespace engine
