// Analytics events as the local service records them (memory, analytics.jsonl, automation) and the
// remote values from remote_config.json: absent, malformed, valid.
#include <atomic>
#include <fstream>
#include <thread>

#include "GameTestFixture.h"
#include "engine/automation/AutomationServer.h"
#include "game/GameComponents.h"
#include "game/economy/UserPrefs.h"
#include "game/services/AnalyticsService.h"
#include "game/services/FirebaseAnalyticsManager.h"
#include "game/services/GAManager.h"

namespace game {
namespace {

using engine::test::LogWatch;
using engine::log::Level;
using nlohmann::json;

// Works on the one shared AnalyticsService, with its files in the scratch directory. That service,
// the GAManager subscribers and the remote values in UserPrefs outlive a test, so SetUp puts each
// back to a known state before it starts the game services.
class AnalyticsTest : public test::FreshStore {
 protected:
  AnalyticsService& service = AnalyticsService::get();

  void SetUp() override {
    FreshStore::SetUp();
    service.reset();
    GAManager::onConfigUpdate.clear();
    FirebaseAnalyticsManager::serviceReady = false;
    resetRemoteStatics();
    startGameServices(dir.path());
  }
  void TearDown() override {
    service.reset();
    FreshStore::TearDown();
  }
  // These are static members, so a value fetched in one test would still be there in the next. The
  // first interval's 1 and the hike level's 3 are also what an absent config must give.
  static void resetRemoteStatics() {
    UserPrefs::remoteValueForAdsLvl1 = UserPrefs::remoteValueForAdsLvl2 = UserPrefs::remoteValueForAdsLvl3 = 1;
    UserPrefs::remoteValueForAdsLvl4 = UserPrefs::remoteValueForAdsLvl5 = 1;
    UserPrefs::autoAdInterval = 200;
    UserPrefs::hikeStartLevel = 3;
  }
  void writeRemote(const std::string& text) { engine::test::writeFile(dir / "remote_config.json", text); }
  // An absent file gives an empty list. A line that isn't valid JSON makes json::parse throw,
  // which fails the test, so a half-written line can't pass unseen.
  std::vector<json> fileLines() {
    std::vector<json> lines;
    std::ifstream in(dir / "analytics.jsonl");
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
  }
  std::vector<std::string> designMessages() {
    std::vector<std::string> out;
    for (const json& e : service.events())
      if (e["kind"] == "design") out.push_back(e["message"]);
    return out;
  }
};

// Sends one design, error, progression and resource event. An error's text gets "DebugError:" put
// before it, and the enum values are stored as lower-case words such as "start" and "sink". The
// file must hold the same four objects as the memory.
TEST_F(AnalyticsTest, EventsAreKeptAndWrittenWithTheirExactTexts) {
  GAManager* ga = GAManager::Instance();
  EXPECT_EQ(ga->gameObject().name(), "GAManager");
  ga->NewDesignEvent("GamePlay:MainMenu:TapToStartClicked");
  ga->NewErrorEvent("Invalid price");
  ga->LogProgressionEvent(GAProgressionStatus::Start, "GamePlay", "Environment", "1");
  ga->NewResourceEvent(GAResourceFlowType::Sink, "Coins", 250, "Upgrade", "CarUpgrade");

  std::vector<json> kept = service.events();
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0]["message"], "GamePlay:MainMenu:TapToStartClicked");
  EXPECT_EQ(kept[1]["message"], "DebugError:Invalid price");
  EXPECT_EQ(kept[2]["kind"], "progression");
  EXPECT_EQ(kept[2]["status"], "start");
  EXPECT_EQ(kept[2]["world"], "GamePlay");
  EXPECT_EQ(kept[2]["point"], "Environment");
  EXPECT_EQ(kept[2]["phase"], "1");
  EXPECT_EQ(kept[3]["kind"], "resource");
  EXPECT_EQ(kept[3]["flowType"], "sink");
  EXPECT_EQ(kept[3]["amount"], 250.0);
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i]["i"], i);
  EXPECT_EQ(fileLines(), kept);

  // A restart appends to the same log, numbering on from the new process's start.
  service.reset();
  // The reset leaves the file alone: four lines from before and one new event make 5.
  startGameServices(dir.path());
  service.design("GameStart:Splash");
  EXPECT_EQ(fileLines().size(), 5u);
}

TEST_F(AnalyticsTest, AutomationEventsAnswersFromAnIndexOn) {
  GAManager::Instance()->NewDesignEvent("A:B");
  GAManager::Instance()->NewDesignEvent("A:C");
  struct NoHost : engine::automation::AutomationHost {
    void advanceFrame() override {}
    bool quitting() const override { return false; }
    void quit() override {}
  } host;
  engine::automation::AutomationServer server(host);
  json all = server.handle(R"({"cmd":"events"})");
  ASSERT_EQ(all["ok"], true) << all.dump();
  ASSERT_EQ(all["events"].size(), 2u);
  EXPECT_EQ(all["events"][1]["message"], "A:C");
  EXPECT_EQ(all["events"][1]["kind"], "design");
  EXPECT_TRUE(all["events"][1].contains("t"));
  // The start is inclusive: the two events have index 0 and 1, so 1 returns just the second. A
  // negative index is refused, not read as the beginning.
  json later = server.handle(R"({"cmd":"events","since":1})");
  ASSERT_EQ(later["events"].size(), 1u);
  EXPECT_EQ(later["events"][0]["i"], 1);
  EXPECT_EQ(server.handle(R"({"cmd":"events","since":-1})")["ok"], false);
}

// Init_GA is called twice, but the splash goes out once. The keys are taken from the service and
// checked by length alone, so the test doesn't spell them out; then the recent log lines and the
// event file are searched for both.
TEST_F(AnalyticsTest, InitStartsOnceSendsTheSplashAndNeverShowsTheKeys) {
  LogWatch logs;
  GAManager* ga = GAManager::Instance();
  ga->Init_GA();
  ga->Init_GA();
  EXPECT_EQ(designMessages(), (std::vector<std::string>{"GameStart:Splash"}));
  ASSERT_EQ(service.platforms.size(), 1u);
  const std::string gameKey = service.platforms[0].gameKey, secretKey = service.platforms[0].secretKey;
  EXPECT_EQ(gameKey.size(), 32u);
  EXPECT_EQ(secretKey.size(), 40u);
  EXPECT_EQ(logs.count(Level::Error), 0);
  for (const auto& line : engine::log::recent()) {
    EXPECT_EQ(line.text.find(gameKey), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find(secretKey), std::string::npos) << line.text;
  }
  std::string file = engine::test::readFile(dir / "analytics.jsonl");
  EXPECT_EQ(file.find(gameKey), std::string::npos);
  EXPECT_EQ(file.find(secretKey), std::string::npos);
}

TEST_F(AnalyticsTest, WithoutAnAndroidEntryTheServiceStillStartsAndSaysWhy) {
  // Replaces the whole platform list, so the lookup for Android finds nothing. That is logged as
  // an error, but the start goes on and the splash is still sent.
  service.platforms = {{"iOS", "", ""}};
  LogWatch logs;
  GAManager::Instance()->Init_GA();
  EXPECT_TRUE(service.started());
  EXPECT_EQ(logs.count(Level::Error, "no Android platform"), 1);
  EXPECT_EQ(designMessages(), (std::vector<std::string>{"GameStart:Splash"}));
}

TEST_F(AnalyticsTest, AbsentOrMalformedRemoteConfigLeavesTheDefaults) {
  struct Case {
    const char* what;
    const char* file;  // nullptr: no file
    int errors;
  };
  for (const Case& c : {Case{"absent", nullptr, 0}, Case{"not JSON", "{\"showRateUs\": \"0\",", 1},
                        Case{"not an object", "[1, 2]", 1}}) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(dir / "remote_config.json");
    if (c.file) writeRemote(c.file);
    service.reset();
    startGameServices(dir.path());
    // Differs from the default on purpose. Seeing 1 afterwards proves that the default is written
    // back and the old value isn't just left alone.
    UserPrefs::remoteValueForAdsLvl1 = 9;
    LogWatch logs;
    GAManager* ga = GAManager::Instance();
    service.start();
    UserPrefs* prefs = engine::GenericSingletonClass<UserPrefs>::Instance();
    ga->FetchRemoteConfigValue();
    EXPECT_FALSE(service.remoteConfigsReady());
    // The warning about defaults comes in all three cases. A missing file is normal and adds no
    // error, while a bad one adds exactly one.
    EXPECT_EQ(logs.count(Level::Warn, "Remote Configs are not ready. Using default value."), 1);
    EXPECT_EQ(logs.count(Level::Error, "remote config"), c.errors);
    EXPECT_EQ(UserPrefs::remoteValueForAdsLvl1, 1);
    EXPECT_TRUE(prefs->canShowRateUs);
    EXPECT_EQ(prefs->adLoadDelay, 10.0f);
    EXPECT_EQ(prefs->carBonusInterval(), 4);
    EXPECT_EQ(prefs->boostBonusInterval(), 6);
    EXPECT_EQ(UserPrefs::hikeStartLevel, 3);
    EXPECT_TRUE(ga->GetConfigValue("anything"));
  }
}

TEST_F(AnalyticsTest, RemoteValuesReachUserPrefsAndTheSubscribers) {
  // The values cover the parsing rules. Numbers may be text or JSON numbers, with spaces around
  // them or a minus sign. A switch is on for "1" and "2", off for "0" and for text that isn't a
  // whole number, such as "1.5". An interval of "x" logs an error and ends at 1, while a delay of
  // "abc" becomes 0. An object as a value, as in "broken", is logged as an error.
  writeRemote(R"({"IAdcallInterval1": "3", "IAdcallInterval2": "x", "IAdcallInterval5": 7,
                  "canShowBanner": "0", "showRateUs": "0", "canShowAO": "2", "admobBackfill": "1",
                  "adLoadDelay": "abc", "double_rAd": "1", "OneTimeOffer": "5", "boostOffer": " 9 ",
                  "Direct_iAd": "1", "priceHike": "0", "autoAdInterval": "120", "shwImmersive": "1.5",
                  "hikeLevel": "-2", "flag": "false", "broken": {"a": 1}})");
  LogWatch logs;
  GAManager* ga = GAManager::Instance();
  UserPrefs* prefs = engine::GenericSingletonClass<UserPrefs>::Instance();
  int updates = 0;
  auto token = GAManager::onConfigUpdate.add([&] { ++updates; });
  ga->Init_GA();

  EXPECT_TRUE(service.remoteConfigsReady());
  EXPECT_EQ(logs.count(Level::Error, "'broken'"), 1);
  EXPECT_EQ(logs.count(Level::Error, "IAdcallInterval2"), 1);
  EXPECT_EQ(UserPrefs::remoteValueForAdsLvl1, 3);
  EXPECT_EQ(UserPrefs::remoteValueForAdsLvl2, 1);
  EXPECT_EQ(UserPrefs::remoteValueForAdsLvl3, 1);
  EXPECT_EQ(UserPrefs::remoteValueForAdsLvl5, 7);
  EXPECT_FALSE(prefs->canShowBannerAd);
  EXPECT_FALSE(prefs->canShowRateUs);
  EXPECT_TRUE(prefs->canShowAppOpenAd);
  EXPECT_TRUE(prefs->admobBackfill);
  EXPECT_EQ(prefs->adLoadDelay, 0.0f) << "a value that does not parse is 0";
  EXPECT_TRUE(prefs->canShowDoublerAd);
  EXPECT_EQ(prefs->carBonusInterval(), 5);
  EXPECT_EQ(engine::PlayerPrefs::getInt("boostBonusInterval"), 9);
  EXPECT_TRUE(prefs->showDirectInterstitialAd);
  EXPECT_FALSE(prefs->priceHikeEnabled);
  EXPECT_EQ(UserPrefs::autoAdInterval, 120);
  EXPECT_FALSE(prefs->canShowImmersiveAds) << "1.5 is not an integer";
  EXPECT_EQ(UserPrefs::hikeStartLevel, -2);
  // A key that is absent reads as true, so a feature stays on unless the config turns it off.
  EXPECT_FALSE(ga->GetConfigValue("flag"));
  EXPECT_TRUE(ga->GetConfigValue("missing"));
  // The first fetch, made by Init_GA, neither sets this flag nor calls the subscribers: updates is
  // only 1 after the reload below.
  EXPECT_FALSE(ga->isConfigUpdated);

  // Fresh values from the service: the flag, a new fetch and the subscribers.
  writeRemote(R"({"hikeLevel": "6"})");
  service.reloadRemoteConfigs();
  EXPECT_TRUE(ga->isConfigUpdated);
  EXPECT_EQ(UserPrefs::hikeStartLevel, 6);
  EXPECT_EQ(updates, 1);
  // The handler captures a local variable, so it has to leave the static list before the test
  // ends. The next reload shows that it is gone.
  EXPECT_TRUE(GAManager::onConfigUpdate.remove(token));
  service.reloadRemoteConfigs();
  EXPECT_EQ(updates, 1);
}

// Eight threads add 300 handlers each and remove every odd one straight away, so 150 stay per
// thread and 1200 in all. A lost addition or removal changes that sum.
TEST_F(AnalyticsTest, ConcurrentSubscribersAreNeverLost) {
  ConfigUpdateList list;
  std::atomic<int> calls{0};
  constexpr int kThreads = 8, kEach = 300;
  std::vector<std::thread> threads;
  // One list per thread, sized before the threads start, so each thread writes to its own element
  // without a lock.
  std::vector<std::vector<ConfigUpdateList::Token>> kept(kThreads);
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        auto token = list.add([&] { ++calls; });
        if (i % 2) list.remove(token);
        else kept[t].push_back(token);
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(list.count(), static_cast<std::size_t>(kThreads * kEach / 2));
  list.raise();
  EXPECT_EQ(calls.load(), kThreads * kEach / 2);
  EXPECT_TRUE(list.remove(kept[3][0]));
  EXPECT_FALSE(list.remove(kept[3][0]));
}

// Events sent before serviceReady is set are dropped with a warning that names them, not held
// back: the first level_start doesn't turn up later, so three events are kept, not four.
TEST_F(AnalyticsTest, SecondServiceDropsEventsUntilItHasStarted) {
  LogWatch logs;
  FirebaseAnalyticsManager* fb = FirebaseAnalyticsManager::Instance();
  EXPECT_EQ(fb->gameObject().name(), "FirebaseAnalyticsManager");
  fb->LogEvent("level_start", "level", 3);
  EXPECT_TRUE(service.events().empty());
  EXPECT_EQ(logs.count(Level::Warn, "level_start"), 1);

  FirebaseAnalyticsManager::serviceReady = true;
  fb->LogEvent("level_start", "level", 3);
  fb->LogEvent("ad", {{"value", 0.25}, {"network", std::string("local")}});
  fb->LogEvent("open");
  std::vector<json> kept = service.events();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0]["kind"], "param");
  EXPECT_EQ(kept[0]["params"], (json{{"level", 3}}));
  EXPECT_EQ(kept[1]["params"], (json{{"value", 0.25}, {"network", "local"}}));
  // An event without parameters still carries an empty object, not null.
  EXPECT_EQ(kept[2]["params"], json::object());
}

// The first call also counts as an activation, so two calls give 2.
TEST_F(AnalyticsTest, SocialSdkStartsOnceThenOnlyReportsActivations) {
  FacebookManager* fm = FacebookManager::Instance();
  fm->InitilizeFacebook();
  fm->InitilizeFacebook();
  EXPECT_TRUE(fm->isInitialized);
  EXPECT_EQ(fm->appActivations, 2);
}

}  // namespace
}  // namespace game
