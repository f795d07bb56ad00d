#pragma once
// Opens web and store pages outside the app. Every request is checked (a known scheme, no spaces
// or control characters) and remembered; a launcher then hands it to the desktop. Without one
// (headless runs, tests) the request is only remembered and logged, so nothing leaves the process.
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class UrlOpener {
 public:
  using Launcher = std::function<bool(const std::string& url)>;
  static constexpr std::size_t kHistorySize = 32;

  // False (with an error logged) for a refused address or a launcher that failed.
  static bool open(std::string_view url);
  // http, https and market addresses of printable characters without spaces.
  static bool acceptable(std::string_view url);

  // The window front end installs the desktop launcher and clears it (nullptr) when it goes.
  static void setLauncher(Launcher launcher);
  // Runs `xdg-open URL` detached, without a shell, its output away from ours.
  static bool launchWithDesktop(const std::string& url);

  // The accepted addresses so far, oldest first (at most kHistorySize).
  static const std::deque<std::string>& history();
  static void clearHistory();
};

}  // namespace engine
