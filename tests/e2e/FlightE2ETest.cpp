// The flight through the real game: a full pull on level 1's slingshot, the take-off at the lip,
// then the three ways a flight ends: on the ground, on the lake (the vehicle put over it once it
// flies), through the finish zone. The ramp's run belongs to the tuning, so the vehicle is put
// just before the lip with its launch speed.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "GameFixture.h"

using namespace e2e;
using ::testing::HasSubstr;

namespace {

class Flight : public GameTest {
 protected:
  json fly(const std::string& field) { return get("FlyHandler", field, "CarRed"); }
  // The vehicle moved to `world` (its parent, the spawn point, is neither turned nor scaled).
  void place(const json& world) {
    const json parent = get("Transform", "position", "carSpawnPoint");
    set("CarRed", "Transform", "localPosition",
        {world[0].get<double>() - parent[0].get<double>(), world[1].get<double>() - parent[1].get<double>(),
         world[2].get<double>() - parent[2].get<double>()});
  }
  std::string runState() { return get("ReferenceManger", "runState"); }
  int count(const std::string& text) { return logCount(text); }
  // Names of the panels open under the run UI.
  std::vector<std::string> panels() {
    std::vector<std::string> out;
    json tree = ok({{"cmd", "tree"}, {"name", "allUiParent"}})["tree"];
    for (const json& child : tree["children"]) out.push_back(child["name"]);
    return out;
  }

  // Level 1, armed, a full pull, and the take-off at the lip.
  void takeOff(const std::vector<std::pair<std::string, int>>& prefs = {}) {
    launch();
    for (const auto& [key, value] : prefs) ok({{"cmd", "setPref"}, {"key", key}, {"int", value}});
    tapAndPull();
    ASSERT_EQ(get("DragAndLaunch3D", "isReleased", "CarRed"), true);
    ok({{"cmd", "wait"}, {"seconds", 0.5}});
    const json lip = get("Transform", "position", "Launcher");
    place({lip[0], lip[1].get<double>() + 1.5, lip[2].get<double>() - 2.0});
    ASSERT_TRUE(waitFor([&] { return fly("enabled") == true; }, 2.0)) << "no take-off";
  }
};

TEST_F(Flight, TakeOffPaysTheJumpRewardOnceForTheSlingshotLevelAndHandsOverTheFlight) {
  struct Case {
    int slingshotLevel, reward;
  };
  for (Case c : {Case{0, 10}, Case{4, 50}}) {
    SCOPED_TRACE(c.slingshotLevel);
    takeOff({{"MinDraglevel1", c.slingshotLevel}, {"Cash", 100}});
    EXPECT_EQ(runState(), "Flying");
    EXPECT_EQ(count("run state: OnRamp -> Flying"), 1);
    EXPECT_EQ(fly("startedFlying"), true);
    EXPECT_EQ(get("InputManagerCar", "enabled", "CarRed"), true);
    EXPECT_EQ(ok({{"cmd", "prefs"}})["prefs"]["Cash"]["value"], 100 + c.reward);
    EXPECT_EQ(get("Text", "text", "jumpRewardText"), "+" + std::to_string(c.reward));
    const json counter = {{"cmd", "get"}, {"path", "RunUi/cashHandler/cashText"}, {"component", "Text"}, {"field", "text"}};
    EXPECT_EQ(ok(counter)["value"], "100") << "the counter catches up 1 s after take-off";
    ok({{"cmd", "wait"}, {"seconds", 2.0}});
    EXPECT_EQ(ok({{"cmd", "prefs"}})["prefs"]["Cash"]["value"], 100 + c.reward) << "paid once";
    EXPECT_EQ(ok(counter)["value"], std::to_string(100 + c.reward));
    quit();
  }
}

TEST_F(Flight, AGroundLandingCrashesOnceShedsPlantsTheFlagAndOpensOnePanelThatRetries) {
  takeOff();
  // The crash throws the vehicle a long way; with the finish zone shut the flight ends on the ground.
  set("FinishZone", "BoxCollider", "enabled", false);
  ASSERT_TRUE(waitFor([&] { return runState() == "Down"; }, 15.0)) << "no landing";
  ok({{"cmd", "step"}, {"frames", 2}});
  EXPECT_EQ(fly("isFlipDone"), true);
  EXPECT_EQ(get("C_CarController", "isCrashed", "CarRed"), true);
  EXPECT_EQ(get("C_CarController", "isControllable", "CarRed"), false);
  EXPECT_GE(count("flight sound: CarCrash"), 1);
  EXPECT_EQ(fly("deAttachAbles"), json::array()) << "every loose part shed";
  json parts = ok({{"cmd", "tree"}, {"path", "World/Ramp/Slingshot/carSpawnPoint/CarRed/DeAttachAbles"}})["tree"];
  for (const json& part : parts["children"])
    if (std::find(part["components"].begin(), part["components"].end(), "DeAttachAbles") != part["components"].end())
      EXPECT_EQ(get("DeAttachAbles", "enabled", part["name"]), true) << part["name"];

  ASSERT_TRUE(waitFor([&] { return count("flight sound: FlagPopUp") > 0; }, 30.0)) << "no flag";
  EXPECT_TRUE(panels().empty()) << "the flag comes first";
  ASSERT_TRUE(waitFor([&] { return !panels().empty(); }, 2.0)) << "no panel";
  EXPECT_EQ(panels(), std::vector<std::string>{"FlightComplete"});
  EXPECT_EQ(runState(), "Ended");
  json flag = ok({{"cmd", "find"}, {"name", "flag"}});
  EXPECT_EQ(flag["path"], "flag") << "planted in the scene";
  EXPECT_EQ(flag["active"], true);
  for (const json& a : get("Transform", "eulerAngles", "flag"))
    EXPECT_NEAR(std::remainder(a.get<double>(), 360.0), 0.0, 1e-3) << "upright";
  EXPECT_EQ(count("flight sound: FlagPopUp"), 1);
  // A fresh install's first flight is its best.
  const double distance = get("DistanceCounter", "distance", "CarRed");
  EXPECT_GT(distance, 10.0);
  EXPECT_DOUBLE_EQ(ok({{"cmd", "prefs"}})["prefs"]["RecordDistance"]["value"].get<double>(), distance);

  ok({{"cmd", "wait"}, {"seconds", 6.0}});
  EXPECT_EQ(panels().size(), 1u) << "one panel only";
  EXPECT_EQ(count("flight sound: FlagPopUp"), 1);

  ok({{"cmd", "tap"}, {"name", "collectButton"}});
  ok({{"cmd", "waitUntil"}, {"name", "tapToStart"}, {"timeout", 10}});
  ok({{"cmd", "step"}, {"frames", 5}});
  EXPECT_EQ(runState(), "Menu");
  EXPECT_EQ(get("ReferenceManger", "tryNum"), 2);
  quit();
}

TEST_F(Flight, AWaterLandingSplashesWithoutACrashAndPlantsTheFlagOnTheWater) {
  launch();
  ok({{"cmd", "setPref"}, {"key", "RecordDistance"}, {"float", 5000.0}});
  quit();
  takeOff();
  // Over level 1's lake, falling into it.
  const json lake = get("Transform", "position", "Surface0");
  place({lake[0], lake[1].get<double>() + 3.0, lake[2].get<double>() - 14.0});
  ASSERT_TRUE(waitFor([&] { return fly("hitByWater") == true; }, 5.0)) << "no water";
  EXPECT_EQ(runState(), "Down");
  EXPECT_EQ(get("Rigidbody", "drag", "CarRed"), 5.0);
  EXPECT_EQ(get("GameObject", "activeSelf", "waterSplash"), true);

  ASSERT_TRUE(waitFor([&] { return !panels().empty(); }, 5.0)) << "the panel does not wait for the vehicle to rest";
  EXPECT_EQ(panels(), std::vector<std::string>{"FlightComplete"});
  EXPECT_EQ(count("flight sound: WaterSplash"), 1);
  EXPECT_EQ(count("flight sound: CarCrash"), 0);
  const json hit = fly("_waterHit");
  const json flag = get("Transform", "position", "flag");
  EXPECT_NEAR(flag[1].get<double>(), hit[1].get<double>(), 1e-3) << "at the water's height";
  EXPECT_LT(flag[2].get<double>(), get("Transform", "position", "CarRed")[2].get<double>() - 7.0) << "toward −z";
  // Not a record: the stored best stays.
  EXPECT_EQ(fly("isHighRecord"), false);
  EXPECT_EQ(ok({{"cmd", "prefs"}})["prefs"]["RecordDistance"]["value"], 5000.0);
  EXPECT_EQ(get("GameObject", "activeSelf", "newHighScoreText"), false);
  ok({{"cmd", "wait"}, {"seconds", 8.0}});
  EXPECT_EQ(count("flight sound: CarCrash"), 0);
  quit();
}

TEST_F(Flight, TheFinishZoneLoadsTheNextLevelAndOpensThePanelFiveSecondsLater) {
  takeOff();
  // Held up, so that only the finish zone can end this flight.
  set("CarRed", "Rigidbody", "useGravity", false);
  const json zone = get("Transform", "position", "FinishZone");
  place({zone[0], zone[1].get<double>() + 6.0, zone[2].get<double>() - 12.0});
  int frames = 0;
  while (fly("isLevelCompleted") != true && frames < 120) {
    ok({{"cmd", "step"}, {"frames", 1}});
    ++frames;
  }
  ASSERT_LT(frames, 120) << "never reached the zone";
  EXPECT_EQ(get("ReferenceManger", "loadingNextLevel"), true);
  EXPECT_EQ(runState(), "Finished");
  EXPECT_GE(count("flight sound: NextLevel"), 1);
  ok({{"cmd", "wait"}, {"seconds", 4.8}});
  EXPECT_TRUE(panels().empty());
  ok({{"cmd", "wait"}, {"seconds", 0.4}});
  // A fresh install has not rated the game: the finished level asks for it.
  EXPECT_EQ(panels(), std::vector<std::string>{"RateUsPanel"});
  EXPECT_EQ(runState(), "Ended");
  quit();
}

}  // namespace
