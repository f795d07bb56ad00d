// Whole runs as the headless player plays them (tap, full pull, no steering, collect), through the
// real game on a fresh store: simulated seconds per wall-clock second, on one core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "content/scenes/Scenes.h"
#include "engine/core/Log.h"
#include "engine/runtime/Runtime.h"
#include "game/GameComponents.h"
#include "game/levelend/AutoPlayer.h"

namespace {

// Starts the game headless in a temporary data directory, lets the bot play a fixed number of
// runs, and divides the simulated seconds it reports by the wall time of runtime.run. The bot's
// JSON lines go to a temporary file that is read back after the clock stops, so parsing is not
// measured.
constexpr int kRuns = 8;

void BM_AutoplayRuns(benchmark::State& state) {
  // The process id keeps benchmarks running at the same time out of each other's store.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sling-autoplay-bench-" + std::to_string(::getpid()));
  for (auto _ : state) {
    // Wiped before the runtime is built, so no progress carries over from an earlier iteration.
    std::filesystem::remove_all(dir);
    std::FILE* lines = std::tmpfile();
    engine::RuntimeOptions options;
    options.headless = true;
    options.unpaced = true;
    options.unwatched = true;
    options.dataDir = dir;
    options.logLevel = engine::log::Level::Error;
    engine::Runtime runtime(options);
    engine::Game game;
    game.name = "sling-stunts";
    game.registerContent = [&runtime, lines] {
      game::registerGameComponents();
      game::startGameServices(runtime.dataDirectory());
      game::startProcessManagers();
      content::registerContent();
      game::AutoPlayer::Begin(kRuns);
      // The player exists only after Begin, so its output can be redirected only here.
      game::AutoPlayer::Instance()->out = lines;
    };
    const auto began = std::chrono::steady_clock::now();
    const int code = runtime.run(game);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    double simulated = 0.;
    int completed = 0;
    std::rewind(lines);
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, lines)) {
      // With exceptions off, a bad line gives a discarded value, which is not an object and is
      // skipped.
      const nlohmann::json run = nlohmann::json::parse(buffer, nullptr, false);
      if (!run.is_object()) continue;
      simulated += run.value("seconds", 0.);
      completed += run.value("completed", false) ? 1 : 0;
    }
    std::fclose(lines);
    if (code != 0 || completed != kRuns) state.SkipWithError("the player did not finish its runs");
    state.counters["sim_s_per_wall_s"] = simulated / wall;
    state.counters["sim_s"] = simulated;
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AutoplayRuns)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
