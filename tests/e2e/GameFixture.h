#pragma once
// A game started headless in automation mode on a fresh data directory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "GameProcess.h"

namespace e2e {

class GameTest : public ::testing::Test {
 protected:
  // Starts a game process (after a previous one, the same data directory: a relaunch) and reads its
  // ready line into `ready`.
  void launch(const std::vector<std::string>& extra = {}) {
    game = std::make_unique<GameProcess>();
    std::vector<std::string> args{"--headless", "--automation", "--data-dir", dataDir().string(), "--seed", "7"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(game->start(args, dir.path() / ("stderr-" + std::to_string(++launches) + ".log")));
    auto line = game->readLine();
    ASSERT_TRUE(line) << "no ready line; stderr:\n" << game->stderrText();
    ready = json::parse(*line, nullptr, false);
  }

  // Sends a command and expects ok:true.
  json ok(const json& command) {
    json a = game->request(command);
    EXPECT_EQ(a.value("ok", false), true) << command.dump() << " -> " << a.dump();
    return a;
  }
  // Sends a command and expects ok:false; returns the error text.
  std::string fails(const json& command) {
    json a = game->request(command);
    EXPECT_EQ(a.value("ok", true), false) << command.dump() << " -> " << a.dump();
    return a.value("error", "");
  }

  // Quits through the protocol and expects a clean exit.
  void quit() {
    ok({{"cmd", "quit"}});
    EXPECT_EQ(game->waitExit(), 0) << game->stderrText();
  }

  std::filesystem::path dataDir() const { return dir.path() / "data"; }

  // A component's field (of the first object with the component, or of the named one).
  json get(const std::string& component, const std::string& field, const std::string& name = "") {
    json cmd = {{"cmd", "get"}, {"component", component}, {"field", field}};
    if (!name.empty()) cmd["name"] = name;
    return ok(cmd)["value"];
  }
  void set(const std::string& name, const std::string& component, const std::string& field, const json& value) {
    ok({{"cmd", "set"}, {"name", name}, {"component", component}, {"field", field}, {"value", value}});
  }
  // Game time in steps of 0.1 s until `done`, at most `seconds`.
  bool waitFor(const std::function<bool()>& done, double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10); ++i) {
      if (done()) return true;
      ok({{"cmd", "wait"}, {"seconds", 0.1}});
    }
    return done();
  }
  // In the menu of a launched game: the tap to start, the slingshot armed, a full pull on `vehicle`
  // straight back, and the release.
  void tapAndPull(const std::string& vehicle = "CarRed") {
    ok({{"cmd", "waitUntil"}, {"name", "tapToStart"}, {"timeout", 10}});
    ok({{"cmd", "step"}, {"frames", 5}});
    ok({{"cmd", "tap"}, {"name", "tapToStart"}});
    ok({{"cmd", "wait"}, {"seconds", 1.6}});
    ASSERT_EQ(get("ReferenceManger", "runState"), "Armed");
    ok({{"cmd", "drag"}, {"from", {{"name", vehicle}}}, {"by", {0, 300}}, {"seconds", 1.0}});
  }
  // Log lines so far that contain `text`.
  int logCount(const std::string& text) {
    int n = 0;
    const json logs = ok({{"cmd", "logs"}})["logs"];
    for (const json& line : logs) n += line["text"].get<std::string>().find(text) != std::string::npos;
    return n;
  }

  TempDir dir;
  std::unique_ptr<GameProcess> game;
  json ready;
  int launches = 0;
};

}  // namespace e2e
