// The level's end through the real game: a flight that stops short pays the run's coins and the
// bonus and loads another attempt; the finish zone raises the level number and loads the next
// level; the first level past the last scene plays scene 1 and resets the store once; the
// rewarded collect pays the meter's multiple.
#include <gmock/gmock.h>

#include <algorithm>

#include "GameFixture.h"

using namespace e2e;
using ::testing::Contains;
using ::testing::Not;

namespace {

class LevelEnd : public GameTest {
 protected:
  json prefs() { return ok({{"cmd", "prefs"}})["prefs"]; }
  int cash() { return prefs()["Cash"]["value"]; }
  bool active(const std::string& name) { return ok({{"cmd", "find"}, {"name", name}})["active"].get<bool>(); }
  std::vector<std::string> design() {
    std::vector<std::string> out;
    const json events = ok({{"cmd", "events"}})["events"];
    for (const json& e : events)
      if (e["kind"] == "design") out.push_back(e["message"]);
    return out;
  }
  bool panelOpen() {
    const json tree = ok({{"cmd", "tree"}, {"name", "allUiParent"}})["tree"];
    for (const json& child : tree["children"])
      if (child["name"] == "FlightComplete") return true;
    return false;
  }
  void place(const json& world) {
    const json parent = get("Transform", "position", "carSpawnPoint");
    set("CarRed", "Transform", "localPosition",
        {world[0].get<double>() - parent[0].get<double>(), world[1].get<double>() - parent[1].get<double>(),
         world[2].get<double>() - parent[2].get<double>()});
  }

  // The level in front of the player, a full pull, the take-off at the lip, and the flight ended on
  // the ground (the finish zone shut) or in the finish zone; returns once the panel is open.
  void flyToThePanel(bool finish) {
    ok({{"cmd", "waitUntil"}, {"name", "tapToStart"}, {"timeout", 10}});
    ok({{"cmd", "step"}, {"frames", 5}});
    ok({{"cmd", "tap"}, {"name", "tapToStart"}});
    ok({{"cmd", "wait"}, {"seconds", 1.6}});
    ok({{"cmd", "drag"}, {"from", {{"name", "CarRed"}}}, {"by", {0, 300}}, {"seconds", 1.0}});
    ok({{"cmd", "wait"}, {"seconds", 0.5}});
    const json lip = get("Transform", "position", "Launcher");
    place({lip[0], lip[1].get<double>() + 1.5, lip[2].get<double>() - 2.0});
    ASSERT_TRUE(waitFor([&] { return get("FlyHandler", "enabled", "CarRed") == true; }, 2.0)) << "no take-off";
    // The speedometer reads the body's speed in the air.
    const std::string kmh = get("Text", "text", "speed");
    const double speed = get("MeterHandler", "currentSpeed", "meter");
    EXPECT_GT(speed, 5.0);
    EXPECT_EQ(kmh, std::to_string(static_cast<int>(speed)) + "\nKM/H");
    EXPECT_NEAR(get("Transform", "localEulerAngles", "needlePivot")[2].get<double>(), 360.0 - speed, 0.5);
    if (finish) {
      set("CarRed", "Rigidbody", "useGravity", false);
      const json zone = get("Transform", "position", "FinishZone");
      place({zone[0], zone[1].get<double>() + 6.0, zone[2].get<double>() - 12.0});
    } else {
      set("FinishZone", "BoxCollider", "enabled", false);
    }
    ASSERT_TRUE(waitFor([&] { return panelOpen(); }, 45.0)) << "no panel";
    ok({{"cmd", "step"}, {"frames", 2}});  // the panel has started
  }
  void waitForCollect() {
    ASSERT_TRUE(waitFor([&] { return active("collectButton"); }, 8.0)) << "no collect button";
  }
  void waitForNextScene() {
    ok({{"cmd", "waitUntil"}, {"name", "tapToStart"}, {"timeout", 10}});
    ok({{"cmd", "step"}, {"frames", 5}});
  }
};

TEST_F(LevelEnd, AFlightThatStopsShortPaysTheRunAndTheBonusAndLoadsTheNextAttempt) {
  launch();
  flyToThePanel(false);
  const int before = cash();  // 100 and the jump reward
  EXPECT_EQ(get("LevelComplete", "rewardAmount"), 400) << "the floor: car level 0, no coins";
  EXPECT_EQ(static_cast<int>(get("LevelComplete", "bonusAmount").get<double>()), 166);
  EXPECT_EQ(get("Text", "text", "totalRewardText"), "566");
  // The course bar followed the flight: the map moves on by the share of the course flown.
  const double share = get("LevelComplete", "sliderTargetValue");
  EXPECT_GT(share, 0.2);
  EXPECT_LT(share, 1.0);

  // The reward counts up from a quarter of it and snaps to it.
  ASSERT_TRUE(waitFor([&] { return active("rewardParent"); }, 1.0));
  ok({{"cmd", "wait"}, {"seconds", 0.6}});
  const int shown = std::stoi(get("Text", "text", "rewardText").get<std::string>());
  EXPECT_GE(shown, 100);
  EXPECT_LT(shown, 400);
  waitForCollect();
  EXPECT_EQ(get("Text", "text", "rewardText"), "400");
  EXPECT_EQ(get("Text", "text", "bonusText"), "166");
  EXPECT_TRUE(active("rewardMeter"));
  EXPECT_FALSE(active("finishTitle"));

  const std::string shownBefore = get("Text", "text", "cashText");
  ok({{"cmd", "tap"}, {"name", "collectButton"}});
  EXPECT_EQ(cash(), before + 400 + 166);
  EXPECT_EQ(get("Button", "interactable", "rAdcollectButton"), false);
  // The counter keeps the old balance while the coins fly, 2.15 s.
  ok({{"cmd", "wait"}, {"seconds", 2.0}});
  EXPECT_EQ(get("Text", "text", "cashText"), shownBefore);
  ok({{"cmd", "wait"}, {"seconds", 0.3}});
  EXPECT_NE(get("Text", "text", "cashText"), shownBefore);
  waitForNextScene();
  EXPECT_EQ(ok({{"cmd", "scene"}})["index"], 1);
  EXPECT_EQ(get("ReferenceManger", "tryNum"), 2);
  EXPECT_EQ(cash(), before + 566) << "paid once";

  const auto events = design();
  EXPECT_THAT(events, Contains("GamePlay:Level:1:CompletionPopup:1"));
  EXPECT_THAT(events, Contains("GamePlay:Level:1:Fail"));
  EXPECT_THAT(events, Contains("GamePlay:LevelComplete:Next"));
  EXPECT_THAT(events, Not(Contains("GamePlay:Level:1:Complete")));
  bool fail = false, resource = false;
  const json all = ok({{"cmd", "events"}})["events"];
  for (const json& e : all) {
    fail |= e["kind"] == "progression" && e["status"] == "fail" && e["world"] == "GamePlay" && e["phase"] == "1";
    resource |= e["kind"] == "resource" && e["flowType"] == "source" && e["currency"] == "Coin" &&
                e["amount"] == 566 && e["itemType"] == "Progression" && e["itemId"] == "LevelComplete";
  }
  EXPECT_TRUE(fail);
  EXPECT_TRUE(resource);
  quit();
}

TEST_F(LevelEnd, TheFinishRaisesTheLevelNumberAndLoadsLevelTwo) {
  launch();
  // Rated before: the finished level opens this panel, not the rate-us one.
  set("UserPrefs", "UserPrefs", "isRateUsDone", true);
  flyToThePanel(true);
  EXPECT_TRUE(active("finishTitle"));
  EXPECT_TRUE(active("nextTitle"));
  EXPECT_EQ(get("UserPrefs", "currentLevelNum"), 2);
  EXPECT_EQ(prefs()["try_Lvl_1"]["value"], 0);
  waitForCollect();
  const std::string icon = "RunUi/allUiParent/FlightComplete/card/progressView/viewport/strip/Level1/";
  EXPECT_FALSE(ok({{"cmd", "find"}, {"path", icon + "locked"}})["active"].get<bool>()) << "the finished level's icon";
  EXPECT_TRUE(ok({{"cmd", "find"}, {"path", icon + "selected"}})["active"].get<bool>());
  ok({{"cmd", "tap"}, {"name", "collectButton"}});
  waitForNextScene();
  EXPECT_EQ(ok({{"cmd", "scene"}})["index"], 2);
  EXPECT_EQ(get("ReferenceManger", "tryNum"), 1);
  const auto events = design();
  EXPECT_THAT(events, Contains("GamePlay:Level:1:Complete"));
  EXPECT_THAT(events, Contains("GamePlay:Level:1:Complete:1"));
  EXPECT_THAT(events, Contains("GamePlay:Level:2:Start"));
  quit();
  launch();
  ok({{"cmd", "waitUntil"}, {"name", "tapToStart"}, {"timeout", 10}});
  EXPECT_EQ(ok({{"cmd", "scene"}})["index"], 2) << "the level number was kept";
  quit();
}

TEST_F(LevelEnd, AFinishedLevelThatIsNotTheCurrentOneKeepsTheLevelNumber) {
  // Level 2's scene played while the player is on level 1, as from the map.
  launch({"--scene", "2"});
  set("UserPrefs", "UserPrefs", "isRateUsDone", true);
  flyToThePanel(true);
  EXPECT_TRUE(active("finishTitle"));
  EXPECT_EQ(get("UserPrefs", "currentLevelNum"), 1);
  waitForCollect();
  ok({{"cmd", "tap"}, {"name", "collectButton"}});
  waitForNextScene();
  EXPECT_EQ(ok({{"cmd", "scene"}})["index"], 1) << "back to the player's level";
  quit();
}

TEST_F(LevelEnd, LevelEightOfSevenScenesPlaysSceneOneAndResetsTheStoreOnce) {
  launch();
  set("UserPrefs", "UserPrefs", "currentLevelNum", 8);  // saved when the game quits
  for (const auto& [key, value] :
       std::vector<std::pair<std::string, int>>{{"Cash", 5000}, {"Music", 0}, {"TruckYellow,isUnlocked", 1}})
    ok({{"cmd", "setPref"}, {"key", key}, {"int", value}});
  quit();
  launch();
  flyToThePanel(false);
  EXPECT_EQ(ok({{"cmd", "scene"}})["index"], 1);
  const int before = cash();
  waitForCollect();
  ok({{"cmd", "tap"}, {"name", "collectButton"}});
  waitForNextScene();
  EXPECT_EQ(ok({{"cmd", "scene"}})["index"], 1);
  json stored = prefs();
  EXPECT_EQ(stored["Cash"]["value"], before + 566) << "the balance survives the reset";
  EXPECT_EQ(stored["levelNum"]["value"], 8);
  EXPECT_EQ(stored["LvlsReset"]["value"], 1);
  EXPECT_EQ(stored["TruckYellow,isUnlocked"]["value"], 1);
  EXPECT_FALSE(stored.contains("Music")) << "the switches are back at their defaults";
  EXPECT_EQ(get("UserPrefs", "currentLevelNum"), 8);

  // A second pass beyond the last scene never resets again. It is also the process' second Next,
  // which goes through the between-levels interstitial (it shows nothing and pays at once).
  EXPECT_EQ(logCount("QK >> iAd:Skip CompletionNext"), 0) << "the first Next pays directly";
  ok({{"cmd", "setPref"}, {"key", "Music"}, {"int", 0}});
  flyToThePanel(false);
  const int second = cash();
  waitForCollect();
  ok({{"cmd", "tap"}, {"name", "collectButton"}});
  EXPECT_EQ(logCount("QK >> iAd:Skip CompletionNext"), 1);
  EXPECT_EQ(cash(), second + 566);
  waitForNextScene();
  EXPECT_EQ(prefs()["Music"]["value"], 0);
  quit();
}

TEST_F(LevelEnd, TheRewardedCollectPaysTheBonusAndTheRewardTimesTheFrozenMeter) {
  launch();
  flyToThePanel(false);
  const int before = cash();
  waitForCollect();
  ok({{"cmd", "tap"}, {"name", "rAdcollectButton"}});
  const int multiplier = get("LevelComplete", "rAdMultiplyer");
  EXPECT_GE(multiplier, 0);
  EXPECT_LE(multiplier, 6);
  EXPECT_EQ(get("Text", "text", "multiplyerTxt2"), std::to_string(multiplier) + "x");
  ok({{"cmd", "wait"}, {"seconds", 0.3}});
  EXPECT_EQ(get("LevelComplete", "rAdMultiplyer"), multiplier) << "the meter stopped";
  ok({{"cmd", "wait"}, {"seconds", 0.5}});
  EXPECT_EQ(cash(), before + 166 + 400 * multiplier);
  EXPECT_EQ(get("Button", "interactable", "collectButton"), false);
  const auto events = design();
  EXPECT_THAT(events, Contains("GamePlay:LevelComplete:RAdNext"));
  EXPECT_THAT(events, Contains("RewardAd:LevelCompleteWatch:Cash"));
  EXPECT_THAT(events, Contains("RewardAd:LevelCompleteRewarded:Cash"));
  waitForNextScene();
  EXPECT_EQ(get("ReferenceManger", "tryNum"), 2);
  quit();
}

// The headless player: whole runs one after another, one JSON line each, then a clean exit.
TEST(AutoPlay, PlaysTheRunsItIsAskedForAndReportsEachOnALine) {
  TempDir dir;
  GameProcess game;
  ASSERT_TRUE(game.start({"--headless", "--data-dir", (dir.path() / "data").string(), "--autoplay", "2"},
                         dir.path() / "stderr.log"));
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    auto text = game.readLine(std::chrono::seconds(60));
    ASSERT_TRUE(text) << game.stderrText();
    const json line = json::parse(*text, nullptr, false);
    ASSERT_TRUE(line.is_object()) << *text;
    EXPECT_EQ(line["run"], run);
    EXPECT_EQ(line["completed"], true);
    EXPECT_GT(line["distance"].get<double>(), 10.0);
    EXPECT_GE(line["coins"].get<int>(), 0);
    // The plain payout of a fresh install: car level 0, coin-reward level 1.
    EXPECT_EQ(line["payout"].get<int>(), std::max(400, 80 + line["coins"].get<int>()) + 166);
    EXPECT_TRUE(line["finished"].is_boolean());
  }
  EXPECT_EQ(game.waitExit(std::chrono::seconds(30)), 0) << game.stderrText();
  EXPECT_FALSE(game.readLine(std::chrono::seconds(1))) << "nothing else on standard output";
}

TEST(AutoPlay, RefusesToRunUnderAutomation) {
  TempDir dir;
  GameProcess game;
  ASSERT_TRUE(game.start({"--headless", "--automation", "--data-dir", (dir.path() / "data").string(), "--autoplay", "1"},
                         dir.path() / "stderr.log"));
  EXPECT_EQ(game.waitExit(), 2);
  EXPECT_THAT(game.stderrText(), ::testing::HasSubstr("--autoplay"));
}

}  // namespace
