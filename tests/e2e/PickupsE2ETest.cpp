// Pickups through the real game: a natural launch on level 1 flies through the centre row of coins;
// steering for the magnet widens the vehicle's reach and pulls in most of the flight's coins.
#include <string>

#include "GameFixture.h"

using namespace e2e;

namespace {

class Pickups : public GameTest {
 protected:
  std::string runState() { return get("ReferenceManger", "runState"); }
  int coinsLeft() {
    int n = 0;
    const json tree = ok({{"cmd", "tree"}, {"name", "Pickups"}})["tree"];
    for (const json& child : tree["children"])
      n += child["name"].get<std::string>().rfind("Coin", 0) == 0;
    return n;
  }
  // Level 1 from the menu to the take-off with a full pull.
  void launchRun() {
    launch();
    tapAndPull();
    ASSERT_TRUE(waitFor([&] { return runState() == "Flying"; }, 8.0)) << runState();
  }
};

TEST_F(Pickups, SteeringForTheMagnetPullsInTheFlightsCoins) {
  int collected[2] = {0, 0};
  for (int steer = 0; steer < 2; ++steer) {
    SCOPED_TRACE(steer ? "steering for the magnet" : "hands off");
    launchRun();
    const int before = coinsLeft();
    double widest = 0;
    if (steer) {
      // Left until the vehicle is in line with the magnet, then straight on.
      bool held = false;
      for (int i = 0; i < 45 && get("InteractionMagnet", "isInteractable", "Magnet0") == true; ++i) {
        const bool want = get("Transform", "position", "CarRed")[0].get<double>() > -4.6;
        if (want != held) ok({{"cmd", "key"}, {"key", "Left"}, {"action", want ? "down" : "up"}});
        held = want;
        ok({{"cmd", "step"}, {"frames", 2}});
      }
      if (held) ok({{"cmd", "key"}, {"key", "Left"}, {"action", "up"}});
      EXPECT_EQ(get("InteractionMagnet", "isInteractable", "Magnet0"), false) << "the magnet was reached";
      ok({{"cmd", "step"}, {"frames", 2}});
      widest = ok({{"cmd", "get"}, {"name", "coinsCollector"}, {"component", "SphereCollider"}, {"field", "radius"}})["value"];
      EXPECT_GT(get("C_PowerUps", "_magnetTime", "CarRed").get<double>(), 3.0);
    }
    ASSERT_TRUE(waitFor([&] { return runState() != "Flying"; }, 8.0));
    ok({{"cmd", "wait"}, {"seconds", 1.0}});
    collected[steer] = before - coinsLeft();
    if (steer) EXPECT_EQ(widest, 30.0);
    quit();
  }
  EXPECT_GE(collected[0], 5) << "the centre row lies on the natural flight";
  EXPECT_GE(collected[1], 2 * collected[0]) << "the magnet pays for the steering: " << collected[1] << " against " << collected[0];
}

}  // namespace
