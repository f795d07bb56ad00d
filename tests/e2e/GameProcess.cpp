/*
 * Runs the game binary as a child with its standard input and output on pipes and its standard
 * error in a file. A command goes out as one JSON line, and the next line read back is taken as
 * its answer, so output that comes before it, such as a ready line, has to be read first. Waiting
 * for the exit also reaps the child and clears its pid, after which signals and further waits do
 * nothing.
 */
#include "GameProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace e2e {

TempDir::TempDir() {
  // mkdtemp fills in the X's in place. If it fails, path_ stays empty and the destructor removes
  // nothing.
  std::string pattern = (std::filesystem::temp_directory_path() / "sling-e2e-XXXXXX").string();
  if (::mkdtemp(pattern.data())) path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

namespace {

// A name in `extra` replaces the inherited entry instead of duplicating it: with HOME=/a inherited
// and HOME=/b in `extra`, only HOME=/b is passed on.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::string key = entry.substr(0, entry.find('='));
    if (!extra.count(key)) env.push_back(entry);
  }
  for (const auto& [k, v] : extra) env.push_back(k + "=" + v);
  return env;
}

// The pointers borrow from `strings`, which must stay alive and unchanged until the spawn; the
// null ends the array.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (auto& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

}  // namespace

bool GameProcess::start(const std::vector<std::string>& args, const std::filesystem::path& stderrFile,
                        const std::map<std::string, std::string>& env) {
  int in[2], out[2];
  // Close-on-exec keeps the original pipe ends out of the child, which gets only the dup2 copies.
  // If it held the write end of its own input, closeStdin would never give it end of file.
  if (::pipe2(in, O_CLOEXEC) != 0) return false;
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  int err = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  stderrFile_ = stderrFile;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);

  std::vector<std::string> argv{SLING_GAME_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> envp = environmentWith(env);
  auto argvP = pointers(argv);
  auto envP = pointers(envp);
  int rc = ::posix_spawn(&pid_, SLING_GAME_BINARY, &actions, nullptr, argvP.data(), envP.data());
  // The parent drops the child's ends, or readLine would never see end of output after the child
  // exits.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (err >= 0) ::close(err);
  if (rc != 0) {
    pid_ = -1;
    ::close(in[1]);
    ::close(out[0]);
    return false;
  }
  in_ = in[1];
  out_ = out[0];
  return true;
}

GameProcess::~GameProcess() {
  closeStdin();
  // waitExit also gives -1 for a death by signal, but then pid_ is cleared; a pid still set means
  // the wait timed out.
  if (pid_ > 0 && waitExit(std::chrono::seconds(10)) == -1 && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
}

bool GameProcess::sendLine(const std::string& line) {
  if (in_ < 0) return false;
  std::string data = line + "\n";
  std::size_t done = 0;
  // Without this, writing to a game that has exited would kill the test process; now write fails
  // and false is returned. The setting is process-wide.
  std::signal(SIGPIPE, SIG_IGN);
  while (done < data.size()) {
    ssize_t n = ::write(in_, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> GameProcess::readLine(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // The buffer is searched before out_ is checked, so whole lines received before end of output
    // are still delivered. A last piece without a newline is not.
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string line = buffer_.substr(0, nl);
      buffer_.erase(0, nl + 1);
      return line;
    }
    if (out_ < 0) return std::nullopt;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    char chunk[65536];
    ssize_t n = ::read(out_, chunk, sizeof chunk);
    if (n <= 0) {
      ::close(out_);
      out_ = -1;
      continue;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

json GameProcess::requestLine(const std::string& line) {
  if (!sendLine(line)) return nullptr;
  auto answer = readLine();
  if (!answer) return nullptr;
  json j = json::parse(*answer, nullptr, false);
  return j.is_discarded() ? json(nullptr) : j;
}

json GameProcess::request(const json& command) { return requestLine(command.dump()); }

// The guard matters: kill with pid -1 would signal every process it may reach.
bool GameProcess::signal(int sig) { return pid_ > 0 && ::kill(pid_, sig) == 0; }

void GameProcess::closeStdin() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

int GameProcess::waitExit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // A reaped pid can be reused by the system, so it is forgotten at once.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string GameProcess::stderrText() const {
  std::ifstream f(stderrFile_);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

RunResult runToEnd(const std::vector<std::string>& args, std::chrono::milliseconds timeout) {
  TempDir dir;
  // Declared after `dir`, so the process is ended before its directory is removed.
  GameProcess game;
  RunResult result;
  std::filesystem::path errFile = dir.path() / "stderr.log";
  if (!game.start(args, errFile)) return result;
  game.closeStdin();
  while (auto line = game.readLine(timeout)) result.out += *line + "\n";
  // Output is drained first, since a child blocked on a full pipe could not exit. `timeout`
  // applies to each line and again to the exit, not to the whole run.
  result.exitCode = game.waitExit(timeout);
  result.out += game.stderrText();
  return result;
}

}  // namespace e2e
