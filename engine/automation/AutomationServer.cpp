#include "engine/automation/AutomationServer.h"

#include <array>
#include <cmath>

#include "engine/automation/Commands.h"
#include "engine/core/Log.h"

namespace engine::automation {

namespace {

// Commands of the protocol whose subsystem registers them later (AutomationServer::registerCommand).
constexpr std::array<std::string_view, 3> kLateCommands{"events", "ads", "network"};

CommandTable& registry() {
  static CommandTable table;
  return table;
}

// Deepest array/object nesting of a JSON text, looking past strings. Refusing deep texts before
// parsing keeps a hostile line from costing more than its length.
int nestingDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

std::string_view trim(std::string_view s) {
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

json errorAnswer(std::string message) { return json{{"ok", false}, {"error", std::move(message)}}; }

AutomationServer::AutomationServer(AutomationHost& host) : host_(host) {
  addFrameCommands(commands_, host_);
  addObjectCommands(commands_, host_);
  addInputCommands(commands_, host_);
  addStoreCommands(commands_);
  addInfoCommands(commands_, host_);
  commands_["quit"] = [this](Request&, json&) { quitAnswered_ = true; };
}

void AutomationServer::addCommand(std::string name, Handler handler) { commands_[std::move(name)] = std::move(handler); }

void AutomationServer::registerCommand(std::string name, Handler handler) {
  registry()[std::move(name)] = std::move(handler);
}

void AutomationServer::unregisterCommand(std::string_view name) {
  if (auto it = registry().find(name); it != registry().end()) registry().erase(it);
}

json AutomationServer::handle(std::string_view line) {
  try {
    if (line.size() > kMaxLineBytes)
      return errorAnswer("line longer than " + std::to_string(kMaxLineBytes) + " bytes");
    std::string_view text = trim(line);
    if (text.empty()) return errorAnswer("empty line");
    if (nestingDepth(text) > kMaxNesting)
      return errorAnswer("JSON nested deeper than " + std::to_string(kMaxNesting) + " levels");

    json request;
    try {
      request = json::parse(text);
    } catch (const json::parse_error& e) {
      return errorAnswer(std::string("malformed JSON: ") + e.what());
    }
    if (!request.is_object()) return errorAnswer("a command must be a JSON object");
    auto cmd = request.find("cmd");
    if (cmd == request.end()) return errorAnswer("missing 'cmd'");
    if (!cmd->is_string()) return errorAnswer("'cmd' must be a string");
    const std::string& name = cmd->get_ref<const std::string&>();

    const Handler* handler = nullptr;
    if (auto it = commands_.find(name); it != commands_.end())
      handler = &it->second;
    else if (auto r = registry().find(name); r != registry().end())
      handler = &r->second;

    json answer;
    if (handler) {
      answer = json{{"ok", true}};
      Request args(request);
      (*handler)(args, answer);
      if (args.failed()) answer = errorAnswer(args.error());
    } else {
      bool late = false;
      for (std::string_view n : kLateCommands) late = late || n == name;
      answer = errorAnswer(late ? "not available" : "unknown command '" + name.substr(0, 64) + "'");
    }
    // Clients that pipeline commands may tag them.
    if (auto id = request.find("id"); id != request.end() && (id->is_number() || id->is_string())) answer["id"] = *id;
    return answer;
  } catch (const std::exception& e) {
    log::error("automation: command failed: {}", e.what());
    return errorAnswer(std::string("internal error: ") + e.what());
  } catch (...) {
    log::error("automation: command failed with an unknown exception");
    return errorAnswer("internal error");
  }
}

std::string AutomationServer::serialise(const json& answer) {
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string AutomationServer::answerLine(std::string_view line) { return serialise(handle(line)); }

// ---- shared helpers

std::int64_t advanceFrames(AutomationHost& host, std::int64_t frames) {
  std::int64_t run = 0;
  while (run < frames && !host.quitting()) {
    host.advanceFrame();
    ++run;
  }
  return run;
}

std::int64_t framesFor(double seconds) {
  if (seconds <= 0) return 0;
  return static_cast<std::int64_t>(std::ceil(seconds * kFramesPerSecond - 1e-6));
}

}  // namespace engine::automation
