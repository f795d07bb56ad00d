#pragma once
// The built game as a child process on pipes, for end-to-end tests: start it with flags, send
// protocol lines, read answers (each with a deadline, so a hung game fails the test instead of
// hanging it), and collect its exit code.
#include <nlohmann/json.hpp>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using json = nlohmann::json;

// A fresh directory under the system's temporary directory, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class GameProcess {
 public:
  GameProcess() = default;
  ~GameProcess();  // closes stdin, waits a little, then kills what is still running
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;

  // Starts the game with `args` (and `env` added to this process's environment). Standard error
  // goes to `stderrFile`.
  bool start(const std::vector<std::string>& args, const std::filesystem::path& stderrFile,
             const std::map<std::string, std::string>& env = {});

  // Writes one line (a newline is appended).
  bool sendLine(const std::string& line);
  // The next line of standard output; nullopt on end of output or after `timeout`.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Sends a command and parses its answer; a JSON null when none came or it did not parse.
  json request(const json& command);
  json requestLine(const std::string& line);

  void closeStdin();
  bool signal(int sig);  // to this game process only
  // The exit code, or -1 when the game did not end within `timeout` (or died by a signal).
  int waitExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));

  std::string stderrText() const;

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
  std::filesystem::path stderrFile_;
};

// Output of a short run that does not speak the protocol (--help, bad flags).
struct RunResult {
  int exitCode = -1;
  std::string out;  // standard output and standard error
};
RunResult runToEnd(const std::vector<std::string>& args, std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace e2e
