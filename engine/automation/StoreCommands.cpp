// prefs, setPref, deleteAllPrefs: the key-value store as the game sees it.
#include <cfloat>
#include <climits>
#include <variant>

#include "engine/automation/Commands.h"
#include "engine/platform/PlayerPrefs.h"

namespace engine::automation {

namespace {

// The visitor hands the held alternative to json's constructor, so a number stays a number and a
// string a string.
json valueJson(const PrefValue& v) {
  return std::visit([](const auto& x) { return json(x); }, v);
}

void prefs(Request&, json& answer) {
  json all = json::object();
  for (const PrefEntry& e : PlayerPrefs::entries())
    all[e.key] = json{{"type", toString(e.type)}, {"value", valueJson(e.value)}};
  answer["prefs"] = std::move(all);
}

void setPref(Request& r, json& answer) {
  auto key = r.text("key", 1024);
  // Each has() adds 0 or 1, so the sum tells none (0) and several (2 or 3) from exactly one.
  int kinds = r.has("int") + r.has("float") + r.has("string");
  if (kinds != 1) r.fail("give exactly one of 'int', 'float', 'string'");
  if (r.failed()) return;
  if (r.has("int")) {
    // Limiting the range to int's own makes the cast below lossless.
    auto v = r.integer("int", INT_MIN, INT_MAX);
    if (!v) return;
    PlayerPrefs::setInt(*key, static_cast<int>(*v));
  } else if (r.has("float")) {
    // The lower bound is -FLT_MAX because FLT_MIN is the smallest positive normal float, not the
    // most negative one.
    auto v = r.number("float", -FLT_MAX, FLT_MAX);
    if (!v) return;
    PlayerPrefs::setFloat(*key, static_cast<float>(*v));
  } else {
    // An empty string is a valid value here, up to 1 << 20 = 1048576 bytes.
    auto v = r.text("string", 1 << 20, true);
    if (!v) return;
    PlayerPrefs::setString(*key, *v);
  }
  // A save that returns false does not fail the request; it shows only in "flushed".
  answer["flushed"] = PlayerPrefs::save();
}

void deleteAllPrefs(Request&, json& answer) {
  PlayerPrefs::deleteAll();
  answer["flushed"] = PlayerPrefs::save();
}

}  // namespace

void addStoreCommands(CommandTable& table) {
  table["prefs"] = prefs;
  table["setPref"] = setPref;
  table["deleteAllPrefs"] = deleteAllPrefs;
}

}  // namespace engine::automation
