#pragma once
// The app's command line (CLI11). `--help` lists every flag; an unknown flag or a bad value prints
// a clear message and asks for exit code 2, and so does a flag given twice.
#include <cstdint>
#include <iosfwd>
#include <string_view>

#include "engine/runtime/Game.h"
#include "engine/runtime/RuntimeOptions.h"

namespace engine {

// Fills `options`. Returns -1 to go on running, else the exit code to leave with (0 after --help
// or --version), the message already printed to `out` (help, version) or `err` (errors). `game`
// names the program in --help and --version.
int parseCommandLine(int argc, const char* const* argv, RuntimeOptions& options, std::ostream& out, std::ostream& err,
                     const Game& game = {});

// Screens the renderer can allocate within reason: every frame buffer (with multisampling) is this
// large, and software GL draws every pixel on the CPU.
inline constexpr int kMinScreenSide = 16;
inline constexpr int kMaxScreenSide = 8192;
inline constexpr std::int64_t kMaxScreenPixels = std::int64_t{4096} * 4096;

// "540x960": each side kMinScreenSide..kMaxScreenSide px, at most kMaxScreenPixels in all.
bool parseScreenSize(std::string_view text, int& width, int& height);

}  // namespace engine
