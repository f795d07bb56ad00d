// The level's end through the real game: a flight that stops short pays the run's coins and the
// bonus and loads another attempt; the finish zone raises the level number and loads the next
// level; the first level past the last scene plays scene 1 and resets the store once; the
// rewarded collect pays the meter's multiple.
#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>

#include "GameFixture.h"

using namespace e2e;
using ::testing::Contains;
using ::testing::Not;

namespace {

class LevelEnd : public GameTest {
 protected:
  json prefs() { return ok({{"cmd", "prefs"}})["prefs"]; }
  json ads() { return ok({{"cmd", "ads"}})["state"]; }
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
  EXPECT_THAT(design(), Not(Contains("LMS:iAd:Placement:CompletionNext"))) << "the first Next pays directly";
  ok({{"cmd", "setPref"}, {"key", "Music"}, {"int", 0}});
  flyToThePanel(false);
  const int second = cash();
  waitForCollect();
  ok({{"cmd", "tap"}, {"name", "collectButton"}});
  const auto events = design();
  EXPECT_EQ(std::count(events.begin(), events.end(), "LMS:iAd:Placement:CompletionNext"), 1);
  EXPECT_FALSE(ads()["showing"].is_object()) << "between levels the player sees no ad";
  EXPECT_EQ(cash(), second + 566);
  waitForNextScene();
  EXPECT_EQ(prefs()["Music"]["value"], 0);
  quit();
}

TEST_F(LevelEnd, TheRewardedCollectPaysTheBonusAndTheRewardTimesTheFrozenMeterOnceTheVideoIsWatched) {
  launch();
  flyToThePanel(false);
  const int before = cash();
  waitForCollect();
  ASSERT_EQ(ads()["loaded"]["rewarded"], true) << "a video was loaded ahead";
  ok({{"cmd", "tap"}, {"name", "rAdcollectButton"}});
  const int multiplier = get("LevelComplete", "rAdMultiplyer");
  EXPECT_GE(multiplier, 0);
  EXPECT_LE(multiplier, 6);
  EXPECT_EQ(get("Text", "text", "multiplyerTxt2"), std::to_string(multiplier) + "x");

  // The video covers the screen and game time stands still under it.
  ok({{"cmd", "step"}, {"frames", 2}});
  json state = ads();
  ASSERT_TRUE(state["showing"].is_object()) << state.dump();
  EXPECT_EQ(state["showing"]["placement"], "LevelCompleteCash");
  EXPECT_TRUE(active("videoAd"));
  EXPECT_TRUE(active("skipAdButton"));
  EXPECT_FALSE(active("closeAdButton"));
  EXPECT_EQ(ok({{"cmd", "time"}})["timeScale"], 0.0);
  const double frozenAt = ok({{"cmd", "time"}})["time"];
  EXPECT_EQ(get("Text", "text", "countdown"), "Reward in 5");

  // The reward is reported at the countdown's end, while frozen, and granted in the next frame.
  for (int i = 0; i < 400 && !ads()["showing"]["finished"].get<bool>(); ++i) ok({{"cmd", "step"}, {"frames", 1}});
  state = ads();
  ASSERT_EQ(state["showing"]["finished"], true);
  EXPECT_EQ(state["rewardsPaid"], 0) << "reported in this frame, granted in the next";
  EXPECT_EQ(cash(), before);
  ok({{"cmd", "step"}, {"frames", 1}});
  state = ads();
  EXPECT_EQ(state["rewardsPaid"], 1);
  EXPECT_EQ(state["paid"], "LevelCompleteCash");
  const int paid = 166 + 400 * multiplier;
  EXPECT_EQ(cash(), before + paid);
  EXPECT_EQ(get("LevelComplete", "rAdMultiplyer"), multiplier) << "the meter stopped";
  EXPECT_EQ(ok({{"cmd", "time"}})["timeScale"], 0.0) << "still under the video";
  EXPECT_EQ(ok({{"cmd", "time"}})["time"], frozenAt);

  // Closing it lets time run again.
  ASSERT_TRUE(active("closeAdButton"));
  ok({{"cmd", "tap"}, {"name", "closeAdButton"}});
  ok({{"cmd", "step"}, {"frames", 1}});
  EXPECT_EQ(ok({{"cmd", "time"}})["timeScale"], 1.0);
  EXPECT_FALSE(active("videoAd"));
  EXPECT_EQ(get("Text", "text", "toast_Text"), std::to_string(paid) + " Added");
  EXPECT_EQ(get("Button", "interactable", "collectButton"), false);
  const auto events = design();
  for (const char* e : {"GamePlay:LevelComplete:RAdNext", "RewardAd:LevelCompleteWatch:Cash",
                        "RewardAd:LevelCompleteRewarded:Cash", "LMS:rAd:Placement:LevelCompleteCash", "LMS:rAd:Show",
                        "LMS:rAd:Shown", "LMS:rAd:UserRewarded", "LMS:rAd:Closed"})
    EXPECT_THAT(events, Contains(e));
  waitForNextScene();
  EXPECT_EQ(get("ReferenceManger", "tryNum"), 2);
  EXPECT_EQ(cash(), before + paid) << "paid once";
  // The impression's revenue reaches both reports on their 2 s ticks.
  ok({{"cmd", "wait"}, {"seconds", 5}});
  int impressions = 0, paidImpressions = 0, attributions = 0;
  const json all = ok({{"cmd", "events"}})["events"];
  for (const json& e : all) {
    impressions += e["kind"] == "param" && e["name"] == "ad_impression";
    paidImpressions += e["kind"] == "param" && e["name"] == "paid_ad_impression";
    attributions += e["kind"] == "attribution" && e["adType"] == "rAd";
  }
  EXPECT_EQ(impressions, 1);
  EXPECT_EQ(paidImpressions, 1);
  EXPECT_EQ(attributions, 1);
  quit();
}

TEST_F(LevelEnd, AVideoClosedEarlyPaysNothingAndThePlainCollectRemains) {
  launch();
  flyToThePanel(false);
  const int before = cash();
  waitForCollect();
  ok({{"cmd", "tap"}, {"name", "rAdcollectButton"}});
  ok({{"cmd", "step"}, {"frames", 2}});
  ASSERT_TRUE(active("skipAdButton"));
  ok({{"cmd", "wait"}, {"seconds", 2}});
  ok({{"cmd", "tap"}, {"name", "skipAdButton"}});
  ok({{"cmd", "wait"}, {"seconds", 6}});
  EXPECT_EQ(ads()["rewardsPaid"], 0);
  EXPECT_EQ(cash(), before);
  EXPECT_EQ(ok({{"cmd", "time"}})["timeScale"], 1.0);
  EXPECT_EQ(get("Button", "interactable", "rAdcollectButton"), false);
  EXPECT_EQ(get("Button", "interactable", "collectButton"), true);
  ok({{"cmd", "tap"}, {"name", "collectButton"}});
  EXPECT_EQ(cash(), before + 566);

  // Closed early by the automation's viewer: the same.
  waitForNextScene();
  ok({{"cmd", "ads"}, {"watch", false}});
  flyToThePanel(false);
  const int second = cash();
  waitForCollect();
  ok({{"cmd", "tap"}, {"name", "rAdcollectButton"}});
  ok({{"cmd", "wait"}, {"seconds", 8}});
  EXPECT_EQ(ads()["rewardsPaid"], 0);
  EXPECT_EQ(cash(), second);
  EXPECT_EQ(ok({{"cmd", "time"}})["timeScale"], 1.0);
  quit();
}

TEST_F(LevelEnd, WithNoFillTheFallbackChainEndsInTheTryAgainPanel) {
  launch();
  ok({{"cmd", "ads"}, {"fill", "never"}});  // before the first video loads
  flyToThePanel(false);
  const int before = cash();
  waitForCollect();
  EXPECT_EQ(ads()["loaded"]["rewarded"], false);
  const std::size_t since = ok({{"cmd", "events"}})["events"].size();
  ok({{"cmd", "tap"}, {"name", "rAdcollectButton"}});
  EXPECT_TRUE(active("spinner")) << "waiting for a video";
  ok({{"cmd", "wait"}, {"seconds", 3.1}});
  EXPECT_FALSE(active("spinner"));
  EXPECT_TRUE(active("tryAgainPanel"));
  std::vector<std::string> chain;
  const json after = ok({{"cmd", "events"}, {"since", since}})["events"];
  for (const json& e : after)
    if (e["kind"] == "design" && e["message"].get<std::string>().rfind("LMS:", 0) == 0) chain.push_back(e["message"]);
  EXPECT_THAT(chain, ::testing::IsSupersetOf({"LMS:rAd:Placement:LevelCompleteCash", "LMS:rAd:Show",
                                              "LMS:rAd:NotLoaded", "LMS:rAd:ShowFallback"}));
  EXPECT_EQ(ads()["tryAgain"], true);

  // Trying again with still no fill comes back to the panel; giving up pays nothing.
  ok({{"cmd", "tap"}, {"name", "tryAgainRetryButton"}});
  EXPECT_FALSE(active("tryAgainPanel"));
  ok({{"cmd", "wait"}, {"seconds", 3.1}});
  EXPECT_TRUE(active("tryAgainPanel"));
  ok({{"cmd", "tap"}, {"name", "tryAgainCloseButton"}});
  ok({{"cmd", "wait"}, {"seconds", 1}});
  EXPECT_FALSE(active("tryAgainPanel"));
  EXPECT_FALSE(active("spinner"));
  EXPECT_EQ(cash(), before);
  EXPECT_EQ(ads()["rewardsPaid"], 0);
  EXPECT_EQ(ok({{"cmd", "time"}})["timeScale"], 1.0);
  ok({{"cmd", "tap"}, {"name", "collectButton"}});
  EXPECT_EQ(cash(), before + 566);
  quit();
}

TEST_F(LevelEnd, WithTheDirectSwitchTheOpeningInterstitialIsAskedForOnEverySecondPanelAndShowsNothing) {
  std::filesystem::create_directories(dataDir());
  std::ofstream(dataDir() / "remote_config.json") << R"({"Direct_iAd": "1"})";
  launch();
  auto requests = [&] {
    const auto events = design();
    return std::count(events.begin(), events.end(), "LMS:iAd:Placement:CompletionNext");
  };
  flyToThePanel(false);
  EXPECT_EQ(requests(), 0) << "the first panel of the process opens directly";
  waitForCollect();
  int before = cash();
  ok({{"cmd", "tap"}, {"name", "collectButton"}});
  EXPECT_EQ(cash(), before + 566);
  EXPECT_EQ(requests(), 0) << "with the switch on, Next never asks";
  waitForNextScene();

  flyToThePanel(false);
  EXPECT_EQ(requests(), 1);
  EXPECT_EQ(ads()["showing"], nullptr);
  waitForCollect();  // the panel went on in the same call
  before = cash();
  ok({{"cmd", "tap"}, {"name", "collectButton"}});
  EXPECT_EQ(cash(), before + 566);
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

namespace {

// The bot's setup goes through the store as the upgrade buttons would leave it: every run of the
// plan flies the combination it names on the level it names (a finished run does not move it on),
// and the store holds the last combination afterwards.
class AutoPlaySetup : public GameTest {};

TEST_F(AutoPlaySetup, RunsTheCombinationsThroughTheStore) {
  GameProcess bot;
  ASSERT_TRUE(bot.start({"--headless", "--data-dir", dataDir().string(), "--autoplay", "4", "--autoplay-level", "2",
                         "--autoplay-vehicle", "TruckBlue", "--autoplay-car", "3,7", "--autoplay-sling", "5",
                         "--autoplay-steer", "none,finish"},
                        dir.path() / "autoplay.log"));
  const struct {
    int car;
    const char* steer;
  } expected[] = {{3, "none"}, {3, "finish"}, {7, "none"}, {7, "finish"}};
  for (int run = 1; run <= 4; ++run) {
    SCOPED_TRACE(run);
    auto text = bot.readLine(std::chrono::seconds(60));
    ASSERT_TRUE(text) << bot.stderrText();
    const json line = json::parse(*text, nullptr, false);
    ASSERT_TRUE(line.is_object()) << *text;
    EXPECT_EQ(line["run"], run);
    EXPECT_EQ(line["completed"], true);
    EXPECT_EQ(line["level"], 2);
    EXPECT_EQ(line["vehicle"], "TruckBlue");
    EXPECT_EQ(line["carLevel"], expected[run - 1].car);
    EXPECT_EQ(line["slingLevel"], 5);
    EXPECT_EQ(line["steer"], expected[run - 1].steer);
    EXPECT_GT(line["finishAt"].get<double>(), 50.0);
  }
  ASSERT_EQ(bot.waitExit(std::chrono::seconds(30)), 0) << bot.stderrText();

  launch();
  const json prefs = ok({{"cmd", "prefs"}})["prefs"];
  EXPECT_EQ(prefs["ActiveCar2"]["value"], "TruckBlue");
  EXPECT_EQ(prefs["CarLevellevel2"]["value"], 7);
  EXPECT_EQ(prefs["ImagesReachedlevel2"]["value"], 2);
  int minDrag = -1;
  for (const auto& [key, entry] : prefs.items())
    if (key.rfind("MinDrag", 0) == 0) minDrag = entry["value"];
  EXPECT_EQ(minDrag, 5);
  quit();
}

TEST(AutoPlay, RefusesABadSetup) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--autoplay-car", "3,x"}, "--autoplay-car"},
      {{"--autoplay-level", "0"}, "--autoplay-level"},
      {{"--autoplay-sling", ""}, "--autoplay-sling"},
      {{"--autoplay-vehicle", "CarRed,Tank"}, "Tank"},
      {{"--autoplay-steer", "left"}, "left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    TempDir dir;
    GameProcess game;
    std::vector<std::string> args{"--headless", "--data-dir", (dir.path() / "data").string(), "--autoplay", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ASSERT_TRUE(game.start(args, dir.path() / "stderr.log"));
    EXPECT_EQ(game.waitExit(), 2);
    EXPECT_THAT(game.stderrText(), ::testing::HasSubstr(c.says));
  }
}

}  // namespace

namespace {

// One combination flies the same whatever ran before it in the process: the first run (after the
// start-up scene's load), the later ones (after the collect's) and those of a long session (past
// 20 minutes of game time the clocks' rounding has grown) match to the metre.
TEST(AutoPlay, TheSameCombinationFliesTheSameEveryRun) {
  TempDir dir;
  GameProcess game;
  constexpr int kRuns = 70;
  ASSERT_TRUE(game.start({"--headless", "--data-dir", (dir.path() / "data").string(), "--autoplay",
                          std::to_string(kRuns), "--autoplay-level", "2"},
                         dir.path() / "stderr.log"));
  std::vector<json> runs;
  for (int run = 1; run <= kRuns; ++run) {
    auto text = game.readLine(std::chrono::seconds(60));
    ASSERT_TRUE(text) << game.stderrText();
    runs.push_back(json::parse(*text));
  }
  for (const json& r : runs) {
    EXPECT_EQ(r["distance"], runs[0]["distance"]) << r.dump();
    EXPECT_EQ(r["finished"], runs[0]["finished"]) << r.dump();
  }
  EXPECT_EQ(game.waitExit(std::chrono::seconds(30)), 0);
}

}  // namespace
