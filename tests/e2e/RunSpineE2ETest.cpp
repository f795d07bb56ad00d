// The run spine through the real game: a fresh install comes up in level 1 with the vehicle on the
// slingshot and the menu; tap to start arms the slingshot after the camera move, back returns to
// the menu, and a second tap arms again.
#include <gmock/gmock.h>

#include "GameFixture.h"

using namespace e2e;
using ::testing::Contains;

namespace {

class RunSpine : public GameTest {
 protected:
  bool active(const std::string& name) { return ok({{"cmd", "find"}, {"name", name}})["active"].get<bool>(); }
  std::string runState() { return get("ReferenceManger", "runState"); }
  void waitForLevel() {
    ok({{"cmd", "waitUntil"}, {"name", "tapToStart"}, {"timeout", 10}});
    ok({{"cmd", "step"}, {"frames", 5}});  // the vehicle's start and the registry's start have run
  }
  std::vector<std::string> designEvents() {
    std::vector<std::string> out;
    const json events = ok({{"cmd", "events"}})["events"];
    for (const json& e : events)
      if (e["kind"] == "design") out.push_back(e["message"]);
    return out;
  }
};

TEST_F(RunSpine, AFreshInstallComesUpInLevelOneOnTheSlingshotWithTheMenu) {
  launch();
  waitForLevel();
  json scene = ok({{"cmd", "scene"}});
  EXPECT_EQ(scene["index"], 1);

  json vehicle = ok({{"cmd", "find"}, {"name", "CarRed"}});
  EXPECT_EQ(vehicle["active"], true);
  EXPECT_THAT(vehicle["path"].get<std::string>(), ::testing::HasSubstr("carSpawnPoint/CarRed"));
  EXPECT_THAT(vehicle["components"], Contains("C_CarController"));
  EXPECT_EQ(get("DragAndLaunch3D", "enabled", "CarRed"), false);

  EXPECT_TRUE(active("tapToStart"));
  EXPECT_TRUE(active("upgradeButtons"));
  EXPECT_TRUE(active("settingButton"));
  EXPECT_FALSE(active("back"));
  EXPECT_EQ(runState(), "Menu");
  EXPECT_EQ(get("ReferenceManger", "inPlayMode"), false);

  EXPECT_EQ(get("ReferenceManger", "tryNum"), 1);
  json prefs = ok({{"cmd", "prefs"}})["prefs"];
  EXPECT_EQ(prefs["try_Lvl_1"]["value"], 1);

  auto design = designEvents();
  EXPECT_THAT(design, Contains("GamePlay:Level:1:Start"));
  EXPECT_THAT(design, Contains("GamePlay:Level:1:Start:1"));
  bool progression = false;
  const json events = ok({{"cmd", "events"}})["events"];
  for (const json& e : events)
    if (e["kind"] == "progression" && e["status"] == "start" && e["world"] == "GamePlay" && e.value("phase", "") == "1")
      progression = true;
  EXPECT_TRUE(progression);
  quit();
}

TEST_F(RunSpine, TapToStartArmsAfterTheCameraMoveAndBackReturnsToTheMenu) {
  launch();
  waitForLevel();
  // A first run (Tutorial 0): no back button once armed; the drag hand replaces the tap hand.
  ok({{"cmd", "tap"}, {"name", "tapToStart"}});
  EXPECT_EQ(runState(), "CameraIn");
  EXPECT_EQ(get("ReferenceManger", "inPlayMode"), true);
  EXPECT_FALSE(active("tapToStart"));
  EXPECT_FALSE(active("upgradeButtons"));
  EXPECT_EQ(get("DragAndLaunch3D", "enabled", "CarRed"), false);
  ok({{"cmd", "wait"}, {"seconds", 1.3}});
  EXPECT_EQ(get("DragAndLaunch3D", "enabled", "CarRed"), false);  // still moving
  ok({{"cmd", "wait"}, {"seconds", 0.2}});
  EXPECT_EQ(runState(), "Armed");
  EXPECT_EQ(get("DragAndLaunch3D", "enabled", "CarRed"), true);
  EXPECT_EQ(get("Slingshot", "enabled"), true);
  EXPECT_FALSE(active("back"));
  EXPECT_FALSE(active("settingButton"));
  EXPECT_TRUE(active("handDragAndLaunch"));
  quit();

  // A player who has launched before (Tutorial 1) gets the back button, and back goes to the menu.
  launch();
  ok({{"cmd", "setPref"}, {"key", "Tutorial"}, {"int", 1}});
  waitForLevel();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ok({{"cmd", "tap"}, {"name", "tapToStart"}});
    ok({{"cmd", "wait"}, {"seconds", 1.5}});
    EXPECT_EQ(runState(), "Armed");
    ASSERT_TRUE(active("back"));
    EXPECT_EQ(get("DragAndLaunch3D", "enabled", "CarRed"), true);

    ok({{"cmd", "tap"}, {"name", "back"}});
    EXPECT_EQ(runState(), "CameraOut");
    EXPECT_EQ(get("ReferenceManger", "inPlayMode"), false);
    EXPECT_FALSE(active("back"));
    EXPECT_EQ(get("DragAndLaunch3D", "enabled", "CarRed"), false);
    EXPECT_EQ(get("Slingshot", "enabled"), false);
    ok({{"cmd", "wait"}, {"seconds", 1.7}});
    EXPECT_EQ(runState(), "Menu");
    EXPECT_TRUE(active("tapToStart"));
    EXPECT_TRUE(active("upgradeButtons"));
    EXPECT_TRUE(active("settingButton"));
  }
  auto design = designEvents();
  EXPECT_EQ(std::count(design.begin(), design.end(), "GamePlay:MainMenu:TapToStartClicked"), 2);
  EXPECT_EQ(std::count(design.begin(), design.end(), "GamePlay:MainMenu:BackClicked"), 2);
  quit();
}

}  // namespace
