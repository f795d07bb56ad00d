/*
 * Turns one line of JSON text into one JSON answer. handle() checks the length, scans the raw text
 * for nesting depth and oversized numbers, and only then parses it, finds the handler by name and
 * runs it on an answer that starts as ok. Handlers come from two tables: the server's own, filled
 * in the constructor, and a process-wide registry for subsystems that come and go. An exception
 * from a handler ends as an error answer. The frame helpers at the end are shared by the command
 * groups that advance the game.
 */
#include "engine/automation/AutomationServer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <vector>
#include <cmath>

#include "engine/automation/Commands.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine::automation {

namespace {

// Commands of the protocol whose subsystem registers them later (AutomationServer::registerCommand).
constexpr std::array<std::string_view, 2> kLateCommands{"events", "ads"};

// Built on first use, so a subsystem may register before any server exists. There is no lock:
// registering, unregistering and handle() belong on one thread.
CommandTable& registry() {
  static CommandTable table;
  return table;
}

// What one pass over a JSON text finds before it is parsed: how deep it nests (refusing deep texts
// before parsing keeps a hostile line from costing more than its length) and the first number too
// large for a double, which the parser would only report as an exception without naming the field.
struct TextScan {
  int depth = 0;
  std::string overflowField;  // e.g. "frames", "to[1]", "from.screen[0]"; empty when none
  std::string overflowText;   // the number as written (cut to 32 characters)
  std::string parsable;       // the text with such numbers replaced by the largest double; empty if none
};

constexpr std::string_view kLargestDouble = "1.7976931348623157e308";

bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// True when a JSON number's magnitude is beyond the largest double (underflow to zero is fine).
bool overflowsDouble(std::string_view token) {
  double value = 0;
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
  // Malformed tokens also return here and are left for the parser to report.
  if (ec != std::errc::result_out_of_range) return false;
  // Out of range either way: decide by the decimal exponent of the first significant digit.
  std::size_t i = token[0] == '-' ? 1 : 0;
  // magnitude + exponent is the number of digits before the decimal point once the exponent is
  // applied. 1e400 gives 1 + 400, an overflow; 0.001e400 gives -2 + 400, also an overflow; 1e-400
  // gives 1 - 400, an underflow.
  long long magnitude = 0, leadingZeros = 0;
  bool seenDigit = false, inFraction = false;
  for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
    if (token[i] == '.') {
      inFraction = true;
    } else if (token[i] != '0' || seenDigit) {
      if (!seenDigit && inFraction) magnitude = -leadingZeros;
      seenDigit = true;
      if (!inFraction) ++magnitude;
    } else if (inFraction) {
      ++leadingZeros;
    }
  }
  if (!seenDigit) return false;
  long long exponent = 0;
  if (i < token.size()) {
    bool negative = ++i < token.size() && token[i] == '-';
    if (i < token.size() && (token[i] == '-' || token[i] == '+')) ++i;
    // Capping each step keeps a very long exponent from overflowing the integer. The cap is far
    // above any magnitude a line of allowed length can hold, so the sign of the sum stays right.
    for (; i < token.size(); ++i) exponent = std::min(exponent * 10 + (token[i] - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  return magnitude + exponent > 0;
}

// Walks the text once without checking its grammar, keeping a stack of the open arrays and objects
// with the current key or index. In {"a":[5,1e999]} the stack holds key a and index 1 at the large
// number, which gives the field name a[1].
TextScan scanText(std::string_view text) {
  struct Level {
    bool object;
    std::string key;
    int index = 0;
  };
  TextScan scan;
  std::vector<Level> levels;
  std::string lastString;
  std::size_t copied = 0;  // bytes of `text` already in scan.parsable
  const std::size_t kMaxKeyBytes = 64;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      std::size_t j = i + 1;
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      // Jumping over strings also keeps brackets and digits inside them from being counted.
      for (; j < text.size() && text[j] != '"'; ++j)
        if (text[j] == '\\') ++j;
      lastString.assign(text.substr(i + 1, std::min(j - i - 1, kMaxKeyBytes)));
      i = j;
    } else if (c == '[' || c == '{') {
      levels.push_back({c == '{', {}});
      scan.depth = std::max(scan.depth, static_cast<int>(levels.size()));
    } else if (c == ']' || c == '}') {
      if (!levels.empty()) levels.pop_back();
    } else if (c == ':') {
      if (!levels.empty()) levels.back().key = lastString;
    } else if (c == ',') {
      if (!levels.empty()) ++levels.back().index;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t j = i;
      while (j < text.size() && isNumberChar(text[j])) ++j;
      const std::string_view token = text.substr(i, j - i);
      if (overflowsDouble(token)) {
        // Only the first such number is named, but each one is replaced, since one left over would
        // still make the parser throw.
        if (scan.overflowField.empty()) {
          for (const Level& l : levels) {
            if (l.object)
              scan.overflowField += (scan.overflowField.empty() ? "" : ".") + l.key;
            else
              scan.overflowField += "[" + std::to_string(l.index) + "]";
          }
          scan.overflowText = std::string(token.substr(0, 32));
        }
        scan.parsable.append(text.substr(copied, i - copied));
        if (token[0] == '-') scan.parsable += '-';
        scan.parsable.append(kLargestDouble);
        copied = j;
      }
      i = j - 1;
    }
  }
  if (copied > 0) scan.parsable.append(text.substr(copied));
  return scan;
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
  addTreeCommand(commands_);
  addServiceCommands(commands_);
  // The handler sets a flag through the address of this object, so a server must not be copied or
  // moved once built.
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
    const TextScan scan = scanText(text);
    if (scan.depth > kMaxNesting)
      return errorAnswer("JSON nested deeper than " + std::to_string(kMaxNesting) + " levels");

    json request;
    try {
      // An oversized number is reported only after parsing, because the id to echo has to be found
      // first.
      request = json::parse(scan.parsable.empty() ? text : std::string_view(scan.parsable));
    } catch (const json::exception& e) {
      return errorAnswer(std::string("malformed JSON: ") + e.what());
    }
    if (!request.is_object()) return errorAnswer("a command must be a JSON object");
    auto cmd = request.find("cmd");
    if (cmd == request.end()) return errorAnswer("missing 'cmd'");
    if (!cmd->is_string()) return errorAnswer("'cmd' must be a string");
    // name and id refer into request, which must stay unchanged until the answer is complete.
    const std::string& name = cmd->get_ref<const std::string&>();
    auto id = request.find("id");
    // An id that is itself the named oversized number is not echoed, as its parsed value is only
    // the replacement.
    const bool echoId = id != request.end() && (id->is_number() || id->is_string()) && scan.overflowField != "id";

    if (!scan.overflowField.empty()) {
      json answer = errorAnswer("'" + scan.overflowField + "' is out of range: " + scan.overflowText +
                                " is beyond the largest number, ±" + std::string(kLargestDouble));
      if (echoId) answer["id"] = *id;
      return answer;
    }

    const Handler* handler = nullptr;
    // The server's own table wins over the registry. The handler runs through a pointer to its
    // table entry, so it must not remove or replace its own command while running.
    if (auto it = commands_.find(name); it != commands_.end())
      handler = &it->second;
    else if (auto r = registry().find(name); r != registry().end())
      handler = &r->second;

    json answer;
    if (handler) {
      answer = json{{"ok", true}};
      Request args(request);
      (*handler)(args, answer);
      if (args.failed()) {
        // Whatever a failing handler had already put into the answer is dropped.
        answer = errorAnswer(args.error());
        answer.update(args.errorFields());
      }
    } else {
      bool late = false;
      for (std::string_view n : kLateCommands) late = late || n == name;
      answer = errorAnswer(late ? "not available" : "unknown command '" + name.substr(0, 64) + "'");
    }
    // Clients that pipeline commands may tag them.
    if (echoId) answer["id"] = *id;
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
  // Quitting is checked before each frame, so an app already on its way out runs none and gives 0.
  std::int64_t run = 0;
  while (run < frames && !host.quitting()) {
    host.advanceFrame();
    ++run;
  }
  return run;
}

void answerFrames(json& answer, std::int64_t requested, std::int64_t ran) {
  answer["frame"] = Time::frameCount();
  // With 10 frames requested and 4 run, the answer holds ran 4; a full run gets neither extra
  // field.
  if (ran < requested) {
    answer["ran"] = ran;
    answer["interrupted"] = true;
  }
}

std::int64_t framesFor(double seconds) {
  if (seconds <= 0) return 0;
  // The small subtraction keeps rounding noise just above a whole number from costing an extra
  // frame; 0.51 s gives 30.6 and so 31 frames.
  return static_cast<std::int64_t>(std::ceil(seconds * kFramesPerSecond - 1e-6));
}

}  // namespace engine::automation
