#pragma once
// Gives a process an X display: the existing $DISPLAY, or an Xvfb server of its own on a free display
// number (stopped when the session ends). Software GL (llvmpipe) is selected for a server of our own.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace visual {

class XvfbSession {
 public:
  // screen: WxHxD of the virtual screen.
  explicit XvfbSession(const std::string& screen = "1080x1920x24") {
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
      ok_ = true;
      return;
    }
    if (!available()) return;
    for (int n = 90 + static_cast<int>(getpid() % 50); n < 250; ++n) {
      if (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
          std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)))
        continue;
      const std::string display = ":" + std::to_string(n);
      pid_t pid = fork();
      if (pid == 0) {
        setsid();
        execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
      }
      if (pid < 0) return;
      // Ready when its socket appears.
      for (int i = 0; i < 100; ++i) {
        if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
          pid_ = pid;
          setenv("DISPLAY", display.c_str(), 1);
          setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
          ok_ = true;
          return;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) break;  // display taken meanwhile; next number
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!ok_) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
    }
  }
  ~XvfbSession() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      unsetenv("DISPLAY");
    }
  }
  XvfbSession(const XvfbSession&) = delete;
  XvfbSession& operator=(const XvfbSession&) = delete;

  bool ok() const { return ok_; }
  static bool available() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

 private:
  pid_t pid_ = -1;
  bool ok_ = false;
};

}  // namespace visual
