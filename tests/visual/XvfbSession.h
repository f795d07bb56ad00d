#pragma once
// Gives a process an X display: the existing $DISPLAY, or an Xvfb server of its own on a free display
// number (stopped when the session ends). Software GL (llvmpipe) is selected for a server of our own.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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
      char lock[64], socket[64], display[16];
      std::snprintf(lock, sizeof lock, "/tmp/.X%d-lock", n);
      std::snprintf(socket, sizeof socket, "/tmp/.X11-unix/X%d", n);
      std::snprintf(display, sizeof display, ":%d", n);
      if (std::filesystem::exists(lock) || std::filesystem::exists(socket)) continue;
      pid_t pid = fork();
      if (pid == 0) {
        setsid();
        prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test, even when it is killed
        execlp("Xvfb", "Xvfb", display, "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        _exit(127);
      }
      if (pid < 0) return;
      // Ready when its socket appears.
      for (int i = 0; i < 100; ++i) {
        if (std::filesystem::exists(socket)) {
          pid_ = pid;
          setenv("DISPLAY", display, 1);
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
