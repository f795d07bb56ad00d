/*
 * Checks web and store addresses, records them and passes them to an installed launcher. open()
 * runs acceptable() first, so a refused address reaches neither the history nor the launcher. The
 * launcher and history live in one function-local static shared by all callers.
 */
#include "engine/platform/UrlOpener.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "engine/core/Log.h"

namespace engine {

namespace {

struct State {
  UrlOpener::Launcher launcher;
  std::deque<std::string> history;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

bool UrlOpener::acceptable(std::string_view url) {
  constexpr std::array<std::string_view, 3> kSchemes = {"https://", "http://", "market://"};
  bool known = false;
  for (std::string_view scheme : kSchemes) known |= url.size() > scheme.size() && url.starts_with(scheme);
  if (!known) return false;
  // Unsigned, because a signed char would make UTF-8 bytes from 0x80 up negative and fail the test
  // below.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  return true;
}

bool UrlOpener::open(std::string_view url) {
  if (!acceptable(url)) {
    log::error("UrlOpener: refused to open '{}': not an http, https or market address", url);
    return false;
  }
  State& s = state();
  // Recorded before launching, so an address whose launcher fails is still in the history; the
  // 33rd entry pushes out the oldest.
  s.history.emplace_back(url);
  if (s.history.size() > kHistorySize) s.history.pop_front();
  if (!s.launcher) {
    log::info("UrlOpener: {} (no desktop to open it on)", url);
    return true;
  }
  if (s.launcher(std::string(url))) return true;
  log::error("UrlOpener: could not open {}", url);
  return false;
}

void UrlOpener::setLauncher(Launcher launcher) { state().launcher = std::move(launcher); }

bool UrlOpener::launchWithDesktop(const std::string& url) {
  // Forked twice so that the opener is never left as a zombie of ours; the grandchild's standard
  // streams go to /dev/null (our standard output may be the automation channel).
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (fork() == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
      }
      char program[] = "xdg-open";
      char* argv[] = {program, const_cast<char*>(url.c_str()), nullptr};
      execvp(program, argv);
      // Reached only if execvp failed. _exit skips the exit handlers and stdio buffers copied from
      // the parent, which would otherwise run or be flushed twice.
      _exit(127);
    }
    _exit(0);
  }
  int status = 0;
  // A signal can interrupt the wait; retrying still collects the child, which exits right after
  // its own fork.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Reports on the first child alone; whether xdg-open started or succeeded is not known here.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::deque<std::string>& UrlOpener::history() { return state().history; }
void UrlOpener::clearHistory() { state().history.clear(); }

}  // namespace engine
