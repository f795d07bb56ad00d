#pragma once
// Where the store, the analytics log and the settings live: $XDG_DATA_HOME/<name>, else
// ~/.local/share/<name>, unless the command line names a directory.
#include <filesystem>
#include <string>

namespace engine {

std::filesystem::path defaultDataDirectory(const std::string& appName);
// Creates the directory (and its parents) when missing. False with a reason when that fails or the
// path is not a directory.
bool ensureDirectory(const std::filesystem::path& dir, std::string& error);

}  // namespace engine
