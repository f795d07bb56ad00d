#pragma once
// How the app was asked to run (the command line's flags, see CommandLine.h).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "engine/runtime/GameClock.h"

namespace engine {

struct RuntimeOptions {
  bool headless = false;    // null renderer and audio, fixed frame time 1/60 s, no window
  bool automation = false;  // commands on stdin, answers on stdout (AUTOMATION.md)
  std::filesystem::path dataDir;      // empty: the default data directory
  std::optional<std::uint64_t> seed;  // random seed; unset: 1 headless, else from the system
  std::optional<LocalDateTime> date;  // the local date the game sees; unset: the system clock
  int startScene = 0;                 // build index of the first scene
  int width = 540;                    // screen width, px
  int height = 960;                   // screen height, px
  std::filesystem::path screenshot;   // windowed: PNG of the settled first scene, then quit
  std::int64_t frames = -1;           // quit after this many frames; -1: run until asked to quit
  bool unpaced = false;               // headless: frames as fast as they compute, not in real time
  // Headless and nobody watches (a bot, a benchmark): no render pass, and the UI lays out and
  // hit-tests only on frames with pointer activity. The simulation is the same.
  bool unwatched = false;
  log::Level logLevel = log::Level::Info;
  // Rendering quality: "low", "medium", "high" or "auto"; empty: the setting kQualitySetting,
  // else automatic (RenderQuality).
  std::string quality;
};

// The store's key of the player's quality choice (a string as --quality takes).
inline constexpr const char* kQualitySetting = "quality";

// Frames after which --screenshot captures: the first scene has built, woken and drawn.
inline constexpr int kScreenshotFrames = 30;

}  // namespace engine
