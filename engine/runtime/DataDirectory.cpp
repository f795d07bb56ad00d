/*
 * Picks the default data directory from the environment and creates directories on request,
 * handing failures back as text.
 */
#include "engine/runtime/DataDirectory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace engine {

std::filesystem::path defaultDataDirectory(const std::string& appName) {
  // A relative XDG_DATA_HOME is invalid by the XDG rules and ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return std::filesystem::path(xdg) / appName;
  std::filesystem::path home;
  // An empty HOME counts as unset, so the passwd entry is tried next, then the working directory.
  if (const char* h = std::getenv("HOME"); h && h[0] != '\0')
    home = h;
  else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
    home = pw->pw_dir;
  else
    home = ".";
  return home / ".local" / "share" / appName;
}

bool ensureDirectory(const std::filesystem::path& dir, std::string& error) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  // Checks the result itself rather than relying on create_directories to report a path taken by
  // something else.
  if (!std::filesystem::is_directory(dir, ec)) {
    error = "not a directory";
    return false;
  }
  return true;
}

}  // namespace engine
