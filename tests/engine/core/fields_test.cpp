// Field tables: what each codec accepts from data, what it refuses and how it says so, and that a
// refused field leaves the component as it was while the others still apply.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "engine/core/Core.h"
#include "engine/core/Fields.h"

using namespace engine;
using json = nlohmann::json;

namespace fieldstest {
// The one-byte underlying type matters to the range checks: 257 narrowed to a byte is 1, which is
// Slow, so a number has to be compared with the listed values before it is converted.
enum class Mode : std::uint8_t { Off = 0, Slow = 1, Fast = 2 };
}
// These strings are the spellings accepted from JSON and written back by toJson, and the refusal
// message lists them in this order. Matching is case-sensitive: "Fast" is accepted and "fast" is
// refused.
ENGINE_ENUM_NAMES(fieldstest::Mode, {fieldstest::Mode::Off, "Off"}, {fieldstest::Mode::Slow, "Slow"},
                  {fieldstest::Mode::Fast, "Fast"})

namespace {

using fieldstest::Mode;

// Carries one member for each kind of value the codecs handle. The non-zero defaults of v, seen
// and total let a test tell an untouched value from one that was cleared or overwritten.
struct Probe : Behaviour {
  ENGINE_COMPONENT(Probe)
 public:
  int i = 0;
  std::uint8_t u8 = 0;
  std::int64_t i64 = 0;
  float f = 0;
  double d = 0;
  bool b = false;
  std::string s;
  Mode mode = Mode::Off;
  Vec3 v{9, 9, 9};
  Quat q{1, 0, 0, 0};
  Color c;
  Ref<GameObject> go;
  Ref<Probe> other;
  std::vector<float> list;
  std::array<int, 2> pair{0, 0};
  int seen = 42;
  static inline int total = 7;
  float radius_ = 1.f;
  float radius() const { return radius_; }
  // Clamping makes the setter visible from outside: reading -3 stores 0, whereas a direct write to
  // radius_ would have stored -3.
  void setRadius(float r) { radius_ = std::max(0.f, r); }

  // The names given here are the JSON keys, and they also appear in the error messages. Entries
  // made with field go straight to the member, property goes through the getter and setter, and
  // observe and global can be written out but are refused as read-only when read.
  static void describe(Fields& f) {
    Behaviour::describe(f);
    f.field("i", &Probe::i);
    f.field("u8", &Probe::u8);
    f.field("i64", &Probe::i64);
    f.field("f", &Probe::f, "m");
    f.field("d", &Probe::d);
    f.field("b", &Probe::b);
    f.field("s", &Probe::s);
    f.field("mode", &Probe::mode);
    f.field("v", &Probe::v);
    f.field("q", &Probe::q);
    f.field("c", &Probe::c);
    f.field("go", &Probe::go);
    f.field("other", &Probe::other);
    f.field("list", &Probe::list);
    f.field("pair", &Probe::pair);
    f.property("radius", &Probe::radius, &Probe::setRadius, "m");
    f.observe("seen", &Probe::seen);
    f.global("total", &Probe::total);
  }
};

// The engine is a member, so it exists before SetUp creates objects in it. The raw pointers refer
// to objects and components that live in that engine.
struct FieldsTest : ::testing::Test {
  Engine engine;
  Probe* probe = nullptr;
  GameObject* a = nullptr;
  void SetUp() override {
    a = GameObject::create("A");
    // Gives the reference tests a path with two parts, "A/B". Only B carries a Probe, so "A" is a
    // valid target for go but is refused for other, which needs that component.
    GameObject::create("B", &a->transform())->addComponent<Probe>();
    probe = GameObject::create("P")->addComponent<Probe>();
  }
  // The error of reading one field, "" when accepted.
  std::string read(const char* field, const json& value) {
    // Context and error list are new for each call, so one refusal cannot show up in the next. The
    // probe itself is kept, so accepted values stay on it between calls.
    FieldReadContext ctx;
    std::vector<std::string> errors;
    probe->componentType().read(*probe, json{{field, value}}, ctx, errors);
    return errors.empty() ? "" : errors.front();
  }
};

struct Case {
  const char* field;
  json value;
  const char* error;  // nullptr: accepted; else a part of the message
};

TEST_F(FieldsTest, CodecsAcceptWhatFitsAndNameWhatDoesNot) {
  // Many rows sit on either side of a limit: 2147483648 is one more than the largest 32-bit int,
  // and 9223372036854775808 is one more than the largest signed 64-bit value, so it has to be an
  // unsigned literal. JSON has no number form for infinities or NaN, hence the strings; a float
  // takes them, while an int refuses "Infinity" as out of range and "NaN" as not whole.
  const Case cases[] = {
      {"i", 3, nullptr},
      {"i", -2147483648LL, nullptr},
      {"i", 2147483648LL, "out of range"},
      {"i", 1e10, "out of range"},
      {"i", 3.5, "whole number"},
      {"i", "Infinity", "out of range"},
      {"i", "NaN", "whole number"},
      {"i", "3", "expected a number, got a string"},
      {"i", true, "expected a number, got a boolean"},
      {"i", nullptr, "expected a number, got null"},
      {"u8", 255, nullptr},
      {"u8", 256, "out of range"},
      {"u8", -1, "out of range"},
      {"i64", 9223372036854775807LL, nullptr},
      {"i64", 9223372036854775808ULL, "out of range"},
      {"i64", 9.3e18, "out of range"},
      {"f", 1.5, nullptr},
      {"f", "Infinity", nullptr},
      {"f", "-Infinity", nullptr},
      {"f", "NaN", nullptr},
      {"f", 1e300, "out of range"},
      {"f", "fast", "expected a number"},
      {"d", 1e300, nullptr},
      {"b", true, nullptr},
      {"b", 1, "expected true or false"},
      {"s", "hello", nullptr},
      {"s", 5, "expected a string"},
      {"mode", "Fast", nullptr},
      {"mode", 1, nullptr},
      {"mode", 7, "expected one of Off, Slow, Fast"},
      {"mode", 257, "expected one of"},  // would be Slow once truncated to a byte
      {"mode", "fast", "expected one of"},
      {"mode", "Turbo", "got \"Turbo\""},
      {"v", json::array({1, 2, 3}), nullptr},
      {"v", json::array({1, 2}), "array of 3 numbers"},
      {"v", json::array({1, "x", 3}), "expected a number"},
      {"v", json::object(), "got an object"},
      {"q", json::array({0, 0, 0, 2}), nullptr},
      {"q", json::array({0, 0, 0, 0}), "non-zero length"},
      {"c", "#ff8000", nullptr},
      {"c", "#FF800080", nullptr},
      {"c", json::array({0.1, 0.2, 0.3}), nullptr},
      {"c", json::array({0.1, 0.2, 0.3, 0.4}), nullptr},
      {"c", "#ff80", "\"#rrggbb\""},
      {"c", "red", "\"#rrggbb\""},
      {"c", "#gg0000", "\"#rrggbb\""},
      {"c", json::array({1, 2}), "[r, g, b]"},
      {"go", "A/B", nullptr},
      {"go", nullptr, nullptr},
      {"go", "A/Nope", "no object at path 'A/Nope'"},
      {"go", 3, "expected a path or null"},
      {"other", "A/B", nullptr},
      {"other", "A", "'A' has no Probe"},
      {"list", json::array({1, 2.5}), nullptr},
      {"list", json::array({1, "x"}), "[1]: expected a number"},
      {"list", 1, "expected an array"},
      {"pair", json::array({1, 2}), nullptr},
      {"pair", json::array({1}), "array of 2"},
      {"pair", json::array({1, 2.5}), "[1]: expected a whole number"},
      {"radius", 2, nullptr},
      {"radius", "big", "expected a number"},
      {"seen", 1, "read-only"},
      {"total", 1, "read-only"},
      {"nope", 1, "unknown field of Probe"},
  };
  for (const Case& c : cases) {
    // All rows fail on the same few lines, so the trace is what tells which field and value were
    // being read.
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
    std::string error = read(c.field, c.value);
    if (!c.error) {
      EXPECT_EQ(error, "");
    } else {
      EXPECT_NE(error.find(c.field), std::string::npos) << error;  // names the field
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
}

TEST_F(FieldsTest, ValuesReadAsWritten) {
  ASSERT_EQ(read("i64", 9007199254740993LL), "");  // not representable as a double
  // The value is 2^53 + 1. A detour through double would round it to 9007199254740992 and fail
  // here.
  EXPECT_EQ(probe->i64, 9007199254740993LL);
  ASSERT_EQ(read("mode", 2), "");
  EXPECT_EQ(probe->mode, Mode::Fast);
  ASSERT_EQ(read("mode", "Slow"), "");
  EXPECT_EQ(probe->mode, Mode::Slow);
  ASSERT_EQ(read("c", "#ff800080"), "");
  // Each pair of hex digits is divided by 255: ff gives 1, 80 gives 128/255 and 00 gives 0. The
  // fourth pair is alpha.
  EXPECT_EQ(probe->c, Color(1.f, 128 / 255.f, 0.f, 128 / 255.f));
  ASSERT_EQ(read("c", json::array({0.1, 0.2, 0.3})), "");
  // With three elements alpha becomes 1, even though the previous read left it at 128/255.
  EXPECT_EQ(probe->c, Color(0.1f, 0.2f, 0.3f, 1.f));
  ASSERT_EQ(read("q", json::array({0, 0, 0, 2})), "");
  // The input has length 2 and is normalised on reading, so w, the last element, goes from 2 to 1.
  // This is also why an all-zero quaternion is refused.
  EXPECT_FLOAT_EQ(probe->q.w, 1.f);
  ASSERT_EQ(read("f", "-Infinity"), "");
  EXPECT_TRUE(std::isinf(probe->f) && probe->f < 0);
  ASSERT_EQ(read("radius", -3), "");
  EXPECT_EQ(probe->radius_, 0.f);  // through the setter
  ASSERT_EQ(read("other", "A/B"), "");
  // The path names an object, and the typed reference resolves to the Probe on it.
  EXPECT_EQ(probe->other.get(), a->transform().find("B")->gameObject().getComponent<Probe>());
  ASSERT_EQ(read("go", nullptr), "");
  EXPECT_FALSE(probe->go);
}

TEST_F(FieldsTest, ARefusedValueLeavesTheFieldAsItWas) {
  probe->v = {9, 9, 9};
  probe->list = {4, 5};
  probe->pair = {6, 7};
  // In each of these arrays a valid element precedes the bad one. A codec that stored elements as
  // it went would leave a half-written value, such as (1, 9, 9) in v or {1, 7} in pair.
  EXPECT_NE(read("v", json::array({1, "x", 3})), "");
  EXPECT_NE(read("list", json::array({1, "x"})), "");
  EXPECT_NE(read("pair", json::array({1, 2.5})), "");
  EXPECT_EQ(probe->v, Vec3(9, 9, 9));
  EXPECT_EQ(probe->list, (std::vector<float>{4, 5}));
  EXPECT_EQ(probe->pair, (std::array<int, 2>{6, 7}));
}

TEST_F(FieldsTest, EveryRefusedFieldIsReportedAndTheOthersStillApply) {
  FieldReadContext ctx;
  std::vector<std::string> errors;
  json fields = {{"i", 5}, {"nope", 1}, {"seen", 3}, {"f", "x"}, {"s", "kept"}, {"go", "Missing"}};
  // The result is false as soon as one field is refused, although i and s are still applied. The
  // four refusals are nope, seen, f and go.
  EXPECT_FALSE(probe->componentType().read(*probe, fields, ctx, errors));
  ASSERT_EQ(errors.size(), 4u);
  // Joining the messages keeps the check independent of the order in which they were reported.
  std::string all;
  for (const std::string& e : errors) all += e + "\n";
  for (const char* part : {"nope: unknown field", "seen: is read-only", "f: expected a number", "go: no object at path"})
    EXPECT_NE(all.find(part), std::string::npos) << all;
  EXPECT_EQ(probe->i, 5);
  EXPECT_EQ(probe->s, "kept");
  EXPECT_EQ(probe->seen, 42);
}

TEST_F(FieldsTest, WrittenJsonReadsBackTheSameValues) {
  probe->i = -4;
  probe->i64 = 9007199254740993LL;
  probe->f = std::numeric_limits<float>::infinity();
  probe->d = 0.1;
  probe->mode = Mode::Fast;
  probe->c = Color(0.25f, 0.5f, 0.75f, 1.f);
  probe->go = a;
  probe->list = {1.5f};
  const ComponentType& type = probe->componentType();
  json written = type.toJson(probe);
  EXPECT_EQ(written["f"], "Infinity");
  EXPECT_EQ(written["d"], 0.1);  // a double keeps its precision
  EXPECT_EQ(written["mode"], "Fast");
  EXPECT_EQ(written["go"], "A");
  EXPECT_EQ(written["seen"], 42);
  EXPECT_EQ(written["total"], 7);  // globals are shown with the instance
  // Without an instance only total can be shown, since it is the one static value; the other
  // entries need an object to read from.
  EXPECT_EQ(type.toJson(nullptr).size(), 1u);  // and alone without one
  // Passing true leaves out what read would refuse as read-only, so the result can be fed back in.
  EXPECT_FALSE(type.toJson(probe, true).contains("seen"));

  Probe* copy = GameObject::create("Copy")->addComponent<Probe>();
  FieldReadContext ctx;
  std::vector<std::string> errors;
  EXPECT_TRUE(type.read(*copy, type.toJson(probe, true), ctx, errors));
  EXPECT_TRUE(errors.empty());
  // The full output can match even though seen and total were not copied: seen has its default of
  // 42 on both components, and total is one shared static.
  EXPECT_EQ(type.toJson(copy), written);
}

}  // namespace
