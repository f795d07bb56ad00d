/*
 * Runs the conversation between a client on two file descriptors and the command server. run()
 * writes a ready line, then loops: it reads a line, has the server answer it, and writes the
 * answer before looking at whether quit was asked. Timeouts give the host a chance to idle. The
 * end of the input or a failed write ends in host.quit().
 */
#include "engine/automation/AutomationSession.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "engine/automation/LineReader.h"
#include "engine/core/Log.h"

namespace engine::automation {

AutomationSession::AutomationSession(AutomationHost& host, int inFd, int outFd)
    : host_(host), server_(host), in_(inFd), out_(outFd) {}

int AutomationSession::takeOverStdout() {
  // Text already buffered must go out before the descriptor changes, or it would end up on
  // standard error.
  std::fflush(stdout);
  // The copy gets a number of 3 or more, clear of the standard streams, and is closed on exec. The
  // caller owns it.
  int copy = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (copy < 0) return -1;
  if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    ::close(copy);
    return -1;
  }
  return copy;
}

void AutomationSession::run(std::string_view version) {
  // A client that goes away must end the session, not the process by signal.
  std::signal(SIGPIPE, SIG_IGN);
  LineReader reader(in_, AutomationServer::kMaxLineBytes);
  json ready{{"ready", true}, {"version", std::string(version)}};
  if (!writeLine(out_, AutomationServer::serialise(ready))) {
    log::error("automation: cannot write to standard output; quitting");
    host_.quit();
    return;
  }
  log::info("automation: ready");

  std::string line;
  while (!host_.quitting()) {
    std::string answer;
    switch (reader.next(line, host_.idleMilliseconds())) {
      case LineReader::Status::Timeout:
        host_.idle();
        continue;
      case LineReader::Status::End:
        log::info("automation: end of input; quitting");
        host_.quit();
        return;
      case LineReader::Status::TooLong:
        answer = AutomationServer::serialise(
            errorAnswer("line longer than " + std::to_string(AutomationServer::kMaxLineBytes) + " bytes"));
        break;
      case LineReader::Status::Line:
        answer = server_.answerLine(line);
        break;
    }
    if (!writeLine(out_, answer)) {
      log::error("automation: the client closed standard output; quitting");
      host_.quit();
      return;
    }
    if (server_.quitAnswered()) {
      host_.quit();
      return;
    }
  }
}

}  // namespace engine::automation
