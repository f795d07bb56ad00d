// The settings panel through the real game: the menu's gear opens it and freezes time, a switch
// tap is stored and heard, the close button lets time run again, and a relaunch shows the stored
// state.
#include <string>

#include "GameFixture.h"

using namespace e2e;

namespace {

class Menus : public GameTest {
 protected:
  json prefs() { return ok({{"cmd", "prefs"}})["prefs"]; }
  double timeScale() { return ok({{"cmd", "time"}})["timeScale"].get<double>(); }
  int designCount(const std::string& message) {
    const json events = ok({{"cmd", "events"}})["events"];  // kept: a loop over a temporary's element dangles
    int n = 0;
    for (const json& e : events) n += e.value("message", "") == message;
    return n;
  }
  void openSettings() {
    launch({"--scene", "1"});
    ok({{"cmd", "waitUntil"}, {"name", "settingButton"}, {"timeout", 10}});
    ok({{"cmd", "step"}, {"frames", 5}});
    ok({{"cmd", "tap"}, {"name", "settingButton"}});
    ok({{"cmd", "waitUntil"}, {"name", "Settings"}, {"timeout", 2}});
  }
};

TEST_F(Menus, TheGearOpensSettingsWhereASwitchIsStoredAndTimeWaits) {
  openSettings();
  EXPECT_EQ(timeScale(), 0.0);
  EXPECT_EQ(designCount("GamePlay:MainMenu:SettingClicked"), 1);
  EXPECT_EQ(get("Text", "text", "versionText"), std::string(SLING_VERSION) + "v");
  EXPECT_EQ(get("GameObject", "activeSelf", "musicOn"), true);

  ok({{"cmd", "tap"}, {"name", "musicOn"}});
  EXPECT_EQ(prefs()["Music"]["value"], 0);
  EXPECT_EQ(get("GameObject", "activeSelf", "musicOff"), true);
  EXPECT_EQ(get("AudioSource", "enabled", "bgAudioSource"), false) << "the music stopped";
  EXPECT_EQ(designCount("GamePlay:Setting:MusicOnClicked"), 1);

  ok({{"cmd", "tap"}, {"name", "backButton"}});
  ok({{"cmd", "waitUntil"}, {"name", "Settings"}, {"gone", true}, {"timeout", 2}});
  EXPECT_EQ(timeScale(), 1.0);
  quit();

  // A relaunch keeps the music off, in the panel and in the sound manager.
  openSettings();
  EXPECT_EQ(get("GameObject", "activeSelf", "musicOff"), true);
  EXPECT_EQ(get("GameObject", "activeSelf", "musicOn"), false);
  EXPECT_EQ(get("AudioSource", "enabled", "bgAudioSource"), false);
  EXPECT_EQ(prefs()["Music"]["value"], 0);
  quit();
}

}  // namespace
