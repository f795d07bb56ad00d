#pragma once
// The app's command line (CLI11). `--help` lists every flag; an unknown flag or a bad value prints
// a clear message and asks for exit code 2.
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

// "540x960": both 16..16384 px.
bool parseScreenSize(std::string_view text, int& width, int& height);

}  // namespace engine
