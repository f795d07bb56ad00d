// The local ad network's settings file and the automation `ads` command, through the real game.
#include <gmock/gmock.h>

#include <fstream>

#include "GameFixture.h"

using namespace e2e;

namespace {

// Fixture for runs where ad settings matter. A test writes its settings file before launch(), so
// the file is in the data directory when the game starts; afterwards it reads the ad state through
// the `ads` command and moves game time with `wait`.
class Ads : public GameTest {
 protected:
  json state() { return ok({{"cmd", "ads"}})["state"]; }
  void writeSettings(const std::string& text) {
    // An ofstream does not create missing folders, and the game may not have run here yet.
    std::filesystem::create_directories(dataDir());
    // The stream is a temporary, closed at the end of this statement, so the text is on file
    // before launch().
    std::ofstream(dataDir() / "ads.json") << text;
  }
};

TEST_F(Ads, WithoutASettingsFileAVideoLoadsASecondAfterItIsRequested) {
  launch({"--scene", "1"});
  json s = state();
  EXPECT_EQ(s["fill"], "always");
  EXPECT_EQ(s["showing"], nullptr);
  EXPECT_EQ(s["paid"], nullptr);
  // Requested 1 s after start-up, filled 1 s later.
  ok({{"cmd", "wait"}, {"seconds", 1.9}});
  // 1.9 s is just short of the 1 s + 1 s due and 2.2 s just past it, so the two checks bracket the
  // load.
  EXPECT_EQ(state()["loaded"]["rewarded"], false);
  ok({{"cmd", "wait"}, {"seconds", 0.3}});
  s = state();
  EXPECT_EQ(s["initialized"], true);
  EXPECT_EQ(s["loaded"]["rewarded"], true);
  ok({{"cmd", "wait"}, {"seconds", 4}});
  EXPECT_EQ(state()["loaded"]["interstitial"], true) << "preloaded 4 s after the video";
  quit();
}

TEST_F(Ads, AMalformedSettingsFileIsLoggedAndTheDefaultsApply) {
  // Cut off after the comma: the readable "never" must not be applied either.
  writeSettings("{\"fill\": \"never\",");
  launch({"--scene", "1"});
  ok({{"cmd", "wait"}, {"seconds", 2.2}});
  EXPECT_GE(logCount("ads.json is not a JSON object of ad settings; using the defaults"), 1);
  EXPECT_EQ(state()["fill"], "always");
  EXPECT_EQ(state()["loaded"]["rewarded"], true);
  quit();
}

TEST_F(Ads, TheSettingsFileAndTheCommandSetTheFill) {
  writeSettings(R"({"fill": "never", "loadDelay": 0.5})");
  launch({"--scene", "1"});
  EXPECT_EQ(state()["fill"], "never");
  ok({{"cmd", "wait"}, {"seconds", 3}});
  EXPECT_EQ(state()["loaded"]["rewarded"], false);
  int noInventory = 0;
  const json events = ok({{"cmd", "events"}})["events"];
  for (const json& e : events) noInventory += e["kind"] == "design" && e["message"] == "LMS:rAd:NoInventory";
  // Requested at 1 s and refused 0.5 s later; a count of one after 3 s means no retry has failed
  // yet.
  EXPECT_EQ(noInventory, 1);

  // Filled again from the command on: the retry after adLoadDelay + 1 s loads.
  json s = ok({{"cmd", "ads"}, {"fill", "always"}, {"watch", true}})["state"];
  EXPECT_EQ(s["fill"], "always");
  EXPECT_EQ(s["watch"], "end");
  ok({{"cmd", "wait"}, {"seconds", 11}});
  EXPECT_EQ(state()["loaded"]["rewarded"], true);
  EXPECT_EQ(ok({{"cmd", "ads"}, {"watch", false}})["state"]["watch"], "early");
  EXPECT_EQ(ok({{"cmd", "ads"}, {"watch", "player"}})["state"]["watch"], "player");
  EXPECT_THAT(fails({{"cmd", "ads"}, {"fill", "maybe"}}), ::testing::HasSubstr("'fill'"));
  EXPECT_EQ(state()["fill"], "always") << "a refused command changes nothing";
  quit();
}

}  // namespace
