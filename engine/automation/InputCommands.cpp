// tap, pointer, drag, key: input queued exactly as the window would queue it, then frames advanced
// so the game sees it in its input phase.
#include <SDL2/SDL_keyboard.h>

#include "engine/automation/Commands.h"
#include "engine/automation/ObjectQuery.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

#include "engine/input/Input.h"

namespace engine::automation {

namespace {

constexpr double kMaxDragSeconds = 600;


// A point given as [x, y], or an object (by `name`/`path`) whose screen point is used.
std::optional<Vec2> readPoint(Request& r, const json& args, const char* screenKey) {
  // args is either the whole request or the object given as 'from', so both forms follow the same
  // rules.
  if (auto it = args.find(screenKey); it != args.end()) {
    if (args.contains("name") || args.contains("path")) {
      r.fail(std::string("give '") + screenKey + "' or 'name'/'path', not both");
      return std::nullopt;
    }
    return r.point(*it, screenKey);
  }
  TargetRef target = readTarget(r, args, true);
  if (r.failed()) return std::nullopt;
  GameObject* go = requireTarget(r, target);
  if (!go) return std::nullopt;
  auto p = screenPoint(*go);
  // An object can exist and still give no point; that is recorded as a failure, so callers must
  // test r.failed() before using the result.
  if (!p) r.fail(target.describe() + " has no screen position");
  return p;
}

json pointJson(Vec2 p) { return json::array({p.x, p.y}); }

// Down and up are queued one frame apart, so the game sees the press and the release in separate
// frames.
void tap(AutomationHost& host, Request& r, json& answer) {
  auto p = readPoint(r, r.args(), "screen");
  auto finger = r.integer("finger", -1, Input::kMaxTouches - 1, -1);
  if (r.failed()) return;
  Input::queuePointer(PointerAction::Down, *p, static_cast<int>(*finger));
  advanceFrames(host, 1);
  Input::queuePointer(PointerAction::Up, *p, static_cast<int>(*finger));
  advanceFrames(host, 1);
  answer["screen"] = pointJson(*p);
  answer["frame"] = Time::frameCount();
}

void pointer(AutomationHost& host, Request& r, json& answer) {
  auto action = r.choice("action", {"down", "move", "up"});
  auto p = r.point("screen");
  auto finger = r.integer("finger", -1, Input::kMaxTouches - 1, -1);
  if (r.failed()) return;
  // The choice above admits three words, so what is neither down nor up is move.
  PointerAction a = *action == "down" ? PointerAction::Down : *action == "up" ? PointerAction::Up : PointerAction::Move;
  Input::queuePointer(a, *p, static_cast<int>(*finger));
  advanceFrames(host, 1);
  answer["frame"] = Time::frameCount();
}

// Plays a press, a row of evenly spaced moves and a release, one event per frame. All arguments
// are read before the r.failed() check, so a bad one leaves no pointer down.
void drag(AutomationHost& host, Request& r, json& answer) {
  std::optional<Vec2> from;
  if (auto it = r.args().find("from"); it == r.args().end()) {
    r.fail("missing argument 'from'");
  } else if (it->is_array()) {
    from = r.point(*it, "from");
  } else if (it->is_string()) {
    // A bare string is short for {"name": ...}, so it is wrapped and goes through the same lookup.
    from = readPoint(r, json{{"name", *it}}, "screen");
  } else if (it->is_object()) {
    from = readPoint(r, *it, "screen");
  } else {
    r.fail("'from' must be [x, y], an object name or {\"name\"|\"path\"|\"screen\": ...}");
  }
  bool hasTo = r.has("to"), hasBy = r.has("by");
  // Equal flags mean that both or neither was given.
  if (hasTo == hasBy) r.fail("give one of 'to' or 'by'");
  auto seconds = r.number("seconds", 0, kMaxDragSeconds, 0.5);
  auto finger = r.integer("finger", -1, Input::kMaxTouches - 1, -1);
  Vec2 target(0, 0);
  if (hasTo != hasBy)
    if (auto p = r.point(hasTo ? "to" : "by")) target = *p;
  if (r.failed()) return;

  const Vec2 start = *from;
  // 'to' is an end point and 'by' an offset: from [10, 20] by [5, 0] ends at [15, 20].
  const Vec2 end = hasTo ? target : start + target;
  const int id = static_cast<int>(*finger);
  // 0.5 s gives 30 moves, 32 frames with the press and the release. At least one move is made, so
  // 0 s jumps straight to the end and the division for t never has a zero divisor.
  const std::int64_t moves = std::max<std::int64_t>(1, framesFor(*seconds));
  Input::queuePointer(PointerAction::Down, start, id);
  advanceFrames(host, 1);
  for (std::int64_t i = 1; i <= moves && !host.quitting(); ++i) {
    float t = static_cast<float>(i) / static_cast<float>(moves);
    Input::queuePointer(PointerAction::Move, start + (end - start) * t, id);
    advanceFrames(host, 1);
  }
  // The release is queued even when quitting cut the moves short.
  Input::queuePointer(PointerAction::Up, end, id);
  advanceFrames(host, 1);
  answer["from"] = pointJson(start);
  answer["to"] = pointJson(end);
  answer["frame"] = Time::frameCount();
}

void key(AutomationHost& host, Request& r, json& answer) {
  auto name = r.text("key", 64);
  auto action = r.choice("action", {"down", "up", "press"}, "press");
  if (r.failed()) return;
  // SDL is used here only to check the name; the text itself is queued.
  if (SDL_GetKeyFromName(name->c_str()) == SDLK_UNKNOWN) return r.fail("unknown key '" + *name + "' (SDL key names)");
  // A press runs both blocks and takes two frames; down alone queues no release, which is left to
  // a later up.
  if (*action != "up") {
    Input::queueKey(*name, true);
    advanceFrames(host, 1);
  }
  if (*action != "down") {
    Input::queueKey(*name, false);
    advanceFrames(host, 1);
  }
  answer["frame"] = Time::frameCount();
}


}  // namespace

void addInputCommands(CommandTable& table, AutomationHost& host) {
  table["tap"] = [&host](Request& r, json& a) { tap(host, r, a); };
  table["pointer"] = [&host](Request& r, json& a) { pointer(host, r, a); };
  table["drag"] = [&host](Request& r, json& a) { drag(host, r, a); };
  table["key"] = [&host](Request& r, json& a) { key(host, r, a); };
}

}  // namespace engine::automation
