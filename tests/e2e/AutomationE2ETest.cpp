// The game driven end to end through the automation protocol, as a test harness or bot drives it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "GameFixture.h"

namespace e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// Checks the basic contract of the protocol: one ready line, then one answer per request line,
// with the request's id echoed so that a client can send ahead and still match answers to
// requests.
TEST_F(GameTest, ReadyLineThenOneAnswerPerLineInOrder) {
  launch();
  EXPECT_EQ(ready, (json{{"ready", true}, {"version", SLING_VERSION}}));
  // Pipelined: all lines sent before reading; answers come back in the same order.
  for (int i = 1; i <= 3; ++i) ASSERT_TRUE(game->sendLine(json{{"cmd", "step"}, {"frames", i}, {"id", i}}.dump()));
  // -1 means no answer has been read yet, so the first one is only recorded. If it reports frame
  // f, the steps of 2 and 3 frames must then report f + 2 and f + 5.
  std::int64_t frame = -1;
  for (int i = 1; i <= 3; ++i) {
    // A missing line becomes JSON null, which fails the id check below instead of being lost as an
    // unreadable answer.
    json a = json::parse(game->readLine().value_or("null"));
    EXPECT_EQ(a["id"], i);
    EXPECT_EQ(a["ok"], true);
    if (frame >= 0) {
      EXPECT_EQ(a["frame"].get<std::int64_t>(), frame + i);
    }
    frame = a["frame"].get<std::int64_t>();
  }
  quit();
}

TEST_F(GameTest, StartupSceneLoadsTheFirstLevelByItself) {
  launch();
  json scene = ok({{"cmd", "scene"}});
  // Game time stands still between commands, so the start-up scene is still current however long
  // the test takes to ask.
  EXPECT_EQ(scene["index"], 0);
  EXPECT_EQ(scene["name"], "Startup");
  EXPECT_TRUE(ok({{"cmd", "find"}, {"name", "Boot"}})["found"].get<bool>());

  // The boot routine waits 1 s, then an asynchronous load finishes.
  json waited = ok({{"cmd", "waitUntil"}, {"name", "Spinner"}, {"timeout", 5}});
  // The boot wait alone takes 1 s, so a smaller number would mean that the load did not wait for
  // it. The upper bound leaves 2 s for the load itself.
  EXPECT_GE(waited["seconds"].get<double>(), 1.0);
  EXPECT_LT(waited["seconds"].get<double>(), 3.0);
  scene = ok({{"cmd", "scene"}});
  EXPECT_EQ(scene["index"], 1);
  EXPECT_EQ(scene["name"], "Level1");
  EXPECT_EQ(scene["loading"], false);
  // With a timeout of 0 the condition has to hold already: Boot must have gone together with its
  // scene.
  EXPECT_EQ(ok({{"cmd", "waitUntil"}, {"name", "Boot"}, {"gone", true}, {"timeout", 0}})["seconds"], 0.0);
  quit();
}

// The start-up scene loads the scene of the stored level; levels past the seventh wrap around.
TEST_F(GameTest, StartupLoadsTheStoredLevelsSceneWrappingPastTheLast) {
  // Level 3 is used as it stands and 10 wraps to 10 - 7 = 3. 14, a multiple of seven, is expected
  // at scene 1, not at 7.
  for (auto [level, scene] : {std::pair{3, 3}, {10, 3}, {14, 1}}) {
    SCOPED_TRACE(level);
    launch();
    ok({{"cmd", "setPref"}, {"key", "levelNum"}, {"int", level}});  // flushed; the kill saves nothing over it
    ASSERT_TRUE(game->signal(SIGKILL));
    // The killed process has to be gone before the next launch, or two runs would share one data
    // directory.
    game->waitExit();
    launch();
    // The load is asynchronous, so the test waits for an object of the level instead of a fixed
    // number of frames.
    ok({{"cmd", "waitUntil"}, {"name", "World"}, {"timeout", 5}});
    json now = ok({{"cmd", "scene"}});
    EXPECT_EQ(now["index"], scene);
    EXPECT_EQ(now["name"], "Level" + std::to_string(scene));
    // The car name comes from an object inside the scene, so this checks the loaded content as
    // well as the reported index.
    EXPECT_EQ(ok({{"cmd", "get"}, {"name", "ReferenceManger"}, {"component", "ReferenceManger"}, {"field", "carName"}})["value"],
              "level" + std::to_string(scene));
    quit();
  }
}

TEST_F(GameTest, TimeAdvancesOnlyThroughCommands) {
  launch({"--scene", "1"});
  json t0 = ok({{"cmd", "time"}});
  // Real time passes between the two queries, yet neither the frame count nor the game clock may
  // move.
  json again = ok({{"cmd", "time"}});
  EXPECT_EQ(again["frame"], t0["frame"]);
  EXPECT_EQ(again["time"], t0["time"]);

  // All later frame numbers are offsets from here: 10 steps, then 0.5 x 60 = 30 more to reach 40,
  // then 66 more to reach 106.
  std::int64_t f0 = t0["frame"];
  EXPECT_EQ(ok({{"cmd", "step"}, {"frames", 10}})["frame"], f0 + 10);
  EXPECT_EQ(ok({{"cmd", "wait"}, {"seconds", 0.5}})["frame"], f0 + 40);
  EXPECT_EQ(ok({{"cmd", "wait"}, {"seconds", 1.1}})["frame"], f0 + 106);  // ceil(1.1 x 60) = 66
  json t = ok({{"cmd", "time"}});
  // Compared with a tolerance, because the clock is a floating-point value. At a time scale of 1
  // the scaled and the unscaled clock advance by the same 106 / 60 = 1.767 s.
  EXPECT_NEAR(t["time"].get<double>() - t0["time"].get<double>(), 106.0 / 60.0, 1e-4);
  EXPECT_NEAR(t["unscaledTime"].get<double>() - t0["unscaledTime"].get<double>(), 106.0 / 60.0, 1e-4);
  EXPECT_EQ(t["timeScale"], 1.0);
  // Zero frames is a valid request that leaves the game where it is; a negative count is refused.
  EXPECT_EQ(ok({{"cmd", "step"}, {"frames", 0}})["frame"], f0 + 106);
  quit();
}

TEST_F(GameTest, FindAndGetReadObjectsAndComponents) {
  launch({"--scene", "1"});
  json spinner = ok({{"cmd", "find"}, {"name", "Spinner"}});
  EXPECT_EQ(spinner["found"], true);
  EXPECT_EQ(spinner["active"], true);
  EXPECT_EQ(spinner["path"], "Spinner");
  EXPECT_THAT(spinner["components"], Contains("Transform"));
  EXPECT_THAT(spinner["components"], Contains("Spinner"));

  EXPECT_EQ(ok({{"cmd", "find"}, {"path", "Spinner/Blade"}})["path"], "Spinner/Blade");
  // Inactive objects are found too; `active` is what tells them apart from missing ones.
  json hidden = ok({{"cmd", "find"}, {"name", "Hidden"}});
  EXPECT_EQ(hidden["found"], true);
  EXPECT_EQ(hidden["active"], false);
  // Sent with request() because a refusal is wanted here. The whole answer is compared, and tap
  // has to give the same one, so a client can handle an unknown name alike for both commands.
  json missing = game->request({{"cmd", "find"}, {"name", "NoSuchThing"}});
  EXPECT_EQ(missing, (json{{"ok", false}, {"error", "no object 'NoSuchThing'"}, {"found", false}}));
  EXPECT_EQ(game->request({{"cmd", "tap"}, {"name", "NoSuchThing"}}), missing);

  // The counter's routine counts seconds of game time.
  ok({{"cmd", "wait"}, {"seconds", 2.05}});
  // 2.05 s is just past the second tick and well short of the third.
  EXPECT_EQ(ok({{"cmd", "get"}, {"name", "Counter"}, {"component", "Counter"}, {"field", "count"}})["value"], 2);
  // Without a `field` the answer is an object holding all the readable fields, `enabled` among
  // them.
  json all = ok({{"cmd", "get"}, {"name", "Counter"}, {"component", "Counter"}})["value"];
  EXPECT_EQ(all["count"], 2);
  EXPECT_EQ(all["enabled"], true);
  // By class alone: the static fields and the one live instance's fields.
  json byClass = ok({{"cmd", "get"}, {"component", "Counter"}})["value"];
  // The static total equals the instance's count because a single Counter has been counting since
  // this process started.
  EXPECT_EQ(byClass["totalCounted"], 2);
  EXPECT_EQ(byClass["count"], 2);

  // A tween drives the spinner: its angle moved on.
  double angle = ok({{"cmd", "get"}, {"name", "Spinner"}, {"component", "Spinner"}, {"field", "angle"}})["value"];
  EXPECT_GT(angle, 0.0);
  EXPECT_LT(angle, 360.0);
  json blade = ok({{"cmd", "get"}, {"path", "Spinner/Blade"}, {"component", "Transform"}})["value"];
  // A local position is relative to the parent, so it stays the same no matter how far the spinner
  // has turned.
  EXPECT_EQ(blade["localPosition"], json::array({1.5, 0.0, 0.0}));

  // GameObject is accepted in place of a component name and gives the object's own properties.
  json go = ok({{"cmd", "get"}, {"name", "Hidden"}, {"component", "GameObject"}})["value"];
  EXPECT_EQ(go["activeSelf"], false);
  EXPECT_EQ(go["tag"], "Finish");

  EXPECT_THAT(fails({{"cmd", "get"}, {"name", "Counter"}, {"component", "Spinner"}}), HasSubstr("no component"));
  // The refusal must mention `count`, a field that does exist, which helps a client correct its
  // request.
  EXPECT_THAT(fails({{"cmd", "get"}, {"name", "Counter"}, {"component", "Counter"}, {"field", "nope"}}),
              HasSubstr("count"));
  EXPECT_THAT(fails({{"cmd", "get"}, {"name", "Nobody"}, {"component", "Transform"}}), HasSubstr("Nobody"));
  EXPECT_THAT(fails({{"cmd", "get"}, {"component", "NoSuchClass"}}), HasSubstr("NoSuchClass"));
  quit();
}

TEST_F(GameTest, WaitUntilWaitsForStatesAndTimesOut) {
  launch({"--scene", "1"});
  // The condition already holds, so the answer comes at once and no game time is spent.
  EXPECT_EQ(ok({{"cmd", "waitUntil"}, {"name", "Hidden"}, {"active", false}})["seconds"], 0.0);
  std::int64_t before = ok({{"cmd", "time"}})["frame"];
  // Without `active` or `gone` the command waits for an active object. Hidden exists but is
  // inactive, so this runs into the timeout.
  EXPECT_EQ(fails({{"cmd", "waitUntil"}, {"name", "Hidden"}, {"timeout", 0.5}}), "timeout");
  // A timeout uses up its full game time: 0.5 x 60 = 30 frames.
  EXPECT_EQ(ok({{"cmd", "time"}})["frame"], before + 30);
  EXPECT_EQ(fails({{"cmd", "waitUntil"}, {"name", "Spinner"}, {"gone", true}, {"timeout", 0.1}}), "timeout");
  quit();
}

TEST_F(GameTest, PointerAndKeyInputReachesTheGame) {
  launch({"--scene", "1"});
  // Reads the whole probe component afresh. Its counters are running totals over the test, which
  // is why one tap gives 1 and the drag after it gives 2.
  auto probe = [&] { return ok({{"cmd", "get"}, {"name", "InputProbe"}, {"component", "InputProbe"}})["value"]; };

  json tap = ok({{"cmd", "tap"}, {"screen", {100, 200}}});
  EXPECT_EQ(tap["screen"], json::array({100.0, 200.0}));
  json p = probe();
  EXPECT_EQ(p["downs"], 1);
  // A tap answers only after both the press and the release have reached the game.
  EXPECT_EQ(p["ups"], 1);
  EXPECT_EQ(p["lastDown"], json::array({100.0, 200.0}));

  std::int64_t before = ok({{"cmd", "time"}})["frame"];
  // `by` is relative to `from`: (10 + 120, 20 + 0) gives the end point (130, 20) reported in `to`.
  // The 0.25 s make 0.25 x 60 = 15 frames of movement.
  json drag = ok({{"cmd", "drag"}, {"from", {10, 20}}, {"by", {120, 0}}, {"seconds", 0.25}});
  EXPECT_EQ(drag["to"], json::array({130.0, 20.0}));
  EXPECT_EQ(drag["frame"], before + 15 + 2);  // down, 15 moves, up
  p = probe();
  EXPECT_EQ(p["downs"], 2);
  EXPECT_EQ(p["ups"], 2);
  EXPECT_GE(p["moves"], 10);
  EXPECT_EQ(p["lastUp"], json::array({130.0, 20.0}));

  ok({{"cmd", "pointer"}, {"action", "down"}, {"screen", {5, 5}}});
  ok({{"cmd", "pointer"}, {"action", "move"}, {"screen", {50, 5}}});
  ok({{"cmd", "pointer"}, {"action", "up"}, {"screen", {50, 5}}});
  EXPECT_EQ(probe()["lastUp"], json::array({50.0, 5.0}));

  // Without an `action` the key is pressed and released in one command. The explicit down and up
  // after it make the second press, hence two spaces in the probe.
  ok({{"cmd", "key"}, {"key", "Space"}});
  ok({{"cmd", "key"}, {"key", "Space"}, {"action", "down"}});
  ok({{"cmd", "key"}, {"key", "Space"}, {"action", "up"}});
  EXPECT_EQ(probe()["spaces"], 2);
  EXPECT_THAT(fails({{"cmd", "key"}, {"key", "NoSuchKey"}}), HasSubstr("unknown key"));

  // A 3D object is tapped where the main camera shows it.
  json screen = ok({{"cmd", "find"}, {"name", "Spinner"}})["screen"];
  // An ASSERT, because the lines below index into the array and would throw on anything else.
  ASSERT_TRUE(screen.is_array());
  // It floats left of the ramp, in the upper half of the portrait screen.
  EXPECT_GT(screen[0].get<double>(), 0.0);
  // 270 and 480 are half the width and half the height of a 540 x 960 screen. y counts downwards
  // from the top, so the upper half means values below 480.
  EXPECT_LT(screen[0].get<double>(), 270.0);
  EXPECT_GT(screen[1].get<double>(), 0.0);
  EXPECT_LT(screen[1].get<double>(), 480.0);
  // Tapping by name must resolve to the very point that find reported, and the probe must have
  // seen the press there.
  EXPECT_EQ(ok({{"cmd", "tap"}, {"name", "Spinner"}})["screen"], screen);
  EXPECT_EQ(probe()["lastDown"], screen);
  // A target is given either by name or by point; with both, the command is refused instead of one
  // being picked.
  EXPECT_THAT(fails({{"cmd", "tap"}, {"name", "Counter"}, {"screen", {1, 1}}}), HasSubstr("not both"));
  quit();
}

// UI objects are found and tapped at the centre of their rectangle, and the buttons hear it.
TEST_F(GameTest, TappingUiButtonsByName) {
  launch({"--scene", "1"});
  // Read by class name alone, which works because a single instance is live in the scene.
  auto inPlay = [&] {
    return ok({{"cmd", "get"}, {"component", "ReferenceManger"}, {"field", "inPlayMode"}})["value"].get<bool>();
  };
  json start = ok({{"cmd", "find"}, {"name", "tapToStart"}});
  ASSERT_TRUE(start["screen"].is_array()) << start.dump();
  EXPECT_THAT(start["components"], Contains("RectTransform"));
  // The control case: a touch that hits no button must leave play mode off, so the change below is
  // due to the button and not to just any tap.
  ok({{"cmd", "tap"}, {"screen", {1, 1}}});  // off every button
  EXPECT_FALSE(inPlay());
  EXPECT_TRUE(ok({{"cmd", "tap"}, {"path", start["path"]}})["screen"].is_array());  // where it is now (it pulses)
  EXPECT_TRUE(inPlay());
  quit();
}

TEST_F(GameTest, LogsServeRecentLinesByLevelAndIndex) {
  // A fixed date makes the start-up line predictable. The time is given without seconds and must
  // be logged as 08:30:00.
  launch({"--scene", "1", "--date", "2024-02-29T08:30"});
  // Just past 1 s, so the counter has logged its first line and not yet its second.
  ok({{"cmd", "wait"}, {"seconds", 1.05}});
  json logs = ok({{"cmd", "logs"}, {"level", "info"}})["logs"];
  ASSERT_TRUE(logs.is_array());
  ASSERT_FALSE(logs.empty());
  std::string all;
  for (const json& l : logs) {
    // The level is a lower limit: asking for info leaves out the debug lines.
    EXPECT_NE(l["level"], "debug");
    all += l["text"].get<std::string>() + "\n";
  }
  EXPECT_THAT(all, HasSubstr("date 2024-02-29T08:30:00"));
  EXPECT_THAT(all, Not(HasSubstr("Counter")));  // nothing repeated per second at info level

  // The per-second counter among the other debug lines (the ad service's "QK >> " ones too).
  auto counters = [&](std::int64_t since) {
    json out = json::array();
    // Copied into a named value so that the log array outlives the loop. The rfind with position 0
    // below is a starts-with test, since it can only match at the very beginning of the text.
    const json logs = ok({{"cmd", "logs"}, {"since", since}})["logs"];
    for (const json& l : logs)
      if (l["text"].get<std::string>().rfind("Counter", 0) == 0) out.push_back(l);
    return out;
  };
  json everything = counters(0);
  // back() on an empty array is undefined, so the test has to stop here if nothing was logged.
  ASSERT_FALSE(everything.empty());
  EXPECT_EQ(everything.back()["text"], "Counter 1");
  // One past the last line seen. Polling from this index serves new lines without repeating old
  // ones, which the next check confirms before any time passes.
  std::int64_t next = everything.back()["i"].get<std::int64_t>() + 1;
  EXPECT_TRUE(counters(next).empty());
  ok({{"cmd", "wait"}, {"seconds", 1}});
  json newer = counters(next);
  // One more second of game time adds exactly one counter line.
  ASSERT_EQ(newer.size(), 1u) << newer.dump();
  EXPECT_EQ(newer[0]["text"], "Counter 2");
  EXPECT_EQ(newer[0]["level"], "debug");
  EXPECT_THAT(fails({{"cmd", "logs"}, {"level", "loud"}}), HasSubstr("level"));
  quit();
}

TEST_F(GameTest, SetPrefAndDeleteAllPrefsPersistAcrossRuns) {
  launch();
  json prefs = ok({{"cmd", "prefs"}})["prefs"];
  EXPECT_EQ(prefs["sessions"], (json{{"type", "int"}, {"value", 1}}));  // written by the start-up scene
  ok({{"cmd", "setPref"}, {"key", "coins"}, {"int", 250}});
  ok({{"cmd", "setPref"}, {"key", "volume"}, {"float", 0.5}});
  ok({{"cmd", "setPref"}, {"key", "car"}, {"string", "CarRed"}});
  // Setting an existing key again replaces its value: 250 becomes 300.
  ok({{"cmd", "setPref"}, {"key", "coins"}, {"int", 300}});
  prefs = ok({{"cmd", "prefs"}})["prefs"];
  EXPECT_EQ(prefs["coins"], (json{{"type", "int"}, {"value", 300}}));
  // 0.5 has an exact binary form, so it comes back from a float without rounding and can be
  // compared for equality.
  EXPECT_EQ(prefs["volume"], (json{{"type", "float"}, {"value", 0.5}}));
  EXPECT_EQ(prefs["car"], (json{{"type", "string"}, {"value", "CarRed"}}));
  quit();

  launch();
  prefs = ok({{"cmd", "prefs"}})["prefs"];
  EXPECT_EQ(prefs["coins"]["value"], 300);
  EXPECT_EQ(prefs["car"]["value"], "CarRed");
  ok({{"cmd", "deleteAllPrefs"}});
  // Deleting everything includes the keys the game wrote itself, such as the session count, so the
  // store must be completely empty.
  EXPECT_EQ(ok({{"cmd", "prefs"}})["prefs"], json::object());
  quit();

  launch();
  prefs = ok({{"cmd", "prefs"}})["prefs"];
  EXPECT_FALSE(prefs.contains("coins"));
  // The count starts from 1 again, which shows that the deletion itself survived the quit and the
  // start-up scene found an empty store.
  EXPECT_EQ(prefs["sessions"]["value"], 1);
  quit();
}

// The start-up scene counts sessions in the store and never flushes it itself (and these runs are
// far shorter than the periodic flush): only the quit path can have saved the count.
TEST_F(GameTest, EveryWayOfQuittingSavesWhatTheGameWrote) {
  auto sessions = [&] { return ok({{"cmd", "prefs"}})["prefs"]["sessions"]["value"]; };
  launch();
  // The start-up scene adds one to the stored count, so the runs must read 1, 2, 3, 4, 5. If one
  // way of quitting lost its save, the following run would show the same number again.
  EXPECT_EQ(sessions(), 1);
  ok({{"cmd", "step"}, {"frames", 3}});
  quit();

  launch();
  EXPECT_EQ(sessions(), 2);
  game->closeStdin();  // end of input
  EXPECT_EQ(game->waitExit(), 0);

  launch();
  EXPECT_EQ(sessions(), 3);
  ASSERT_TRUE(game->signal(SIGTERM));
  // The exit code is 0 because the game catches the signal and leaves through its normal quit
  // path, instead of being ended by it.
  EXPECT_EQ(game->waitExit(), 0);

  launch();
  EXPECT_EQ(sessions(), 4);
  ASSERT_TRUE(game->signal(SIGHUP));  // the terminal was closed
  EXPECT_EQ(game->waitExit(), 0);

  launch();
  EXPECT_EQ(sessions(), 5);
  quit();
}

// A run waiting for commands steps no frames, yet the periodic flush (every 5 s of real time) still
// happens: a kill after 6 s finds the start-up scene's write on disk.
TEST_F(GameTest, ThePeriodicFlushRunsWhileTheRunIsIdle) {
  launch();
  EXPECT_EQ(ok({{"cmd", "prefs"}})["prefs"]["sessions"]["value"], 1);
  // A real sleep, not the `wait` command: nothing is sent and no frame is stepped. 6.5 s leave a
  // margin of 1.5 s over the 5 s flush period.
  std::this_thread::sleep_for(std::chrono::milliseconds(6500));
  // SIGKILL cannot be caught, so no quit path runs and only the periodic flush can have written
  // the count.
  ASSERT_TRUE(game->signal(SIGKILL));
  game->waitExit();
  launch();
  // The saved 1 plus this launch gives 2; a lost write would show 1 again.
  EXPECT_EQ(ok({{"cmd", "prefs"}})["prefs"]["sessions"]["value"], 2);
  quit();
}

TEST_F(GameTest, AStepCutShortByAQuitSignalSaysSo) {
  launch({"--scene", "1"});
  // A million frames, more than four hours of game time, keep the game busy well beyond the 300 ms
  // pause. The line is sent without reading an answer, so that the signal arrives while the step
  // is running.
  ASSERT_TRUE(game->sendLine(R"({"cmd":"step","frames":1000000,"id":"long"})"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(game->signal(SIGTERM));
  json a = json::parse(game->readLine().value_or("null"));
  // Being interrupted is not an error: the answer is still ok:true and carries the id, and `ran`
  // tells how many frames were completed before the signal.
  EXPECT_EQ(a["ok"], true) << a.dump();
  EXPECT_EQ(a["id"], "long");
  EXPECT_EQ(a["interrupted"], true) << a.dump();
  EXPECT_GT(a["ran"].get<std::int64_t>(), 0);
  EXPECT_LT(a["ran"].get<std::int64_t>(), 1000000);
  EXPECT_EQ(game->waitExit(), 0);
}

TEST_F(GameTest, TreeShowsTheLoadedHierarchy) {
  launch({"--scene", "1"});
  json tree = ok({{"cmd", "tree"}})["tree"];
  ASSERT_TRUE(tree.is_array());
  // The full tree is an array with one entry per scene, whereas asking for a name returns that
  // object's node directly.
  EXPECT_EQ(tree[0]["scene"], "Level1");
  EXPECT_EQ(tree[0]["index"], 1);
  json spinner = ok({{"cmd", "tree"}, {"name", "Spinner"}})["tree"];
  EXPECT_EQ(spinner["path"], "Spinner");
  EXPECT_THAT(spinner["components"], Contains("Spinner"));
  ASSERT_FALSE(spinner["children"].empty());
  EXPECT_EQ(spinner["children"][0]["path"], "Spinner/Blade");
  bool listed = false;
  // Nodes are compared with their whole subtree. No frame runs between the two queries, so the
  // spinner's node must be identical in both answers.
  for (const json& root : tree[0]["children"]) listed = listed || root == spinner;
  EXPECT_TRUE(listed);
  quit();
}

TEST_F(GameTest, SetPrefRefusesBadValues) {
  launch();
  const json bad[] = {
      {{"cmd", "setPref"}, {"int", 1}},                                   // no key
      {{"cmd", "setPref"}, {"key", "k"}},                                 // no value
      {{"cmd", "setPref"}, {"key", "k"}, {"int", 1}, {"string", "x"}},    // two values
      {{"cmd", "setPref"}, {"key", "k"}, {"int", 1.5}},                   // not an integer
      {{"cmd", "setPref"}, {"key", "k"}, {"int", 1e10}},                  // beyond 32 bits
      {{"cmd", "setPref"}, {"key", "k"}, {"float", "1"}},                 // a string
      {{"cmd", "setPref"}, {"key", 5}, {"int", 1}},                       // a number as key
  };
  for (const json& cmd : bad) EXPECT_FALSE(fails(cmd).empty()) << cmd.dump();
  // The cases with a usable key all use "k", so its absence shows that nothing was stored before
  // the refusal, not even the first of two values.
  EXPECT_FALSE(ok({{"cmd", "prefs"}})["prefs"].contains("k"));
  quit();
}

// Every one of these gets ok:false with a reason, and the game goes on answering.
TEST_F(GameTest, MalformedLinesGetAReasonAndTheGameKeepsAnswering) {
  launch();
  // The lines range from text that is not JSON, through JSON of the wrong shape, to numbers that
  // are negative, fractional or too large, and missing or contradictory arguments. The last ones
  // stress the reader itself: bytes that are not valid UTF-8, an empty line, 200000 nested
  // brackets and a name of 3 << 20 = 3145728 characters.
  const std::string lines[] = {
      "garbage",
      "[]",
      "null",
      "\"step\"",
      "{}",
      R"({"cmd":5})",
      R"({"cmd":null})",
      R"({"cmd":"step"})",
      R"({"cmd":"step","frames":-1})",
      R"({"cmd":"step","frames":"10"})",
      R"({"cmd":"step","frames":2.5})",
      R"({"cmd":"step","frames":1e300})",
      R"({"cmd":"step","frames":1e1000})",
      R"({"cmd":"step","frames":5} trailing)",
      R"({"cmd":"step","frames":18446744073709551615})",
      R"({"cmd":"step","frames":2000000})",
      R"({"cmd":"wait","seconds":-0.5})",
      R"({"cmd":"wait","seconds":1e9})",
      R"({"cmd":"waitUntil"})",
      R"({"cmd":"waitUntil","name":"Boot","timeout":-1})",
      R"({"cmd":"find"})",
      R"({"cmd":"find","name":["Boot"]})",
      R"({"cmd":"find","name":"Boot","path":"Boot"})",
      R"({"cmd":"tap"})",
      R"({"cmd":"tap","screen":[1]})",
      R"({"cmd":"tap","screen":[1e300,1]})",
      R"({"cmd":"pointer","action":"wiggle","screen":[1,1]})",
      R"({"cmd":"drag","from":[0,0]})",
      R"({"cmd":"drag","from":[0,0],"to":[1,1],"by":[1,1]})",
      R"({"cmd":"key"})",
      R"({"cmd":"get","name":"Boot"})",
      R"({"cmd":"logs","since":-4})",
      R"({"cmd":"nope"})",
      R"({"cmd":"events","since":-1})",
      R"({"cmd":"ads","fill":"sometimes"})",
      R"({"cmd":"ads","watch":3})",
      R"({"cmd":"network","online":"no"})",
      R"({"cmd":"screenshot","file":"shot.png"})",
      R"({"cmd":"step","frames":1)",
      "{\"cmd\":\"\xff\xfe\"}",
      "",
      std::string(200000, '[') + std::string(200000, ']'),
      R"({"cmd":"find","name":")" + std::string(3 << 20, 'x') + "\"}",
  };
  for (const std::string& line : lines) {
    // Sent as raw text, since a json value could not express most of these lines. Messages show
    // only the first 80 characters because some lines are huge.
    json a = game->requestLine(line);
    ASSERT_TRUE(a.is_object()) << "no answer to: " << line.substr(0, 80);
    EXPECT_EQ(a["ok"], false) << line.substr(0, 80) << " -> " << a.dump();
    EXPECT_TRUE(a["error"].is_string() && !a["error"].get<std::string>().empty()) << line.substr(0, 80);
    // A normal request after each bad line shows that answers still match requests. Index 0 also
    // shows that no refused line let the game run on, as the boot routine would otherwise have
    // left the start-up scene.
    EXPECT_EQ(ok({{"cmd", "scene"}})["index"], 0) << "after: " << line.substr(0, 80);
  }
  // The number is too big for a double. The message quotes it as it was written and gives the
  // largest finite double as the limit.
  EXPECT_EQ(game->requestLine(R"({"cmd":"step","frames":1e1000})")["error"],
            "'frames' is out of range: 1e1000 is beyond the largest number, ±1.7976931348623157e308");
  EXPECT_TRUE(game->requestLine(R"({"cmd":"ads"})")["state"].is_object());  // the game's ad service answers it
  EXPECT_TRUE(game->requestLine(R"({"cmd":"events"})")["events"].is_array());  // the game's analytics answer it
  // This request is well formed, so the reason must be the absent renderer and not the arguments.
  EXPECT_EQ(game->requestLine(R"({"cmd":"screenshot","file":"x.png"})")["error"], "no renderer");
  EXPECT_THAT(game->requestLine(R"({"cmd":"nope"})")["error"].get<std::string>(), HasSubstr("unknown command"));
  quit();
}

TEST_F(GameTest, DataDirectoryDefaultsToXdgDataHome) {
  // Starts its own process without --data-dir, so the default location applies. XDG_DATA_HOME
  // points into the test's temporary folder, which keeps the run away from the user's real data.
  GameProcess g;
  std::filesystem::path xdg = dir.path() / "xdg";
  ASSERT_TRUE(g.start({"--headless", "--automation"}, dir.path() / "stderr.log", {{"XDG_DATA_HOME", xdg.string()}}));
  // The ready line has to be read first, or it would be taken for the answer to the first request.
  ASSERT_TRUE(g.readLine());
  EXPECT_EQ(g.request({{"cmd", "setPref"}, {"key", "k"}, {"int", 1}})["ok"], true);
  EXPECT_EQ(g.request({{"cmd", "quit"}})["ok"], true);
  EXPECT_EQ(g.waitExit(), 0);
  // Checked after the exit, when the preference must have been saved in the game's own folder
  // below the XDG directory.
  EXPECT_TRUE(std::filesystem::exists(xdg / "sling-stunts" / "prefs.db"));
}

// ---- the command line

TEST(CommandLine, HelpListsEveryFlag) {
  RunResult r = runToEnd({"--help"});
  EXPECT_EQ(r.exitCode, 0);
  for (const char* flag : {"--headless", "--automation", "--data-dir", "--seed", "--date", "--scene", "--size",
                           "--screenshot", "--frames", "--quality", "--log-level", "--version", "--help"})
    EXPECT_THAT(r.out, HasSubstr(flag));
}

TEST(CommandLine, VersionPrintsTheVersion) {
  RunResult r = runToEnd({"--version"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_THAT(r.out, HasSubstr(SLING_VERSION));
}

TEST(CommandLine, UnknownFlagsAndBadValuesExitWithCode2) {
  // Besides unknown flags and plain garbage these cover values that look right but are not: 2023
  // is no leap year, 25:00 is no time of day, the long seed does not fit in 64 bits, and a flag
  // may not be given twice.
  const std::vector<std::vector<std::string>> cases = {
      {"--no-such-flag"},
      {"--headless", "extra"},
      {"--size", "10"},
      {"--size", "540x"},
      {"--size", "8x8"},
      {"--date", "2024-13-01"},
      {"--date", "2023-02-29"},
      {"--date", "2024-01-01T25:00"},
      {"--scene", "-1"},
      {"--seed", "abc"},
      {"--seed", "-5"},
      {"--seed", "99999999999999999999999"},
      {"--frames", "-3"},
      {"--log-level", "loud"},
      {"--quality", "ultra"},
      {"--headless", "--screenshot", "x.png"},
      {"--headless", "--frames", "1", "--scene", "99"},  // parses, but there is no such scene
      {"--size", "16384x16384"},
      {"--screenshot", ""},
      {"--screenshot", "/no/such/folder/x.png"},
      {"--headless", "--seed", "1", "--seed", "2"},
  };
  for (const auto& args : cases) {
    RunResult r = runToEnd(args);
    // Joined only for the failure message, so that it shows which command line went wrong.
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(r.exitCode, 2) << joined << "\n" << r.out;
    EXPECT_FALSE(r.out.empty()) << joined;
  }
}

// The build list is known once the content registered; a start scene outside it ends the run there,
// before any window, device or system started.
TEST(CommandLine, AStartSceneOutsideTheBuildListStopsBeforeTheSystemsStart) {
  TempDir dir;
  RunResult r = runToEnd({"--headless", "--scene", "99", "--data-dir", (dir.path() / "d").string()});
  EXPECT_EQ(r.exitCode, 2);
  // The eight scenes are the start-up scene at 0 and the seven levels at 1 to 7.
  EXPECT_THAT(r.out, HasSubstr("--scene 99: no such scene; the build list has 8 (0..7)"));
  // The absent "systems:" line shows that the run ended before the systems started.
  EXPECT_THAT(r.out, Not(HasSubstr("systems:")));
}

TEST(CommandLine, HeadlessFrameBudgetRunsThenQuits) {
  TempDir dir;
  // No --automation here: the frames run by themselves until the budget is used up. 120 frames at
  // 60 per second are 2 s, enough for the boot wait of 1 s to end.
  RunResult r = runToEnd({"--headless", "--frames", "120", "--data-dir", (dir.path() / "d").string()});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_THAT(r.out, HasSubstr("quitting after 120 frames"));
  EXPECT_THAT(r.out, HasSubstr("Loading scene 1"));  // the start-up scene moved on within 2 s
}

}  // namespace
}  // namespace e2e
