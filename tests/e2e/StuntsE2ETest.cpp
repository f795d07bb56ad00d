// Stunts and boosts in the real game: a level-5 car launched for real on level 1 boosts with its
// overlay, bar and lift; flips counted by the game's detector stack on one label; the boost button
// adds the power-up boost; the landing ends every boost and takes their overlays away.
#include "GameFixture.h"

using namespace e2e;

namespace {

class Stunts : public GameTest {
 protected:
  bool active(const std::string& name) { return ok({{"cmd", "find"}, {"name", name}})["active"] == true; }
  json car(const std::string& field) { return get("C_CarController", field, "CarRed"); }
  json labelText(const std::string& child) {
    return ok({{"cmd", "get"}, {"path", "RunUi/StuntText/ribbon/" + child}, {"component", "Text"}, {"field", "text"}})["value"];
  }
};

TEST_F(Stunts, ALaunchedCarBoostsFlipsBoostsAgainAndTheLandingEndsItAll) {
  launch();
  for (const auto& [key, value] : {std::pair{"Tutorial", 1}, {"CarLevellevel1", 5}, {"ShopTutorial", 1}, {"boosterCount", 1}})
    ok({{"cmd", "setPref"}, {"key", key}, {"int", value}});
  ok({{"cmd", "waitUntil"}, {"name", "tapToStart"}, {"timeout", 10}});
  ok({{"cmd", "step"}, {"frames", 5}});
  ok({{"cmd", "tap"}, {"name", "tapToStart"}});
  ok({{"cmd", "wait"}, {"seconds", 1.6}});
  ASSERT_EQ(get("ReferenceManger", "runState"), "Armed");
  ok({{"cmd", "drag"}, {"from", {{"name", "CarRed"}}}, {"by", {0, 300}}, {"seconds", 1.0}});
  ASSERT_TRUE(waitFor([&] { return get("ReferenceManger", "runState") == "Flying"; }, 8.0)) << "no take-off";

  // The launch boost: 1 s + 5 / 5 s with a fresh slingshot, nose lifted 25°.
  EXPECT_EQ(car("launchBoosting"), true);
  EXPECT_GT(car("_boostRemaining").get<double>(), 1.6);
  EXPECT_LE(car("_boostRemaining").get<double>(), 2.0);
  EXPECT_TRUE(active("vintageScreen"));
  EXPECT_TRUE(active("flyBarParent"));
  EXPECT_EQ(get("InputManagerCar", "boostFactor", "CarRed"), -25.0);

  // Clear of the ramp, three half turns counted by the detector: one label at x3.
  ok({{"cmd", "wait"}, {"seconds", 0.3}});
  for (int i = 0; i < 3; ++i) {
    set("StuntDetector", "StuntDetector", "cumulativeFlipRotationX", 200);
    ok({{"cmd", "step"}, {"frames", 6}});
  }
  EXPECT_EQ(labelText("displayedText"), "Flip");
  EXPECT_EQ(labelText("multiplierText"), "x3");
  EXPECT_GE(get("StuntManager", "coinsCollected").get<int>(), 240);

  ASSERT_TRUE(active("boostButton"));
  ok({{"cmd", "tap"}, {"name", "boostButton"}});
  EXPECT_EQ(car("powerUpBoosting"), true);
  EXPECT_TRUE(active("vintageScreen2"));
  EXPECT_EQ(ok({{"cmd", "prefs"}})["prefs"]["boosterCount"]["value"], 0);

  // The first ground contact, wherever the boosts took the car.
  ASSERT_TRUE(waitFor([&] { return get("FlyHandler", "checkGround", "CarRed") == false; }, 20.0))
      << "no landing; the car is at " << get("Transform", "position", "CarRed");
  ok({{"cmd", "step"}, {"frames", 2}});
  EXPECT_EQ(car("powerUpBoosting"), false);
  EXPECT_EQ(car("lateralBoosting"), false);
  EXPECT_FALSE(active("vintageScreen"));
  EXPECT_FALSE(active("vintageScreen2"));
  EXPECT_FALSE(active("flyBarParent"));
  quit();
}

}  // namespace
