#pragma once
// The automation protocol's command dispatcher (see AUTOMATION.md): one JSON object in, one JSON
// object out, never an exception and never a crash, whatever the line holds.
//
//   AutomationServer server(host);
//   std::string reply = server.answerLine(R"({"cmd":"step","frames":10})");  // {"ok":true,"frame":10}
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/automation/AutomationHost.h"
#include "engine/automation/Request.h"

namespace engine::automation {

// Fills `answer` (an object already holding "ok":true) or calls request.fail().
using Handler = std::function<void(Request& request, json& answer)>;
using CommandTable = std::map<std::string, Handler, std::less<>>;

class AutomationServer {
 public:
  explicit AutomationServer(AutomationHost& host);

  // The answer to one input line (its newline stripped).
  json handle(std::string_view line);
  // handle() serialised on one line (invalid UTF-8 in names or logs is replaced, never thrown).
  std::string answerLine(std::string_view line);
  static std::string serialise(const json& answer);

  // Set once `quit` was answered: the session writes that answer, then calls host.quit().
  bool quitAnswered() const { return quitAnswered_; }

  // Adds or replaces a command of this server.
  void addCommand(std::string name, Handler handler);
  bool hasCommand(std::string_view name) const { return commands_.count(name) > 0; }

  // Commands served by subsystems outside the engine (analytics events, the ad network, network
  // reachability) register here; until they do, those names answer "not available".
  static void registerCommand(std::string name, Handler handler);
  static void unregisterCommand(std::string_view name);

  AutomationHost& host() { return host_; }

  static constexpr std::size_t kMaxLineBytes = 1 << 20;  // longer lines are refused unparsed
  static constexpr int kMaxNesting = 64;                  // JSON arrays/objects within each other
  static constexpr std::int64_t kMaxFrames = 1'000'000;   // per command (about 4.6 h of game time)

 private:
  AutomationHost& host_;
  CommandTable commands_;
  bool quitAnswered_ = false;
};

// A failure answer.
json errorAnswer(std::string message);

}  // namespace engine::automation
