// The settings panel, the rate-us panel, the notice and the water splash with the game's own
// templates, in a small scene: the registry, the run UI, the sound manager and the notice.
#include <cmath>
#include <string>
#include <vector>

#include "GameTestFixture.h"
#include "content/scenes/Scenes.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GenericSingletonClass.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneData.h"
#include "engine/core/Screen.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Ui.h"
#include "game/GameComponents.h"
#include "game/economy/UserPrefs.h"
#include "game/feedback/SoundManager.h"
#include "game/flow/EventManager.h"
#include "game/flow/ReferenceManger.h"
#include "game/flow/UiManager.h"
#include "game/menus/MenuServices.h"
#include "game/menus/RateUsPanel.h"
#include "game/menus/Setting.h"
#include "game/menus/Toast.h"
#include "game/menus/WaterSplash.h"
#include "game/services/AnalyticsService.h"

namespace game {
namespace {

using engine::GameObject;
using engine::PlayerPrefs;
using engine::test::LogWatch;
using engine::log::Level;

// The ReferenceManger entry links the run UI and its cash handler by object path, and the
// fixture's ui() goes through that registry. Renaming an object here breaks those links.
constexpr const char* kScene = R"({
  "objects": [
    {"name": "Managers", "components": [
      {"PlayerPrefManager": {}},
      {"ReferenceManger": {"uiManager": "RunUi", "playerPrefManager": "Managers", "cashHandler": "RunUi/cashHandler"}}]},
    {"template": "SoundManager"},
    {"template": "RunUi"},
    {"template": "Toast"}
  ]
})";

// Loading the scene is left to the tests, so they can first store switches or install MenuServices
// hooks that the panels read when they open. The helpers that use the run UI, the sound manager or
// the notice need load() to have run.
class MenusTest : public test::FreshStore {
 protected:
  engine::AudioSystem audio{true};
  AnalyticsService& analytics = AnalyticsService::get();

  // Events, service hooks, the open-panel mark and the time scale are static and outlive a scene,
  // so they are put back here before a test can see what an earlier one left.
  void SetUp() override {
    FreshStore::SetUp();
    content::registerContentData();
    analytics.reset();
    startGameServices(dir.path());
    EventManager::clearAll();
    MenuServices::reset();
    engine::UrlOpener::clearHistory();
    engine::Haptics::clearHistory();
    UiManager::isUIOpen = false;
    engine::Time::setTimeScale(1.f);
    engine::Screen::set(540, 960);
    engine.addSystem(&audio);
    engine::SceneManager& scenes = engine::SceneManager::get();
    // Added first so that Menus takes index 1, the number load() asks for.
    scenes.addScene("Empty", [](engine::Scene&) {});
    scenes.addScene("Menus", [](engine::Scene&) { engine::SceneData::loadSceneText(kScene, "Menus.json"); });
    if (UserPrefs* prefs = engine::GenericSingletonClass<UserPrefs>::Instance()) {
      // With this off, asking for the rate-us panel leads straight to the level-complete one, so
      // the tests start with it on.
      prefs->canShowRateUs = true;
      prefs->isRateUsDone = false;
    }
  }
  void TearDown() override {
    // The hooks that tests install capture their local variables by reference. They have to go
    // before anything can call them after the test body has ended.
    MenuServices::reset();
    engine::Time::setTimeScale(1.f);
    // The audio system is a member of the fixture, so the engine must let go of it before the
    // member is destroyed.
    engine.removeSystem(&audio);
    engine::Resources::clear();
    analytics.reset();
    FreshStore::TearDown();
  }

  void load() {
    engine::SceneManager::get().loadScene(1);
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.f / 60.f);
  }
  // Rounds to whole frames, halves upwards: 0.125 s is 7.5 frames and runs 8.
  void seconds(float s) { frames(static_cast<int>(std::lround(s * 60.f))); }

  UiManager& ui() { return *ReferenceManger::Instance->uiManager; }
  GameObject* find(const std::string& name) { return engine::SceneManager::get().findByName(name); }
  // Panels under the run UI's panel parent with this name (alive, active or not).
  int panels(const std::string& name) {
    int n = 0;
    engine::Transform& parent = *ui().allUiParent;
    for (int i = 0; i < parent.childCount(); ++i) {
      GameObject& g = parent.child(i)->gameObject();
      // An object marked for destruction can still hang under its parent until the frame removes
      // it, so it is left out of the count.
      n += g.name() == name && !g.destroyRequested();
    }
    return n;
  }
  int designCount(const std::string& message) {
    int n = 0;
    // The whole message has to match, so a count of 1 also rules out a second send of the same
    // event.
    for (const auto& e : analytics.events()) n += e["kind"] == "design" && e["message"] == message;
    return n;
  }
  bool effectPlaying() { return SoundManager::Instance->singleEffectAudioSource->isPlaying(); }
  // Silences what is still sounding, so that a later effectPlaying() proves a new sound.
  void quiet() { SoundManager::Instance->singleEffectAudioSource->stop(); }

  Setting& openSettings() {
    // Goes through the menu's own button, so the panel opens by the player's route, tap feedback
    // included.
    ui().settingButton->press();
    GameObject* panel = find("Settings");
    EXPECT_NE(panel, nullptr);
    return *panel->getComponent<Setting>();
  }
  RateUsPanel* openRateUs() {
    GameObject* panel = ui().LoadPannel(UiPannels::RateUsPanel);
    // The caller has to check for null, as there may be no panel to return.
    return panel ? panel->getComponent<RateUsPanel>() : nullptr;
  }
  // Looks at the button's own active flag and ignores its parents; a missing button counts as not
  // shown.
  static bool shown(const engine::Ref<engine::Button>& b) { return b && b->gameObject().activeSelf(); }
  Toast& toast() { return *Toast::current; }
  float alpha() { return toast()._canvasGroup->alpha; }
};

// ---- settings -------------------------------------------------------------------------------------

TEST_F(MenusTest, SettingsOpenWithTheStoredSwitchesFrozenAndStoreThemAgain) {
  // The three switches cover three stored states: Music is off, Haptic holds an odd value, and
  // Sound has no key at all, which counts as on.
  PlayerPrefs::setInt("Music", 0);
  PlayerPrefs::setInt("Haptic", 7);  // anything but 1 is off
  load();
  Setting& s = openSettings();
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 0.f);
  EXPECT_EQ(s.gameObject().transform().parent(), &ui().allUiParent->transform());

  // A switch has two buttons, and the one showing names the current state. Music is off, so
  // musicOff shows and musicOn is hidden.
  EXPECT_FALSE(shown(s.musicOn));
  EXPECT_TRUE(shown(s.musicOff));
  EXPECT_TRUE(shown(s.soundOn));
  EXPECT_FALSE(shown(s.soundOff));
  EXPECT_FALSE(shown(s.hapticOn));
  EXPECT_TRUE(shown(s.hapticOff));
  // The default of -1 tells a missing key from a stored one. Opening writes the switches back in
  // clean form: the 7 becomes 0, and the absent Sound becomes 1.
  EXPECT_EQ(PlayerPrefs::getInt("Music", -1), 0);
  EXPECT_EQ(PlayerPrefs::getInt("Sound", -1), 1);
  EXPECT_EQ(PlayerPrefs::getInt("Haptic", -1), 0);
  EXPECT_FALSE(SoundManager::Instance->bgAudioSource->enabled()) << "the music stays off";
  EXPECT_TRUE(SoundManager::Instance->singleEffectAudioSource->enabled());
  EXPECT_TRUE(effectPlaying()) << "applying the stored switches clicks";

  EXPECT_EQ(s.versionText->text, std::string(SLING_VERSION) + "v");
  EXPECT_FALSE(s.consentWithdraw->gameObject().activeSelf()) << "not a consent region";
  // Opening sends no switch events: only taps do.
  for (const char* m : {"MusicOnClicked", "MusicOffClicked", "SoundOnClicked", "SoundOffClicked", "HapticOnClicked",
                        "HapticOffClicked"})
    EXPECT_EQ(designCount(std::string("GamePlay:Setting:") + m), 0) << m;
}

TEST_F(MenusTest, TappingTheShownButtonFlipsItsSwitch) {
  load();
  Setting& s = openSettings();
  // Pointers to members let one loop drive all three pairs of buttons.
  struct Case {
    const char* key;
    engine::Ref<engine::Button> Setting::*on;
    engine::Ref<engine::Button> Setting::*off;
    // The event names the button tapped, not the state it leads to: tapping musicOn stores 0 and
    // sends MusicOnClicked.
    const char* onEvent;
    const char* offEvent;
  };
  const Case cases[] = {
      {"Music", &Setting::musicOn, &Setting::musicOff, "GamePlay:Setting:MusicOnClicked", "GamePlay:Setting:MusicOffClicked"},
      {"Sound", &Setting::soundOn, &Setting::soundOff, "GamePlay:Setting:SoundOnClicked", "GamePlay:Setting:SoundOffClicked"},
      {"Haptic", &Setting::hapticOn, &Setting::hapticOff, "GamePlay:Setting:HapticOnClicked",
       "GamePlay:Setting:HapticOffClicked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Nothing was stored beforehand, so the switches start on.
    ASSERT_TRUE(shown(s.*c.on));
    (s.*c.on)->press();
    EXPECT_EQ(PlayerPrefs::getInt(c.key, -1), 0);
    EXPECT_FALSE(shown(s.*c.on));
    EXPECT_TRUE(shown(s.*c.off));
    EXPECT_EQ(designCount(c.onEvent), 1);
    (s.*c.off)->press();
    EXPECT_EQ(PlayerPrefs::getInt(c.key, -1), 1);
    EXPECT_TRUE(shown(s.*c.on));
    EXPECT_EQ(designCount(c.offEvent), 1);
  }
  // The sound manager hears each switch.
  s.musicOn->press();
  EXPECT_FALSE(SoundManager::Instance->bgAudioSource->enabled());
  s.soundOn->press();
  EXPECT_FALSE(SoundManager::Instance->singleEffectAudioSource->enabled());
  // Turning haptics off still gives the tap its light impact, then nothing more comes through.
  engine::Haptics::clearHistory();
  s.hapticOn->press();
  // Asserted, because back() on an empty history would be undefined.
  ASSERT_EQ(engine::Haptics::history().size(), 1u);
  EXPECT_EQ(engine::Haptics::history().back().kind, engine::HapticKind::LightImpact);
  ui().settingButton->press();  // the menu's tap haptic, now switched off
  EXPECT_EQ(engine::Haptics::history().size(), 1u);
}

TEST_F(MenusTest, BackLetsTimeRunShrinksTheWindowAndRemovesThePanel) {
  load();
  Setting& s = openSettings();
  GameObject& panel = s.gameObject();
  // The reference turns false once the object is destroyed, which a plain C++ reference could not
  // tell.
  engine::Ref<GameObject> alive(&panel);
  // The click from opening may still be sounding and would hide a silent back button.
  quiet();
  s.backButton->press();
  EXPECT_FLOAT_EQ(engine::Time::timeScale(), 1.f);
  EXPECT_TRUE(effectPlaying());
  // This runs 8 frames, about 0.133 s. A linear shrink over 0.25 s then stands near 0.47, within
  // the tolerance around 0.5.
  seconds(0.125f);
  EXPECT_NEAR(s.popUp->transform().localScale().x, 0.5f, 0.05f) << "linear";
  // A tap that restarted the shrink would leave the window above zero at the next check.
  s.backButton->press();  // a second tap while closing changes nothing
  seconds(0.125f + 0.05f);
  EXPECT_NEAR(s.popUp->transform().localScale().x, 0.f, 1e-4f);
  // The panel outlives its shrunken window for a moment, so the window can still be read above; it
  // goes within the next 0.1 s.
  ASSERT_TRUE(alive);
  seconds(0.1f);
  EXPECT_FALSE(alive);
  EXPECT_EQ(panels("Settings"), 0);
}

TEST_F(MenusTest, TheSettingsListenersGoWhenThePanelIsDisabled) {
  load();
  Setting& s = openSettings();
  s.gameObject().setActive(false);
  // Listeners that stayed behind would still react to a press on a disabled panel.
  for (const auto* b : {&s.musicOn, &s.musicOff, &s.soundOn, &s.soundOff, &s.hapticOn, &s.hapticOff, &s.backButton,
                        &s.privacyPolicy, &s.consentWithdraw})
    EXPECT_EQ((*b)->onClick.count(), 0u) << (*b)->gameObject().name();
}

TEST_F(MenusTest, PrivacyHoldsOffAdsAndOpensThePage) {
  std::vector<float> delays;
  MenuServices::SetShowAdDelay = [&](float s) { delays.push_back(s); };
  load();
  openSettings().privacyPolicy->press();
  // Comparing the whole list also proves that the delay was asked for once.
  EXPECT_EQ(delays, std::vector<float>{3.f});
  ASSERT_EQ(engine::UrlOpener::history().size(), 1u);
  EXPECT_TRUE(engine::UrlOpener::history().back().starts_with("https://"));
}

TEST_F(MenusTest, ConsentWithdrawalInAConsentRegion) {
  // Keeps the service's callback, so the test decides when the answer arrives and what it is.
  std::function<void(bool)> answer;
  std::vector<bool> spinner;
  // Set before the panel opens, as the panel decides then whether to show the button.
  MenuServices::isGDPRArea = [] { return true; };
  MenuServices::WihtdrawConsent = [&](std::function<void(bool)> done) { answer = std::move(done); };
  MenuServices::showAdSpinner = [&](bool shown) { spinner.push_back(shown); };
  load();
  Setting& s = openSettings();
  ASSERT_TRUE(shown(s.consentWithdraw));

  // A failure keeps the button and says so.
  s.consentWithdraw->press();
  EXPECT_EQ(spinner, std::vector<bool>{true});
  ASSERT_TRUE(answer);
  // The exchange empties the variable before the callback runs, so an old answer cannot be given
  // twice. If a later press made no new request, calling the empty function would throw.
  std::exchange(answer, {})(false);
  EXPECT_EQ(spinner, (std::vector<bool>{true, false}));
  EXPECT_EQ(toast().toast_Text->text, "Form Not Available");
  EXPECT_TRUE(shown(s.consentWithdraw));

  LogWatch log;
  s.consentWithdraw->press();
  std::exchange(answer, {})(true);
  EXPECT_EQ(log.count(Level::Info, "Consent Updated"), 1);
  EXPECT_EQ(toast().toast_Text->text, "Consent Updated");
  EXPECT_FLOAT_EQ(alpha(), 1.f);
  // 1 / 2.5 is 0.4, the rate of a notice with a delay of 2.5, which fades over 250 frames.
  EXPECT_FLOAT_EQ(toast().alphachange, 1.f / 2.5f);
  EXPECT_FALSE(shown(s.consentWithdraw));
  EXPECT_EQ(spinner.back(), false);

  // An answer after the panel has gone only hides the spinner.
  s.consentWithdraw->gameObject().setActive(true);
  s.consentWithdraw->press();
  GameObject::destroy(&s.gameObject());
  frames(1);
  spinner.clear();
  // The callback must not touch the destroyed panel, yet the spinner lives outside it and would
  // stay up if nobody hid it.
  std::exchange(answer, {})(true);
  EXPECT_EQ(spinner, std::vector<bool>{false});
}

TEST_F(MenusTest, WithoutAConsentServiceTheFormIsNotAvailable) {
  // No WihtdrawConsent hook is installed, so the button shows but there is nothing to ask. The
  // press must end in the same notice as a refusal.
  MenuServices::isGDPRArea = [] { return true; };
  load();
  Setting& s = openSettings();
  s.consentWithdraw->press();
  EXPECT_EQ(toast().toast_Text->text, "Form Not Available");
  EXPECT_TRUE(shown(s.consentWithdraw));
}

// ---- rate us --------------------------------------------------------------------------------------

TEST_F(MenusTest, RateUsShowsWithItsSoundEventAndMark) {
  load();
  quiet();
  RateUsPanel* rate = openRateUs();
  ASSERT_NE(rate, nullptr);
  EXPECT_TRUE(effectPlaying());
  EXPECT_EQ(designCount("GamePlay:RateUs:Show"), 1);
  EXPECT_TRUE(UiManager::isUIOpen);
  EXPECT_EQ(rate->stars.size(), 5u);
  // Disabling the panel is enough to clear the open mark; it need not be destroyed.
  rate->gameObject().setActive(false);
  EXPECT_FALSE(UiManager::isUIOpen);
}

TEST_F(MenusTest, RateUsSwitchedOffRemotelyGoesStraightToFlightComplete) {
  load();
  // Changed after loading, so the flag has to be read when the panel is asked for.
  UserPrefs::Instance()->canShowRateUs = false;
  quiet();
  openRateUs();
  // One frame lets the destroyed rate-us panel go and the next panel settle.
  frames(1);
  EXPECT_EQ(panels("RateUsPanel"), 0);
  EXPECT_EQ(panels("FlightComplete"), 1);
  // The level-complete panel may sound; the rate-us success sound does not.
  const engine::AudioSource* effects = SoundManager::Instance->singleEffectAudioSource.get();
  EXPECT_FALSE(effects->isPlaying() && effects->clip == SoundManager::Instance->success) << "no rate-us sound";
  EXPECT_EQ(designCount("GamePlay:RateUs:Show"), 0);
  // The one panel open is the level-complete one: rate-us left no mark of its own.
  find("FlightComplete")->setActive(false);
  EXPECT_FALSE(UiManager::isUIOpen);
}

TEST_F(MenusTest, EveryWayOutOfRateUsOpensFlightComplete) {
  std::vector<float> delays;
  MenuServices::SetShowAdDelay = [&](float s) { delays.push_back(s); };
  struct Case {
    const char* what;
    int star;  // 0: later
    bool rated;
    const char* event;
    const char* notice;
  };
  // Three stars is the dividing line. Below it the tap counts as a skip with a thank-you; from it
  // on the store page opens and the rating is marked done. Later is a skip without a notice.
  const Case cases[] = {
      {"one star", 1, false, "GamePlay:RateUs:Skip", "Thank you!"},
      {"two stars: still low", 2, false, "GamePlay:RateUs:Skip", "Thank you!"},
      {"three stars rate", 3, true, "GamePlay:RateUs:Click", ""},
      {"five stars rate", 5, true, "GamePlay:RateUs:Click", ""},
      {"later", 0, false, "GamePlay:RateUs:Skip", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared for each case, so the counts and histories below belong to this way out alone.
    analytics.reset();
    delays.clear();
    engine::UrlOpener::clearHistory();
    UserPrefs::Instance()->isRateUsDone = false;
    load();
    // An empty line beforehand means that an expected empty notice proves none was shown.
    toast().toast_Text->text.clear();
    RateUsPanel* rate = openRateUs();
    ASSERT_NE(rate, nullptr);
    // Stars count from 1 and the list from 0, so three stars press stars[2].
    if (c.star > 0)
      rate->stars[static_cast<std::size_t>(c.star - 1)]->press();
    else
      rate->laterButton->press();
    frames(1);
    EXPECT_EQ(panels("RateUsPanel"), 0);
    EXPECT_EQ(panels("FlightComplete"), 1);
    EXPECT_EQ(designCount(c.event), 1);
    EXPECT_EQ(UserPrefs::Instance()->isRateUsDone, c.rated);
    EXPECT_EQ(engine::UrlOpener::history().size(), c.rated ? 1u : 0u);
    if (c.rated) {
      EXPECT_EQ(engine::UrlOpener::history().back(), RateUsPanel::storePage());
      // Leaving for the store holds off ads for 3 seconds, as the privacy page does.
      EXPECT_EQ(delays, std::vector<float>{3.f});
    }
    EXPECT_EQ(toast().toast_Text->text, c.notice);
    EXPECT_TRUE(UiManager::isUIOpen) << "the level-complete panel's own mark stays";
  }
}

// ---- notice ---------------------------------------------------------------------------------------

TEST_F(MenusTest, ANoticeFadesOverAHundredTimesItsDelayInFrames) {
  load();
  EXPECT_FLOAT_EQ(alpha(), 0.f) << "transparent until shown";
  for (float delay : {2.f, 2.5f, 3.f}) {
    SCOPED_TRACE(delay);
    toast().Show("Low Cash", delay);
    EXPECT_EQ(toast().toast_Text->text, "Low Cash");
    EXPECT_FLOAT_EQ(alpha(), 1.f);
    // A delay of 2.5 gives 250 frames, each taking 1/250 off the alpha. After 125 frames it is at
    // 0.5, after 249 at 0.004, and the 250th brings it to zero.
    const int total = static_cast<int>(std::lround(100.f * delay));
    frames(total / 2);
    EXPECT_NEAR(alpha(), 0.5f, 0.01f);
    frames(total / 2 - 1);
    EXPECT_GT(alpha(), 0.f);
    frames(1);
    EXPECT_FLOAT_EQ(alpha(), 0.f);
    // More frames must not push the alpha below zero.
    frames(5);
    EXPECT_FLOAT_EQ(alpha(), 0.f) << "the fade stopped";
  }
}

TEST_F(MenusTest, ASecondNoticeReplacesTheLineAndFadesTwiceAsFast) {
  load();
  toast().Show("Low Cash", 2.f);
  // 50 of 200 frames bring the alpha to 0.75, and the first fade is still running when the second
  // notice sets it back to 1. Both fades then take 0.005 a frame, 0.01 together, so 100 frames are
  // enough instead of 200.
  frames(50);
  toast().Show("Thank you!", 2.f);
  EXPECT_EQ(toast().toast_Text->text, "Thank you!");
  EXPECT_FLOAT_EQ(alpha(), 1.f);
  frames(99);
  EXPECT_GT(alpha(), 0.f);
  frames(1);
  EXPECT_FLOAT_EQ(alpha(), 0.f);
}

TEST_F(MenusTest, TheFadeCountsFramesWhileTimeIsFrozen) {
  load();
  // The settings panel freezes time while it is open, and its notices still have to fade. The 200
  // frames are a hundred times the delay, just as with time running.
  engine::Time::setTimeScale(0.f);
  toast().Show("Consent Updated", 2.f);
  frames(200);
  EXPECT_FLOAT_EQ(alpha(), 0.f);
}

TEST_F(MenusTest, ANoticeWithoutALineDoesNothing) {
  load();
  GameObject* bare = GameObject::create("BareToast");
  Toast* t = bare->addComponent<Toast>();
  // The newest notice takes over from the one in the scene.
  EXPECT_EQ(Toast::current, t);
  t->Show("Low Cash", 2.f);  // no line, no group: nothing happens
  frames(2);
  GameObject::destroy(bare);
  frames(1);
  // Destroying it leaves no current notice; the scene's own one is not put back.
  EXPECT_EQ(Toast::current, nullptr);
}

// ---- water splash ---------------------------------------------------------------------------------

TEST_F(MenusTest, TheSplashFlashesHoldsBlendsBackAndHides) {
  load();
  GameObject& splash = *ui().waterSplash;
  auto* image = splash.getComponent<engine::Image>();
  ASSERT_NE(splash.getComponent<WaterSplash>(), nullptr);
  // Read before the first showing, because the flash overwrites the colour.
  const engine::Color authored = image->color;
  const engine::Color start{1.f, 1.f, 1.f, 0.5f};
  // The second round proves that hiding restored the colour and that the hold starts afresh.
  for (int shown = 0; shown < 2; ++shown) {
    SCOPED_TRACE(shown);
    splash.setActive(true);
    EXPECT_EQ(image->color, start);
    // Stops 0.05 s short of the end of the hold, so rounding to frames cannot slip into the blend.
    seconds(WaterSplash::kHold - 0.05f);
    EXPECT_EQ(image->color, start);
    seconds(0.05f + WaterSplash::kBlend / 2);
    // Halfway through the blend the alpha is the mean of the two ends; the tolerance absorbs a
    // frame or so of rounding.
    EXPECT_NEAR(image->color.a, (start.a + authored.a) / 2, 0.03f);
    EXPECT_TRUE(splash.activeSelf());
    seconds(WaterSplash::kBlend / 2 + 0.05f);
    EXPECT_FALSE(splash.activeSelf());
    // The authored colour is back once the splash hides, so the next showing blends towards the
    // same target.
    EXPECT_EQ(image->color, authored);
  }
}

}  // namespace
}  // namespace game
