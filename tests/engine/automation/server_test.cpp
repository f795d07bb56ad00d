// The dispatcher against a real engine: framing of lines, frame stepping through the host, waits,
// class look-ups and extension commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/automation/AutomationServer.h"
#include "engine/automation/Commands.h"
#include "engine/core/Core.h"

using namespace engine;
using namespace engine::automation;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Runs real engine frames and can be told to start quitting after a number of them.
class TestHost final : public AutomationHost {
 public:
  // The quit comes after the frame has run and been counted, so the frame numbered quitAfter is
  // still complete. The default of -1 is never reached by a count that goes up from 0.
  void advanceFrame() override {
    engine.frame(kFrameSeconds);
    ++frames;
    if (frames == quitAfter) quit();
  }
  bool quitting() const override { return engine.quitRequested(); }
  void quit() override { engine.requestQuit(); }

  Engine engine;
  int frames = 0;
  int quitAfter = -1;
};

// Activates a target object once `frames` updates have run.
class Activator final : public Behaviour {
  ENGINE_COMPONENT(Activator)
 public:
  GameObject* target = nullptr;
  int frames = 0;

 protected:
  void update() override {
    // The count drops before the test, so a start value of 12 activates the target in the 12th
    // update. Later updates go below zero and do nothing.
    if (--frames == 0) target->setActive(true);
  }
};

class Probe final : public Behaviour {
  ENGINE_COMPONENT(Probe)
 public:
  int value = 7;
  // The base class describes its fields first, then value becomes reachable by name for the get
  // and set commands.
  static void describe(Fields& f) {
    Behaviour::describe(f);
    f.field("value", &Probe::value);
  }
};

// A class with a process-wide counter.
class Tally final : public Behaviour {
  ENGINE_COMPONENT(Tally)
 public:
  // The counter outlives each test's engine, so a test that checks it sets it first. It is
  // described by its address, which is why it can be read without an instance.
  static inline int made = 0;
  static void describe(Fields& f) {
    Behaviour::describe(f);
    f.global("made", &made);
  }
};

class ServerTest : public ::testing::Test {
 protected:
  json send(std::string_view line) { return server.handle(line); }
  // Expects a refusal and returns its reason. If the answer has no error text the result is empty,
  // so the caller's match fails instead of throwing.
  std::string error(std::string_view line) {
    json a = server.handle(line);
    EXPECT_EQ(a["ok"], false) << line;
    return a.value("error", "");
  }

  // The server is built on the host, so the host must be declared first; it is then also destroyed
  // last.
  TestHost host;
  AutomationServer server{host};
};

TEST_F(ServerTest, LinesThatAreNotCommandsGetAReason) {
  EXPECT_THAT(error(""), HasSubstr("empty"));
  EXPECT_THAT(error("  \r"), HasSubstr("empty"));
  EXPECT_THAT(error("{\"cmd\":"), HasSubstr("malformed JSON"));
  EXPECT_THAT(error("[1,2]"), HasSubstr("JSON object"));
  EXPECT_THAT(error("42"), HasSubstr("JSON object"));
  EXPECT_THAT(error("{\"frames\":1}"), HasSubstr("missing 'cmd'"));
  EXPECT_THAT(error("{\"cmd\":[\"step\"]}"), HasSubstr("'cmd' must be a string"));
  EXPECT_THAT(error("{\"cmd\":\"Step\"}"), HasSubstr("unknown command 'Step'"));
  // 70 matched brackets are well-formed JSON, so the refusal comes from the depth limit and not
  // from the parser.
  EXPECT_THAT(error(std::string(70, '[') + std::string(70, ']')), HasSubstr("nested"));
  // Brackets inside strings do not count as nesting.
  EXPECT_THAT(error("{\"cmd\":\"" + std::string(100, '[') + "\"}"), HasSubstr("unknown command"));
  // One byte over the limit. The line is all blanks, yet the answer speaks of its length and not
  // of an empty line, so the length is checked first.
  EXPECT_THAT(error(std::string(AutomationServer::kMaxLineBytes + 1, ' ')), HasSubstr("longer"));
}

TEST_F(ServerTest, ProtocolCommandsOfAbsentSubsystemsAreNotAvailableUntilRegistered) {
  EXPECT_EQ(error(R"({"cmd":"events"})"), "not available");
  EXPECT_EQ(error(R"({"cmd":"ads","fill":"never"})"), "not available");
  // Reachability is the engine's own.
  EXPECT_EQ(send(R"({"cmd":"network","online":false})")["online"], false);
  EXPECT_EQ(send(R"({"cmd":"network"})")["online"], false);
  EXPECT_EQ(send(R"({"cmd":"network","online":true})")["online"], true);
  // 1 does not pass for true: the switch takes a real boolean.
  EXPECT_THAT(error(R"({"cmd":"network","online":1})"), HasSubstr("'online'"));
  EXPECT_EQ(error(R"({"cmd":"screenshot","file":"a.png"})"), "no renderer");

  // The command is registered on the class, not on this server, so it has to be removed again
  // below or it would still be there for later tests. The condition asks whether a value was
  // obtained, not whether it is nonzero: since = 0 would still be answered, while -3 leaves the
  // error in the request.
  AutomationServer::registerCommand("events", [](Request& r, json& answer) {
    auto since = r.integer("since", 0, 100, 0);
    if (since) answer["events"] = json::array({*since});
  });
  EXPECT_EQ(send(R"({"cmd":"events","since":3})")["events"], json::array({3}));
  EXPECT_THAT(error(R"({"cmd":"events","since":-3})"), HasSubstr("'since'"));
  AutomationServer::unregisterCommand("events");
  EXPECT_EQ(error(R"({"cmd":"events"})"), "not available");
}

TEST_F(ServerTest, StepAdvancesFramesAndStopsWhenTheAppQuits) {
  // "frame" is the running total and "ran" appears just when a command was cut short. Five frames
  // run here; the next command stops at frame 8, so it reports 8 - 5 = 3.
  EXPECT_EQ(send(R"({"cmd":"step","frames":5,"id":"a"})"), (json{{"ok", true}, {"frame", 5}, {"id", "a"}}));
  EXPECT_EQ(host.frames, 5);
  host.quitAfter = 8;
  // Cut short by the quit: the answer says how many frames ran and that it was interrupted.
  EXPECT_EQ(send(R"({"cmd":"step","frames":100})"),
            (json{{"ok", true}, {"frame", 8}, {"ran", 3}, {"interrupted", true}}));
  EXPECT_EQ(host.frames, 8);
  // The host is still quitting, so the wait ends before its first frame.
  EXPECT_EQ(send(R"({"cmd":"wait","seconds":1})"), (json{{"ok", true}, {"frame", 8}, {"ran", 0}, {"interrupted", true}}));
}

// Numbers beyond a double never reach the parser's exception: the answer names the field.
TEST_F(ServerTest, NumbersTooLargeForAnyFieldNameTheFieldAndTheRange) {
  // 400 nines exceed a double without using an exponent, so a search for large exponents alone
  // would miss this case.
  const std::string huge(400, '9');
  const std::pair<std::string, std::string> cases[] = {
      {R"({"cmd":"step","frames":1e400})", "'frames'"},
      {R"({"cmd":"step","frames":-1E+400})", "'frames'"},
      {R"({"cmd":"step","frames":)" + huge + "}", "'frames'"},
      {R"({"cmd":"tap","screen":[1,-1e999]})", "'screen[1]'"},
      {R"({"cmd":"drag","from":{"screen":[2e308,0]},"by":[1,1]})", "'from.screen[0]'"},
      {R"({"cmd":"setPref","key":"k","float":1.5e309})", "'float'"},
      {R"({"cmd":"step","frames":1,"id":1e400})", "'id'"},
      {R"({"cmd":"scene","extra":{"a":[0,{"b":1e400}]}})", "'extra.a[1].b'"},
  };
  // Each answer must give the full path of the number, through nested objects and array indexes,
  // and the largest double as the limit. The id is left out even where it is the bad number
  // itself.
  for (const auto& [line, field] : cases) {
    json a = send(line);
    ASSERT_EQ(a["ok"], false) << line.substr(0, 80);
    const std::string e = a["error"];
    EXPECT_THAT(e, HasSubstr(field + " is out of range")) << e;
    EXPECT_THAT(e, HasSubstr("1.7976931348623157e308")) << e;
    EXPECT_THAT(e, Not(HasSubstr("internal"))) << e;
    EXPECT_FALSE(a.contains("id")) << "an id that is out of range is not echoed";
  }
  EXPECT_EQ(host.frames, 0);
  // Here the id is a valid number, so it is echoed although another field is out of range.
  EXPECT_EQ(send(R"({"cmd":"step","frames":1e400,"id":7})")["id"], 7);
  // Tiny numbers are only rounded to zero, and strings holding digits are left alone.
  EXPECT_EQ(send(R"({"cmd":"wait","seconds":1e-400})")["ok"], true);
  EXPECT_EQ(send(R"({"cmd":"find","name":"1e400"})")["error"], "no object '1e400'");
  // 1.0e2 is a whole number and counts as 100 frames. The total of exactly 100 also shows that the
  // refused commands and the tiny wait before it ran none.
  EXPECT_EQ(send(R"({"cmd":"step","frames":1.0e2})")["frame"], 100);
}

// Every command naming an object that does not exist answers alike.
TEST_F(ServerTest, AMissingObjectAnswersTheSameToEveryCommand) {
  for (const char* line : {R"({"cmd":"find","name":"Ghost"})", R"({"cmd":"tap","name":"Ghost"})",
                           R"({"cmd":"drag","from":"Ghost","by":[5,0]})", R"({"cmd":"tree","name":"Ghost"})",
                           R"({"cmd":"get","name":"Ghost","component":"Transform"})",
                           R"({"cmd":"set","name":"Ghost","component":"Transform","field":"localPosition","value":[0,0,0]})"}) {
    // The whole object is compared, so "found": false has to be present for commands that act as
    // well as for those that search.
    EXPECT_EQ(send(line), (json{{"ok", false}, {"error", "no object 'Ghost'"}, {"found", false}})) << line;
  }
  EXPECT_EQ(send(R"({"cmd":"find","path":"A/Ghost"})")["error"], "no path 'A/Ghost'");
  // Tap and drag look up their object before they run a frame.
  EXPECT_EQ(host.frames, 0);
}

TEST_F(ServerTest, TreeListsEveryLoadedObjectNested) {
  GameObject* root = GameObject::create("Root");
  GameObject* child = GameObject::create("Child");
  child->transform().setParent(&root->transform());
  child->addComponent<Probe>();
  GameObject* off = GameObject::create("Off");
  // An inactive object at the deepest level: it must be listed like the others, with its active
  // flag false.
  off->transform().setParent(&child->transform());
  off->setActive(false);
  GameObject::create("Other");

  json tree = send(R"({"cmd":"tree"})")["tree"];
  ASSERT_TRUE(tree.is_array());
  ASSERT_FALSE(tree.empty());
  const json& scene = tree[0];
  // Root and Other are the two objects without a parent; Child and Off must show up below Root and
  // not beside it.
  ASSERT_EQ(scene["children"].size(), 2u);
  const json& r = scene["children"][0];
  EXPECT_EQ(r["name"], "Root");
  EXPECT_EQ(r["path"], "Root");
  EXPECT_EQ(r["active"], true);
  EXPECT_EQ(r["components"], json::array({"Transform"}));
  const json& c = r["children"][0];
  EXPECT_EQ(c["path"], "Root/Child");
  EXPECT_EQ(c["components"], json::array({"Transform", "Probe"}));
  EXPECT_EQ(c["children"][0], (json{{"name", "Off"}, {"path", "Root/Child/Off"}, {"active", false},
                                     {"components", json::array({"Transform"})}, {"children", json::array()}}));
  EXPECT_EQ(scene["children"][1]["name"], "Other");
  EXPECT_EQ(tree.back()["index"], -1) << "the persistent objects come last";

  // Asking for a subtree by path gives the same JSON as that node has inside the full tree.
  EXPECT_EQ(send(R"({"cmd":"tree","path":"Root/Child"})")["tree"], c);
}

// This engine has no renderer, and a good name is answered with "no renderer" in an earlier test.
// Getting a reason about the name here shows that the name is checked before the renderer is
// looked for.
TEST_F(ServerTest, ScreenshotNamesAreCheckedBeforeAnythingIsWritten) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"cmd":"screenshot","file":""})", "must not be empty"},
      {"{\"cmd\":\"screenshot\",\"file\":\"a\\u0000b.png\"}", "NUL"},
      {R"({"cmd":"screenshot","file":"/no/such/folder/x.png"})", "folder '/no/such/folder' does not exist"},
      {R"({"cmd":"screenshot","file":"/dev/full"})", "not a regular file"},
      {R"({"cmd":"screenshot","file":"/tmp"})", "not a regular file"},
      {R"({"cmd":"screenshot","file":"/tmp/"})", "names a folder"},
  };
  for (const auto& [line, reason] : cases) EXPECT_THAT(error(line), HasSubstr(reason)) << line;
  // The missing folder is reported, not created on the way.
  EXPECT_FALSE(std::filesystem::exists("/no"));
}

TEST_F(ServerTest, HandlerFailuresDoNotEscape) {
  // An exception thrown by a handler has to come back as an ordinary refusal with its text. The
  // step that follows shows the server still takes commands.
  server.addCommand("boom", [](Request&, json&) { throw std::runtime_error("kaput"); });
  EXPECT_THAT(error(R"({"cmd":"boom"})"), HasSubstr("kaput"));
  EXPECT_EQ(send(R"({"cmd":"step","frames":1})")["ok"], true);
}

TEST_F(ServerTest, WaitUntilCountsTheFramesUntilTheStateHolds) {
  GameObject* door = GameObject::create("Door");
  door->setActive(false);
  auto* a = GameObject::create("Switch")->addComponent<Activator>();
  a->target = door;
  a->frames = 12;

  // The state already holds, so the wait returns without running a frame.
  EXPECT_EQ(send(R"({"cmd":"waitUntil","name":"Door","active":false})")["seconds"], 0.0);
  json answer = send(R"({"cmd":"waitUntil","name":"Door"})");
  // The door opens in the 12th update, and the wait looks again after each frame: 12 frames at 60
  // a second.
  EXPECT_EQ(answer["seconds"], 12.0 / 60.0);
  EXPECT_EQ(host.frames, 12);

  GameObject::destroy(door);
  // The destroyed object is still found until a frame has run, so waiting for it to be gone takes
  // one frame, the 13th.
  EXPECT_EQ(send(R"({"cmd":"waitUntil","name":"Door","gone":true})")["seconds"], 1.0 / 60.0);
  EXPECT_EQ(error(R"({"cmd":"waitUntil","name":"Door","timeout":0.5})"), "timeout");
  // The timeout of 0.5 s is counted in frames too: 0.5 * 60 = 30 more after the 13th.
  EXPECT_EQ(host.frames, 13 + 30);
  EXPECT_THAT(error(R"({"cmd":"waitUntil","name":"Door","gone":true,"active":true})"), HasSubstr("not both"));
}

TEST_F(ServerTest, GetByClassNeedsOneInstanceOrStatics) {
  auto* p1 = GameObject::create("P1")->addComponent<Probe>();
  // With a single live Probe the class name is enough. A second one makes the request ambiguous,
  // and it then takes a path to choose.
  EXPECT_EQ(send(R"({"cmd":"get","component":"Probe","field":"value"})")["value"], 7);
  p1->value = 9;
  GameObject::create("P2")->addComponent<Probe>();
  EXPECT_THAT(error(R"({"cmd":"get","component":"Probe"})"), HasSubstr("2 live instances"));
  EXPECT_EQ(send(R"({"cmd":"get","path":"P1","component":"Probe","field":"value"})")["value"], 9);

  // Process-wide fields answer without any instance (once the class is registered) and beside several.
  Tally::made = 2;
  // Nothing has made this class known yet, so its static field cannot be found. Once it is
  // registered, the same command answers.
  EXPECT_THAT(error(R"({"cmd":"get","component":"Tally"})"), HasSubstr("no static fields and no live instance"));
  ComponentRegistry::add<Tally>();
  EXPECT_EQ(send(R"({"cmd":"get","component":"Tally"})")["value"], (json{{"made", 2}}));
  GameObject::create("T1")->addComponent<Tally>();
  GameObject::create("T2")->addComponent<Tally>();
  // Two instances are no conflict here: the answer holds the shared field alone and picks no
  // instance.
  EXPECT_EQ(send(R"({"cmd":"get","component":"Tally"})")["value"], (json{{"made", 2}}));
}

TEST_F(ServerTest, SetWritesAnAuthoredFieldAsDataWouldAndRefusesTheRest) {
  GameObject* go = GameObject::create("P");
  auto* probe = go->addComponent<Probe>();
  // The answer returns the field's value after the write, and the component itself is checked
  // next.
  EXPECT_EQ(send(R"({"cmd":"set","name":"P","component":"Probe","field":"value","value":12})")["value"], 12);
  EXPECT_EQ(probe->value, 12);
  EXPECT_EQ(send(R"({"cmd":"set","name":"P","component":"Transform","field":"localPosition","value":[1,2,3]})")["value"],
            (json{1, 2, 3}));
  EXPECT_EQ(go->transform().localPosition(), Vec3(1, 2, 3));

  EXPECT_THAT(error(R"({"cmd":"set","name":"P","component":"Probe","field":"value","value":"many"})"), HasSubstr("value:"));
  EXPECT_EQ(probe->value, 12) << "a refused value leaves the field";
  // The world position can be named but not written; localPosition above is the one that takes a
  // value.
  EXPECT_THAT(error(R"({"cmd":"set","name":"P","component":"Transform","field":"position","value":[0,0,0]})"),
              HasSubstr("read-only"));
  EXPECT_THAT(error(R"({"cmd":"set","name":"P","component":"Probe","field":"nothing","value":1})"), HasSubstr("no field 'nothing'"));
  EXPECT_THAT(error(R"({"cmd":"set","name":"P","component":"Rope","field":"value","value":1})"), HasSubstr("no component 'Rope'"));
  EXPECT_THAT(error(R"({"cmd":"set","name":"P","component":"Probe","field":"value"})"), HasSubstr("missing 'value'"));
}

TEST_F(ServerTest, AnswersStaySerialisableWithInvalidUtf8InGameText) {
  GameObject* go = GameObject::create("bad\xff name");
  log::info("odd bytes: \xfe\xff");
  // The bytes fe and ff never occur in valid UTF-8, which a strict JSON writer refuses. answerLine
  // is used instead of handle because the fault would show when the answer is turned into text.
  std::string line = server.answerLine(R"({"cmd":"logs"})");
  EXPECT_THAT(line, HasSubstr("odd bytes"));
  EXPECT_TRUE(json::accept(line));
  go->setName("ok");
}

// Times are rounded up to whole frames at 60 a second: 0.51 s is 30.6 frames and becomes 31, and
// 0.0001 s still takes one. 1.1 s is 66 frames, but 1.1 has no exact binary form, so a rounding
// error must not add a 67th. Zero and negative times give none.
TEST(FramesFor, RoundsUpWholeFramesWithoutFloatNoise) {
  EXPECT_EQ(framesFor(0), 0);
  EXPECT_EQ(framesFor(-1), 0);
  EXPECT_EQ(framesFor(1.0 / 60.0), 1);
  EXPECT_EQ(framesFor(0.0001), 1);
  EXPECT_EQ(framesFor(0.5), 30);
  EXPECT_EQ(framesFor(1.1), 66);
  EXPECT_EQ(framesFor(0.51), 31);
}

}  // namespace
