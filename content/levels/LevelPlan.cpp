/*
 * Turns a parsed level document into a LevelPlan, starting from the structs' defaults and
 * replacing a value once it has passed its type and range checks. readLevelPlan opens a Section on
 * the root and hands the parts it finds to their readers, which open Sections of their own, one
 * per element for an array. They share one error list and carry on after a fault, so one pass can
 * report many. Unknown keys are found when a Section goes out of scope, so a reader has to ask for
 * every key it accepts before it returns.
 */
#include "content/levels/LevelPlan.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/Fields.h"

namespace content {
namespace {

using nlohmann::json;
using namespace engine;

// One object of the document: reads keys through the field codecs, names each fault with its
// dotted path, and refuses keys it was never asked for (a typo is reported, not ignored).
class Section {
 public:
  // A value that is not an object costs one fault here. After that find returns null, so reads
  // change nothing and the destructor stays quiet.
  Section(const json& object, std::string path, std::vector<std::string>& errors)
      : object_(object), path_(std::move(path)), errors_(errors) {
    if (!object_.is_object()) {
      fail("", "expected an object, got " + detail::jsonKind(object_));
      valid_ = false;
    }
  }
  // Runs at the end of the reader's scope, also on an early continue, and compares the object's
  // keys with those that find was asked for. Unknown keys are therefore listed after the value
  // faults of the same object.
  ~Section() {
    if (!valid_) return;
    for (const auto& item : object_.items())
      if (!used_.count(item.key())) fail(item.key(), "unknown key");
  }
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

  // Reads `key` into `out` when present; a bad value is reported and `out` keeps its default.
  template <typename T>
  bool read(const char* key, T& out) {
    const json* v = find(key);
    if (!v) return false;
    FieldReadContext ctx;
    // The codec works on a copy, so one that fails halfway cannot leave `out` partly changed.
    T value = out;
    if (!FieldCodec<T>::read(*v, value, ctx)) return fail(key, ctx.error);
    out = value;
    return true;
  }
  // Returns false when the key is absent, has the wrong type or is out of range, and leaves `out`
  // untouched in those cases. Both bounds are allowed values.
  bool number(const char* key, float& out, float low, float high) {
    float v = out;
    if (!read(key, v)) return false;
    // NaN compares false against both bounds, so it takes the isfinite test to refuse it.
    if (!std::isfinite(v) || v < low || v > high)
      return fail(key, "must be in [" + trim(low) + ", " + trim(high) + "], got " + trim(v));
    out = v;
    return true;
  }
  bool integer(const char* key, int& out, int low, int high) {
    int v = out;
    if (!read(key, v)) return false;
    if (v < low || v > high)
      return fail(key, "must be in [" + std::to_string(low) + ", " + std::to_string(high) + "], got " + std::to_string(v));
    out = v;
    return true;
  }
  // Both components must pass before the pair is stored: {200, 5} against [140, 1400] leaves the
  // whole pair at its default, not just the second number.
  bool size(const char* key, Vec2& out, float low, float high) {
    Vec2 v = out;
    if (!read(key, v)) return false;
    for (int i = 0; i < 2; ++i)
      if (!std::isfinite(v[i]) || v[i] < low || v[i] > high)
        return fail(key, "every size must be in [" + trim(low) + ", " + trim(high) + "]");
    out = v;
    return true;
  }
  // The member `key` when it is present (and marks it read).
  const json* find(const char* key) {
    // Asking for a key is what makes it known, whether or not the file has it. A read skipped
    // under some condition would make the destructor report a legitimate key as unknown.
    used_.insert(key);
    if (!valid_) return nullptr;
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }
  // The root has an empty path, so its keys stand alone; further down "palette" and "fog" join to
  // "palette.fog".
  std::string child(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
  // An empty key blames the object itself; at the root, where the path is empty too, the reason is
  // written without a prefix. The constant false lets a check report and return in one statement.
  bool fail(const std::string& key, const std::string& reason) {
    std::string where = key.empty() ? path_ : child(key);
    errors_.push_back((where.empty() ? "" : where + ": ") + reason);
    return false;
  }

 private:
  static std::string trim(float v) {
    // to_string writes six decimals: 0.05 comes as 0.050000 and is cut to 0.05, while 140.000000
    // is cut to "140." and then loses its point. The point stops the erase, so the zero of 140
    // survives.
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }
  // Borrowed, like errors_: the document and the list must outlive the Section, because the
  // destructor still uses both.
  const json& object_;
  std::string path_;
  std::vector<std::string>& errors_;
  std::set<std::string, std::less<>> used_;
  bool valid_ = true;
};

void readPalette(const json& j, LevelPalette& p, std::vector<std::string>& errors) {
  Section s(j, "palette", errors);
  s.read("skyTop", p.skyTop);
  s.read("skyHorizon", p.skyHorizon);
  s.read("skyBottom", p.skyBottom);
  s.read("fog", p.fog);
  s.number("fogStart", p.fogStart, 0.f, 5000.f);
  s.number("fogEnd", p.fogEnd, 1.f, 5000.f);
  // Checked after both reads and whether or not the file names either key, since one value can
  // clash with the other's default: fogStart 400 alone meets the default fogEnd of 360, is
  // reported, and fogEnd becomes 500.
  if (p.fogEnd <= p.fogStart) {
    s.fail("fogEnd", "must be beyond fogStart");
    p.fogEnd = p.fogStart + 100.f;
  }
  s.read("ambientSky", p.ambientSky);
  s.read("ambientGround", p.ambientGround);
  s.read("sunAngles", p.sunAngles);
  s.read("sun", p.sun);
  s.number("sunIntensity", p.sunIntensity, 0.f, 4.f);
  s.read("grass", p.grass);
  s.read("grassAlt", p.grassAlt);
  s.read("steep", p.steep);
  s.read("high", p.high);
  s.read("peak", p.peak);
  s.read("shore", p.shore);
  s.number("highAbove", p.highAbove, -100.f, 500.f);
  s.number("peakAbove", p.peakAbove, -100.f, 500.f);
  s.read("foliage", p.foliage);
  s.read("foliageAlt", p.foliageAlt);
  s.read("trunk", p.trunk);
  s.read("rock", p.rock);
  s.read("accent", p.accent);
  s.read("deck", p.deck);
  s.read("rail", p.rail);
  s.read("stripe", p.stripe);
  s.read("frame", p.frame);
  s.read("post", p.post);
  s.read("band", p.band);
  s.read("neon", p.neon);
  s.read("finish", p.finish);
  s.read("finishAlt", p.finishAlt);
  s.integer("clouds", p.clouds, 0, 40);
  s.read("cloud", p.cloud);
  s.integer("stars", p.stars, 0, 2000);
}

void readTerrain(const json& j, LevelTerrain& t, std::vector<std::string>& errors) {
  Section s(j, "terrain", errors);
  s.size("size", t.size, 140.f, 1400.f);
  s.number("centerZ", t.centerZ, -500.f, 1000.f);
  s.integer("cells", t.cells, 2, 40);
  s.integer("seed", t.seed, 0, 1 << 30);
  s.number("hills", t.hills, 0.f, 40.f);
  s.number("hillScale", t.hillScale, 0.1f, 10.f);
  s.number("dunes", t.dunes, 0.f, 40.f);
  s.number("sideRise", t.sideRise, 0.f, 0.1f);
  s.number("corridor", t.corridor, 4.f, 200.f);
  s.number("floor", t.floor, -50.f, 50.f);
  s.number("wallHeight", t.wallHeight, 0.f, 200.f);
  s.number("wallStart", t.wallStart, 0.f, 500.f);
  s.number("wallWidth", t.wallWidth, 1.f, 500.f);
  s.number("farStart", t.farStart, -500.f, 2000.f);
  s.number("farRise", t.farRise, 0.f, 2.f);
}

void readRamp(const json& j, LevelRamp& r, std::vector<std::string>& errors) {
  Section s(j, "ramp", errors);
  s.number("height", r.height, 2.f, 80.f);
  s.number("length", r.length, 8.f, 200.f);
  s.number("width", r.width, 3.f, 20.f);
  s.number("platform", r.platform, 10.f, 40.f);
  s.number("kicker", r.kicker, 2.f, 40.f);
  s.number("lipAngle", r.lipAngle, 0.f, 50.f);
  // The curve may take at most 0.6 of the ramp, also when the kicker is a default: length 8 alone
  // leaves the kicker at 9, which is reported and cut to 4.8. The shortest length allowed thus
  // still gives a kicker above its own minimum of 2.
  if (r.kicker > r.length * 0.6f) {
    s.fail("kicker", "must be at most 0.6 × length");
    r.kicker = r.length * 0.6f;
  }
}

void readWater(const json& j, std::vector<LevelWater>& out, std::vector<std::string>& errors) {
  if (!j.is_array()) return errors.push_back("water: expected an array, got " + detail::jsonKind(j));
  for (std::size_t i = 0; i < j.size(); ++i) {
    LevelWater w;
    Section s(j[i], "water[" + std::to_string(i) + "]", errors);
    s.read("center", w.center);
    s.size("size", w.size, 4.f, 2000.f);
    s.number("level", w.level, -50.f, 50.f);
    s.number("depth", w.depth, 0.5f, 50.f);
    s.number("waveHeight", w.waveHeight, 0.f, 3.f);
    s.read("shallow", w.shallow);
    s.read("deep", w.deep);
    // No entry is dropped here: a faulty value falls back to its default and the water area is
    // still added.
    out.push_back(w);
  }
}

void readFinish(const json& j, LevelFinish& f, std::vector<std::string>& errors) {
  Section s(j, "finish", errors);
  s.number("distance", f.distance, 10.f, 1000.f);
  s.size("size", f.size, 4.f, 200.f);
  s.number("x", f.x, -200.f, 200.f);
}

void readProps(const json& j, std::vector<LevelProps>& out, std::vector<std::string>& errors) {
  if (!j.is_array()) return errors.push_back("props: expected an array, got " + detail::jsonKind(j));
  for (std::size_t i = 0; i < j.size(); ++i) {
    LevelProps p;
    Section s(j[i], "props[" + std::to_string(i) + "]", errors);
    bool named = s.read("kind", p.kind);
    // A kind of the wrong type was already reported by read, so this adds a fault just for an
    // object without the key.
    if (!named && j[i].is_object() && !j[i].contains("kind")) s.fail("kind", "missing");
    s.read("at", p.at);
    s.integer("count", p.count, 0, 400);
    s.integer("seed", p.seed, 0, 1 << 30);
    s.read("area", p.area);
    s.number("clearance", p.clearance, 0.f, 200.f);
    s.size("scale", p.scale, 0.05f, 20.f);
    // Leaving waits until the other keys are read, otherwise the Section would call them unknown.
    // The kind's spelling is not checked here; an unknown prop kind comes up when the level is
    // built.
    if (!named) continue;
    out.push_back(std::move(p));
  }
}

// A kind out of `kinds` (space-separated); anything else is one fault and the entry is dropped.
bool knownKind(Section& s, const json& entry, std::string& kind, const std::string& kinds) {
  bool named = s.read("kind", kind);
  if (!named) {
    if (entry.is_object() && !entry.contains("kind")) s.fail("kind", "missing");
    return false;
  }
  // The spaces added around both strings keep part of a word from matching: "coin" is refused
  // where the list has "coins".
  if ((" " + kinds + " ").find(" " + kind + " ") == std::string::npos)
    return s.fail("kind", "unknown kind '" + kind + "' (" + kinds + ")");
  return true;
}

// Keeps points finite and within 2000 m of the origin on each axis; the caller decides whether a
// failure drops its entry.
bool inCourse(Section& s, const char* key, const Vec3& p) {
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(p[i]) || std::fabs(p[i]) > 2000.f) return s.fail(key, "every coordinate must be in [-2000, 2000]");
  return true;
}

void readPickups(const json& j, std::vector<LevelPickup>& out, std::vector<std::string>& errors) {
  if (!j.is_array()) return errors.push_back("pickups: expected an array, got " + detail::jsonKind(j));
  for (std::size_t i = 0; i < j.size(); ++i) {
    LevelPickup p;
    Section s(j[i], "pickups[" + std::to_string(i) + "]", errors);
    bool ok = knownKind(s, j[i], p.kind, "coins boost magnet hoop");
    if (s.read("at", p.at) && !inCourse(s, "at", p.at)) ok = false;
    // Set before "to" is read, so an entry that gives just `at` has both ends in one place instead
    // of a row running to the struct's default point.
    p.to = p.at;
    if (s.read("to", p.to) && !inCourse(s, "to", p.to)) ok = false;
    s.integer("count", p.count, 1, 60);
    s.number("arc", p.arc, -50.f, 50.f);
    if (s.read("direction", p.direction) && p.direction != "X" && p.direction != "Y" && p.direction != "Z") {
      s.fail("direction", "must be \"X\", \"Y\" or \"Z\", got '" + p.direction + "'");
      // read has already stored the bad text, so the default must be put back by hand. The pickup
      // itself is kept.
      p.direction = "X";
    }
    if (ok) out.push_back(std::move(p));
  }
}

void readGround(const json& j, std::vector<LevelGroundItem>& out, std::vector<std::string>& errors) {
  if (!j.is_array()) return errors.push_back("ground: expected an array, got " + detail::jsonKind(j));
  for (std::size_t i = 0; i < j.size(); ++i) {
    LevelGroundItem g;
    Section s(j[i], "ground[" + std::to_string(i) + "]", errors);
    bool ok = knownKind(s, j[i], g.kind, "crates barrels cones plane rewardBox");
    s.read("at", g.at);
    s.number("yaw", g.yaw, -360.f, 360.f);
    if (s.read("path", g.path)) {
      // Goes on after a bad point, so every bad point in the path adds its own fault; one is
      // enough to drop the item.
      for (const Vec3& q : g.path)
        if (!inCourse(s, "path", q)) ok = false;
      // A flying plane starts at the first point and heads for the second, so a path needs two.
      // With the path cleared the plane is kept, parked at `at`.
      if (g.path.size() == 1) {
        s.fail("path", "needs at least two points");
        g.path.clear();
      }
      if (!g.path.empty() && g.kind != "plane") s.fail("path", "only a plane flies");
    }
    s.number("speed", g.speed, 0.f, 200.f);
    if (ok) out.push_back(std::move(g));
  }
}

}  // namespace

LevelPlan readLevelPlan(const json& doc, std::vector<std::string>& errors) {
  LevelPlan plan;
  // Declared in this scope, so unknown top-level keys are reported last, after the faults of the
  // parts. A document that is not an object gives one fault and a plan made of defaults.
  Section s(doc, "", errors);
  s.read("name", plan.name);
  // The parts are read in this fixed order, whatever their order in the file; a part that is
  // absent keeps its defaults or stays an empty list.
  if (const json* p = s.find("palette")) readPalette(*p, plan.palette, errors);
  if (const json* t = s.find("terrain")) readTerrain(*t, plan.terrain, errors);
  if (const json* r = s.find("ramp")) readRamp(*r, plan.ramp, errors);
  if (const json* w = s.find("water")) readWater(*w, plan.water, errors);
  if (const json* f = s.find("finish")) readFinish(*f, plan.finish, errors);
  if (const json* p = s.find("props")) readProps(*p, plan.props, errors);
  if (const json* k = s.find("pickups")) readPickups(*k, plan.pickups, errors);
  if (const json* g = s.find("ground")) readGround(*g, plan.ground, errors);
  return plan;
}

}  // namespace content
