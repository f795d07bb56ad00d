#pragma once
// The protocol's conversation: the ready line, then one answer per input line, in order, until
// `quit`, the end of the input, or the app quitting by itself. Either way the app leaves through
// its normal quit path.
#include <string_view>

#include "engine/automation/AutomationHost.h"
#include "engine/automation/AutomationServer.h"

namespace engine::automation {

class AutomationSession {
 public:
  AutomationSession(AutomationHost& host, int inFd, int outFd);

  void run(std::string_view version);
  AutomationServer& server() { return server_; }

  // Keeps standard output for the protocol alone: returns a private copy of it and points file
  // descriptor 1 at standard error, so a stray print from any library cannot break the stream.
  // -1 on failure (then standard output is used as it is).
  static int takeOverStdout();

 private:
  AutomationHost& host_;
  AutomationServer server_;
  int in_;
  int out_;
};

}  // namespace engine::automation
