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

namespace {

// Runs real engine frames and can be told to start quitting after a number of them.
class TestHost final : public AutomationHost {
 public:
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
    if (--frames == 0) target->setActive(true);
  }
};

class Probe final : public Behaviour {
  ENGINE_COMPONENT(Probe)
 public:
  int value = 7;
  static void describe(Fields& f) {
    Behaviour::describe(f);
    f.field("value", &Probe::value);
  }
};

// A class with a process-wide counter.
class Tally final : public Behaviour {
  ENGINE_COMPONENT(Tally)
 public:
  static inline int made = 0;
  static void describe(Fields& f) {
    Behaviour::describe(f);
    f.global("made", &made);
  }
};

class ServerTest : public ::testing::Test {
 protected:
  json send(std::string_view line) { return server.handle(line); }
  std::string error(std::string_view line) {
    json a = server.handle(line);
    EXPECT_EQ(a["ok"], false) << line;
    return a.value("error", "");
  }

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
  EXPECT_THAT(error(std::string(70, '[') + std::string(70, ']')), HasSubstr("nested"));
  // Brackets inside strings do not count as nesting.
  EXPECT_THAT(error("{\"cmd\":\"" + std::string(100, '[') + "\"}"), HasSubstr("unknown command"));
  EXPECT_THAT(error(std::string(AutomationServer::kMaxLineBytes + 1, ' ')), HasSubstr("longer"));
}

TEST_F(ServerTest, ProtocolCommandsOfAbsentSubsystemsAreNotAvailableUntilRegistered) {
  EXPECT_EQ(error(R"({"cmd":"events"})"), "not available");
  EXPECT_EQ(error(R"({"cmd":"ads","fill":"never"})"), "not available");
  EXPECT_EQ(error(R"({"cmd":"network","online":true})"), "not available");
  EXPECT_EQ(error(R"({"cmd":"screenshot","file":"a.png"})"), "no renderer");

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
  EXPECT_EQ(send(R"({"cmd":"step","frames":5,"id":"a"})"), (json{{"ok", true}, {"frame", 5}, {"id", "a"}}));
  EXPECT_EQ(host.frames, 5);
  host.quitAfter = 8;
  EXPECT_EQ(send(R"({"cmd":"step","frames":100})")["frame"], 8);
  EXPECT_EQ(host.frames, 8);
}

TEST_F(ServerTest, HandlerFailuresDoNotEscape) {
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

  EXPECT_EQ(send(R"({"cmd":"waitUntil","name":"Door","active":false})")["seconds"], 0.0);
  json answer = send(R"({"cmd":"waitUntil","name":"Door"})");
  EXPECT_EQ(answer["seconds"], 12.0 / 60.0);
  EXPECT_EQ(host.frames, 12);

  GameObject::destroy(door);
  EXPECT_EQ(send(R"({"cmd":"waitUntil","name":"Door","gone":true})")["seconds"], 1.0 / 60.0);
  EXPECT_EQ(error(R"({"cmd":"waitUntil","name":"Door","timeout":0.5})"), "timeout");
  EXPECT_EQ(host.frames, 13 + 30);
  EXPECT_THAT(error(R"({"cmd":"waitUntil","name":"Door","gone":true,"active":true})"), HasSubstr("not both"));
}

TEST_F(ServerTest, GetByClassNeedsOneInstanceOrStatics) {
  auto* p1 = GameObject::create("P1")->addComponent<Probe>();
  EXPECT_EQ(send(R"({"cmd":"get","component":"Probe","field":"value"})")["value"], 7);
  p1->value = 9;
  GameObject::create("P2")->addComponent<Probe>();
  EXPECT_THAT(error(R"({"cmd":"get","component":"Probe"})"), HasSubstr("2 live instances"));
  EXPECT_EQ(send(R"({"cmd":"get","path":"P1","component":"Probe","field":"value"})")["value"], 9);

  // Process-wide fields answer without any instance (once the class is registered) and beside several.
  Tally::made = 2;
  EXPECT_THAT(error(R"({"cmd":"get","component":"Tally"})"), HasSubstr("no static fields and no live instance"));
  ComponentRegistry::add<Tally>();
  EXPECT_EQ(send(R"({"cmd":"get","component":"Tally"})")["value"], (json{{"made", 2}}));
  GameObject::create("T1")->addComponent<Tally>();
  GameObject::create("T2")->addComponent<Tally>();
  EXPECT_EQ(send(R"({"cmd":"get","component":"Tally"})")["value"], (json{{"made", 2}}));
}

TEST_F(ServerTest, AnswersStaySerialisableWithInvalidUtf8InGameText) {
  GameObject* go = GameObject::create("bad\xff name");
  log::info("odd bytes: \xfe\xff");
  std::string line = server.answerLine(R"({"cmd":"logs"})");
  EXPECT_THAT(line, HasSubstr("odd bytes"));
  EXPECT_TRUE(json::accept(line));
  go->setName("ok");
}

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
