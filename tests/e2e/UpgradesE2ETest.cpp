// The three upgrade buttons of the main menu through the real game, tapped by name: the free first
// car upgrade and the next price, the ad face when coins run short and the video's grant, the
// slingshot and coin-reward rows, and the price hike on a later level.
#include <string>

#include "GameFixture.h"

using namespace e2e;

namespace {

// Child names such as levelReached and cashText recur under more than one button, so the labels
// are looked up by full path rather than by bare name.
const std::string kButtons = "RunUi/upgradeButtons/";

class Upgrades : public GameTest {
 protected:
  std::string text(const std::string& path) {
    json a = ok({{"cmd", "get"}, {"path", path}, {"component", "Text"}, {"field", "text"}});
    return a["value"].get<std::string>();
  }
  bool shown(const std::string& path) {
    return ok({{"cmd", "find"}, {"path", path}})["active"].get<bool>();
  }
  json prefs() { return ok({{"cmd", "prefs"}})["prefs"]; }
  // Gives -1 for a key that is not in the preferences, which keeps "never stored" apart from a
  // stored 0. Each call asks the running game again, so it can be polled inside waitFor.
  int pref(const std::string& key) {
    const json p = prefs();
    return p.contains(key) ? p[key]["value"].get<int>() : -1;
  }
  int designCount(const std::string& message) {
    const json events = ok({{"cmd", "events"}})["events"];
    int n = 0;
    // The comparison adds 0 or 1, and an event without a message field counts as an empty string
    // instead of throwing.
    for (const json& e : events) n += e.value("message", "") == message;
    return n;
  }
  // Serves the first launch and the relaunches alike; a relaunch must come after quit(), and what
  // it shows then comes from stored state.
  void menu() {
    launch({"--scene", "1"});
    ok({{"cmd", "waitUntil"}, {"name", "carUpgradeButton"}, {"timeout", 10}});
    ok({{"cmd", "wait"}, {"seconds", 1}});
  }
  void tap(const std::string& button) { ok({{"cmd", "tap"}, {"name", button}}); }
};

TEST_F(Upgrades, TheCarButtonIsFreeFirstThenOffersAVideoThatGrantsTheNextUpgrade) {
  menu();
  const std::string car = kButtons + "carUpgradeButton/";
  EXPECT_EQ(text(car + "cashUiCarUpgrade/cashTextCarUpgrade"), "Free");
  EXPECT_EQ(text(car + "levelTextCarUpgrade"), "Lvl 1");

  tap("carUpgradeButton");
  ok({{"cmd", "wait"}, {"seconds", 1.4}});
  EXPECT_EQ(text(car + "levelTextCarUpgrade"), "Lvl 2");
  // The price is read from the label even though its cash face is hidden at this balance, as the
  // checks below show.
  EXPECT_EQ(text(car + "cashUiCarUpgrade/cashTextCarUpgrade"), "200");
  // The stored number runs one behind the label: 1 here beside "Lvl 2", and 2 beside "Lvl 3" after
  // the video.
  EXPECT_EQ(pref("CarLevellevel1"), 1);
  EXPECT_EQ(pref("GlobalLevelCar"), 1);
  // A fresh balance of 100 is short of 200: the button shows its video face.
  EXPECT_TRUE(shown(car + "rAdUiCarUpgrade"));
  EXPECT_FALSE(shown(car + "cashUiCarUpgrade"));

  tap("carUpgradeButton");
  // The grant arrives only once the video is done, so the stored level is polled instead of read
  // after a fixed wait.
  EXPECT_TRUE(waitFor([&] { return pref("CarLevellevel1") == 2; }, 15));
  EXPECT_EQ(text(car + "levelTextCarUpgrade"), "Lvl 3");
  const int balance = pref("Cash");
  // Either the balance was never written (-1) or it still holds the starting 100; any other number
  // means the video upgrade changed the coins.
  EXPECT_TRUE(balance == -1 || balance == 100) << "no coins taken: " << balance;
  EXPECT_EQ(designCount("GamePlay:MainMenu:CarUpgradeClaimed"), 1);
  EXPECT_EQ(designCount("RewardAd:GamePlay:Upgrade:CarUpgradeRewarded2"), 1);
  quit();
}

TEST_F(Upgrades, AVideoClosedEarlyGrantsNoUpgrade) {
  menu();
  // Sent as a plain request because a refusal is a valid answer here: it leads to a skip.
  // GTEST_SKIP returns from the test body at once, so quit() has to come before it.
  json answer = game->request({{"cmd", "ads"}, {"watch", false}});
  if (!answer.value("ok", false)) {
    quit();
    GTEST_SKIP() << "this build's ad service has no viewer to close a video early";
  }
  tap("carUpgradeButton");  // the free one
  ok({{"cmd", "wait"}, {"seconds", 1.4}});
  // Without the video face the second tap would open no video, and the checks for a missing grant
  // would prove nothing.
  ASSERT_TRUE(shown(kButtons + "carUpgradeButton/rAdUiCarUpgrade"));
  tap("carUpgradeButton");
  // A grant that must not happen cannot be polled for, so the test gives it a fixed time to show
  // up.
  ok({{"cmd", "wait"}, {"seconds", 10}});
  EXPECT_EQ(pref("CarLevellevel1"), 1);
  EXPECT_EQ(text(kButtons + "carUpgradeButton/levelTextCarUpgrade"), "Lvl 2");
  EXPECT_EQ(designCount("GamePlay:MainMenu:CarUpgradeClaimed"), 0);
  quit();
}

TEST_F(Upgrades, TheSlingshotAndCoinRewardButtonsLightTheirRowsAndRaiseTheirLevels) {
  menu();
  const std::string sling = kButtons + "slingShotUpgradeButton/";
  const std::string reward = kButtons + "rewardUpgradeButton/";
  EXPECT_EQ(text(sling + "levelReached"), "Lvl 1");
  EXPECT_TRUE(shown(sling + "images/image0"));
  EXPECT_FALSE(shown(sling + "images/image1"));
  EXPECT_EQ(text(reward + "levelReached"), "Lvl 1");
  EXPECT_EQ(text(reward + "multiplyer/multiplyerText"), "0.83x");

  tap("slingShotUpgradeButton");
  tap("rewardUpgradeButton");
  ok({{"cmd", "wait"}, {"seconds", 1.4}});
  EXPECT_EQ(text(sling + "levelReached"), "Lvl 2");
  EXPECT_TRUE(shown(sling + "images/image1"));
  EXPECT_EQ(pref("MinDraglevel1"), 1);
  EXPECT_EQ(text(reward + "levelReached"), "Lvl 2");
  // One upgrade adds 0.15 to the multiplier, from 0.83 to 0.98.
  EXPECT_EQ(text(reward + "multiplyer/multiplyerText"), "0.98x");
  EXPECT_TRUE(shown(reward + "images/image1"));
  // This key matches the label, 2 for "Lvl 2", while MinDraglevel1 holds 1 at the same label; the
  // two design events below differ in the same way.
  EXPECT_EQ(pref("RewardUpgradeReached"), 2);
  EXPECT_EQ(designCount("GamePlay:Upgrades:SlingUpgrade:1"), 1);
  EXPECT_EQ(designCount("GamePlay:Upgrades:CoinUpgrade:2"), 1);
  quit();

  // A relaunch shows the stored rows.
  menu();
  EXPECT_EQ(text(sling + "levelReached"), "Lvl 2");
  EXPECT_TRUE(shown(sling + "images/image1"));
  EXPECT_EQ(text(reward + "levelReached"), "Lvl 2");
  EXPECT_TRUE(shown(reward + "images/image1"));
  quit();
}

TEST_F(Upgrades, OnAHikedLevelTheCarAndSlingshotPricesRiseAndTheCoinRewardPriceDoesNot) {
  menu();
  ok({{"cmd", "setPref"}, {"key", "GlobalLevelCar"}, {"int", 1}});
  ok({{"cmd", "setPref"}, {"key", "GlobalLevelString"}, {"int", 1}});
  ok({{"cmd", "setPref"}, {"key", "GlobalLevelReward"}, {"int", 2}});
  // The player's level is saved from the running game's preferences when it quits.
  ok({{"cmd", "set"}, {"name", "UserPrefs"}, {"component", "UserPrefs"}, {"field", "currentLevelNum"}, {"value", 3}});
  quit();
  menu();
  // The first test reads 200 for the car with GlobalLevelCar at 1; on level 3 the same stored
  // count gives 600. The three expected prices all differ, so a mixed-up row would fail.
  EXPECT_EQ(text(kButtons + "carUpgradeButton/cashUiCarUpgrade/cashTextCarUpgrade"), "600");
  EXPECT_EQ(text(kButtons + "slingShotUpgradeButton/cashUiSlingUpgrade/cashText"), "610");
  EXPECT_EQ(text(kButtons + "rewardUpgradeButton/cashUiRewardUpgrade/cashText"), "620");
  quit();
}

}  // namespace
