// The ad service over the local networks, in a bare engine with the game's ad templates: what a
// screen asking for a video gets in each case, and the network's own rules (settings file, fill,
// reports from another thread).
#include <gmock/gmock.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "GameTestFixture.h"
#include "content/scenes/Scenes.h"
#include "engine/core/GenericSingletonClass.h"
#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/core/Time.h"
#include "engine/platform/AdNetwork.h"
#include "engine/platform/Reachability.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/GameComponents.h"
#include "game/economy/UserPrefs.h"
#include "game/services/AdsManager.h"
#include "game/services/AdsManagerAdmob.h"
#include "game/services/AnalyticsService.h"

namespace game {
namespace {

using engine::AdFill;
using engine::AdFormat;
using engine::AdNetwork;
using engine::AdNetworkSettings;
using engine::AdWatch;
using engine::test::LogWatch;
using ::testing::Contains;

// ---- the network ----

TEST(AdNetworkSettings, AbsentFileGivesTheDefaultsAndABadOneIsLoggedAndIgnored) {
  // The scratch directory starts without ads.json, so this load shows the defaults the cases below
  // fall back to: fill Always and a 1 s delay.
  engine::test::ScratchDir dir;
  const AdNetworkSettings absent = AdNetworkSettings::load(dir / "ads.json");
  EXPECT_EQ(absent.fill, AdFill::Always);
  EXPECT_FLOAT_EQ(absent.loadDelay, 1.f);

  struct Case {
    const char* text;
    const char* logged;  // "" when nothing is wrong
    AdFill fill;
    float loadDelay;
  };
  // Each field is judged alone: an unknown fill with a delay of 3 keeps Always but still takes the
  // 3, and "never" with a delay of -1 takes Never but keeps 1 s. Text that isn't a JSON object
  // gives both defaults.
  for (const Case& c : {Case{R"({"fill": "never", "loadDelay": 2.5})", "", AdFill::Never, 2.5f},
                        Case{R"({"fill": "FAIL"})", "", AdFill::Fail, 1.f},
                        Case{"{not json", "is not a JSON object", AdFill::Always, 1.f},
                        Case{"[1, 2]", "is not a JSON object", AdFill::Always, 1.f},
                        Case{R"({"fill": "sometimes", "loadDelay": 3})", "'fill' must be", AdFill::Always, 3.f},
                        Case{R"({"fill": "never", "loadDelay": -1})", "'loadDelay' must be", AdFill::Never, 1.f},
                        Case{R"({"loadDelay": "soon"})", "'loadDelay' must be", AdFill::Always, 1.f},
                        Case{R"({"fil": "never"})", "unknown setting 'fil'", AdFill::Always, 1.f}}) {
    SCOPED_TRACE(c.text);
    std::ofstream(dir / "ads.json") << c.text;
    LogWatch log;
    const AdNetworkSettings s = AdNetworkSettings::load(dir / "ads.json");
    EXPECT_EQ(s.fill, c.fill);
    EXPECT_FLOAT_EQ(s.loadDelay, c.loadDelay);
    if (*c.logged)
      EXPECT_EQ(log.count(engine::log::Level::Error, c.logged), 1);
    else
      EXPECT_EQ(log.count(engine::log::Level::Error), 0);
  }
}

// Records the network's callbacks as short texts in arrival order, so a test can compare a whole
// session with one list. The thread that builds it counts as main. The callbacks keep a pointer to
// this object, so it must outlive the network; the tests declare it first.
struct Reports {
  std::vector<std::string> seen;
  std::atomic<int> offThread{0};
  std::thread::id main = std::this_thread::get_id();
  engine::AdCallbacks callbacks() {
    auto note = [this](std::string what) {
      if (std::this_thread::get_id() != main) ++offThread;
      seen.push_back(std::move(what));
    };
    engine::AdCallbacks c;
    c.initialized = [note] { note("initialized"); };
    c.loaded = [note](AdFormat f) { note(std::string("loaded ") + toString(f)); };
    c.loadFailed = [note](AdFormat f, const std::string&) { note(std::string("loadFailed ") + toString(f)); };
    c.opened = [note](AdFormat f) { note(std::string("opened ") + toString(f)); };
    c.showFailed = [note](AdFormat f, const std::string&) { note(std::string("showFailed ") + toString(f)); };
    c.rewardEarned = [note] { note("rewardEarned"); };
    c.closed = [note](AdFormat f) { note(std::string("closed ") + toString(f)); };
    c.paid = [note](AdFormat, const engine::AdRevenue& r) { note("paid " + r.format); };
    return c;
  }
};

// Steps the network at 60 ticks a second. The last step may pass the given time, so tests leave a
// margin around a limit: 0.9 s and then 0.2 s more straddle the 1 s load delay.
void tickFor(AdNetwork& n, float seconds) {
  for (float t = 0; t < seconds; t += 1.f / 60.f) n.tick(1.f / 60.f);
}

// Plays two videos on one network. The revenue report comes with both, but rewardEarned only with
// the second, which runs past its end at about 5 s.
TEST(AdNetwork, ReportsFromItsOwnThreadAndPaysOnlyAVideoWatchedToTheEnd) {
  Reports r;
  AdNetwork n("test", {});
  n.setCallbacks(r.callbacks());
  n.initialize();
  n.load(AdFormat::Rewarded);
  tickFor(n, 0.9f);
  EXPECT_FALSE(n.isReady(AdFormat::Rewarded)) << "fills after 1 s";
  tickFor(n, 0.2f);
  ASSERT_TRUE(n.isReady(AdFormat::Rewarded));
  n.show(AdFormat::Rewarded, "here");
  ASSERT_TRUE(n.showing());
  tickFor(n, 2.f);
  n.close();  // early
  EXPECT_FALSE(n.showing());
  EXPECT_EQ(r.seen, (std::vector<std::string>{"initialized", "loaded rewarded", "opened rewarded", "paid REWARDED",
                                              "closed rewarded"}));

  // Clears only the texts; offThread runs on, so the final 10 is five reports from each round.
  r.seen.clear();
  n.load(AdFormat::Rewarded);
  tickFor(n, 1.1f);
  n.show(AdFormat::Rewarded, "here");
  tickFor(n, 4.9f);
  // 4.9 s isn't the end yet and 5.1 s is. Finishing doesn't close the ad: showing() still returns
  // it until close() is called.
  EXPECT_FALSE(n.showing()->finished);
  tickFor(n, 0.2f);
  EXPECT_TRUE(n.showing()->finished) << "the close button is there";
  n.close();
  EXPECT_EQ(r.seen, (std::vector<std::string>{"loaded rewarded", "opened rewarded", "paid REWARDED", "rewardEarned",
                                              "closed rewarded"}));
  EXPECT_EQ(r.offThread, 10) << "every report arrived on the network's thread";
  EXPECT_EQ(n.rewardsEarned(), 1);
}

// The two modes break different steps: with Never the load itself fails, with Fail the load
// succeeds and the show fails.
TEST(AdNetwork, NoFillFailsTheLoadAndFailLoadsAnAdThatWillNotShow) {
  Reports r;
  AdNetwork n("test", {}, false);
  n.setCallbacks(r.callbacks());
  n.settings().fill = AdFill::Never;
  n.load(AdFormat::Interstitial);
  // Asked while the first load is still running, so it is dropped: the list holds one loadFailed
  // here, not two.
  n.load(AdFormat::Interstitial);  // one at a time
  tickFor(n, 1.1f);
  EXPECT_FALSE(n.isReady(AdFormat::Interstitial));
  n.show(AdFormat::Interstitial, "x");
  n.settings().fill = AdFill::Fail;
  n.load(AdFormat::Interstitial);
  tickFor(n, 1.1f);
  EXPECT_TRUE(n.isReady(AdFormat::Interstitial));
  n.show(AdFormat::Interstitial, "x");
  EXPECT_FALSE(n.showing());
  EXPECT_FALSE(n.isReady(AdFormat::Interstitial)) << "a failed ad is used up";
  EXPECT_EQ(r.seen, (std::vector<std::string>{"loadFailed interstitial", "showFailed interstitial",
                                              "loaded interstitial", "showFailed interstitial"}));
}

// The test never calls close(): the network ends the ad by itself within the 6 s, which outlast
// the 5 s video. Only the viewer that stays to the end earns the reward.
TEST(AdNetwork, TheAutomaticViewerClosesAtTheEndOrEarly) {
  for (AdWatch watch : {AdWatch::ToEnd, AdWatch::Early}) {
    SCOPED_TRACE(toString(watch));
    Reports r;
    AdNetwork n("test", {}, false);
    n.setCallbacks(r.callbacks());
    n.settings().watch = watch;
    n.load(AdFormat::Rewarded);
    tickFor(n, 1.1f);
    n.show(AdFormat::Rewarded, "x");
    tickFor(n, 6.f);
    EXPECT_FALSE(n.showing());
    EXPECT_EQ(n.rewardsEarned(), watch == AdWatch::ToEnd ? 1 : 0);
  }
}

// ---- the ad service ----

class AdsTest : public test::FreshStore {
 protected:
  AnalyticsService& analytics = AnalyticsService::get();
  // Gets no renderer, as the tests only lay out and raycast with it. It isn't added to the
  // engine's systems here, so a test calls updateFrame() itself.
  engine::UiSystem ui{static_cast<engine::Renderer*>(nullptr)};
  std::vector<RewardsType> granted;
  engine::SubscriptionToken token{};

  // The store opens first, and the ad services start once analytics, content, an empty scene and
  // UserPrefs are there. ads() dereferences the manager, so it is first used after
  // startAdServices(). Ads play to the end by themselves unless a test changes the watch mode.
  void SetUp() override {
    FreshStore::SetUp();
    analytics.reset();
    startGameServices(dir.path());
    content::registerContentData();
    engine::Time::setTimeScale(1.f);
    engine::Screen::set(540, 960);
    engine::SceneManager::get().addScene("Empty", [](engine::Scene&) {});
    engine::SceneManager::get().loadScene(0);
    engine::GenericSingletonClass<UserPrefs>::Instance();
    startAdServices();
    ads().setAdWatch(AdWatch::ToEnd);
    token = AdsManager::rewardUser.add([this](RewardsType r) { granted.push_back(r); });
  }
  void TearDown() override {
    // rewardUser is static and the handler captures this fixture, so a handler left behind would
    // write to a destroyed granted list.
    AdsManager::rewardUser.remove(token);
    engine::Time::setTimeScale(1.f);
    engine::Resources::clear();
    analytics.reset();
    FreshStore::TearDown();
  }
  AdsManager& ads() { return *AdsManager::instance; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(1.f / 60.f);
  }
  void seconds(float s) { frames(static_cast<int>(std::lround(s * 60.f))); }
  int count(const std::string& design) {
    int n = 0;
    for (const auto& e : analytics.events())
      n += e["kind"] == "design" && e["message"] == design;
    return n;
  }
};

TEST_F(AdsTest, TwoRequestsInOneFrameShowOneVideoAndPayOnce) {
  seconds(2.5f);  // started, a video loaded ahead
  ASSERT_TRUE(ads().network().isReady(AdFormat::Rewarded));
  AdsManager::ShowRewardedAd(RewardsType::CarUpgrade, "CarUpgrade");
  AdsManager::ShowRewardedAd(RewardsType::CarUpgrade, "CarUpgrade");
  // Long enough for two 5 s videos in a row, so a second one queued by mistake would show up in
  // the counts.
  seconds(12.f);
  EXPECT_EQ(granted, std::vector<RewardsType>{RewardsType::CarUpgrade});
  EXPECT_EQ(count("LMS:rAd:Shown"), 1);
  EXPECT_EQ(count("LMS:rAd:Placement:CarUpgrade"), 1);
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

TEST_F(AdsTest, TheVideoPanelShowsTheCountdownAndItsButtonsTakeTheTap) {
  seconds(2.5f);
  AdsManager::ShowRewardedAd(RewardsType::SlingUpgrade, "SlingShotUpgrade");
  // Switched after the request but before a frame runs, so the video waits for the tap instead of
  // closing by itself.
  ads().setAdWatch(AdWatch::Player);
  frames(2);
  engine::GameObject* skip = engine::SceneManager::get().findByName("skipAdButton");
  ASSERT_TRUE(skip && skip->activeInHierarchy());
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  // The tap lands on the button itself, over the game's own canvases.
  auto* rect = skip->getComponent<engine::RectTransform>();
  ui.updateFrame();
  EXPECT_EQ(ui.raycastTop(rect->screenRect().center()), skip);
  skip->getComponent<engine::Button>()->press();
  seconds(7.f);
  EXPECT_TRUE(granted.empty()) << "closed early";
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
  EXPECT_FALSE(engine::SceneManager::get().findByName("videoAd")->activeSelf());
}

TEST_F(AdsTest, TheBackfillVideoPaysWhenTheMediationHasNone) {
  UserPrefs::Instance()->admobBackfill = true;
  // Set before the first frame, so the main network has no video ready ahead and the request has
  // to wait for a load.
  ads().network().settings().fill = AdFill::Never;
  AdsManagerAdmob::Instance()->Init(true);
  seconds(5.f);
  ASSERT_FALSE(ads().network().isReady(AdFormat::Rewarded));
  ASSERT_TRUE(AdsManagerAdmob::Instance()->IsRewardedReady());
  AdsManager::ShowRewardedAd(RewardsType::RewardUpgrade, "RewardUpgrade");
  seconds(3.1f);
  EXPECT_TRUE(AdsManagerAdmob::Instance()->network().showing()) << "after the 3 s wait for a load";
  EXPECT_EQ(engine::Time::timeScale(), 0.f);
  // The backfill took over when the 3 s wait ended, and 6 more seconds cover its video. Its events
  // carry BKF where the main network's carry LMS.
  seconds(6.f);
  EXPECT_EQ(granted, std::vector<RewardsType>{RewardsType::RewardUpgrade});
  EXPECT_EQ(count("BKF:rAd:Shown"), 1);
  EXPECT_EQ(engine::Time::timeScale(), 1.f);

  // Switched off remotely, the backfill counts as empty.
  UserPrefs::Instance()->admobBackfill = false;
  // Plenty of time for another load, so not being ready comes from the switch and not from the
  // video just used.
  seconds(20.f);
  EXPECT_FALSE(AdsManagerAdmob::Instance()->IsRewardedReady());
}

TEST_F(AdsTest, AnInterstitialStandsInForAMissingVideoAndPaysTheSameReward) {
  seconds(7.f);  // a video and an interstitial loaded ahead
  ASSERT_TRUE(ads().network().isReady(AdFormat::Interstitial));
  // Stops new loads but leaves the two ads already loaded. The first request uses up the video, so
  // the second one finds only the interstitial.
  ads().network().settings().fill = AdFill::Never;
  AdsManager::ShowRewardedAd(RewardsType::CarUpgrade, "CarUpgrade");
  seconds(6.f);  // watched; no video loads after it
  ASSERT_EQ(granted, std::vector<RewardsType>{RewardsType::CarUpgrade});
  ASSERT_FALSE(ads().network().isReady(AdFormat::Rewarded));
  bool closed = false;
  AdsManager::ShowRewardedAd(RewardsType::BoostCollect, "BoosterHUD", [&] { closed = true; });
  seconds(3.1f);
  ASSERT_TRUE(ads().network().showing());
  EXPECT_EQ(ads().network().showing()->format, AdFormat::Interstitial);
  EXPECT_FALSE(closed);
  seconds(4.f);
  EXPECT_EQ(granted, (std::vector<RewardsType>{RewardsType::CarUpgrade, RewardsType::BoostCollect}));
  EXPECT_TRUE(closed);
  EXPECT_EQ(count("LMS:iAd:Shown:BoosterHUD"), 1);
  EXPECT_EQ(count("LMS:iAd:Closed"), 1);
}

// The callback has run before the call returns, with no frame in between, and no network is left
// showing an ad. The placement is still recorded.
TEST_F(AdsTest, TheBetweenLevelsInterstitialCompletesInTheSameCall) {
  seconds(7.f);  // an interstitial is loaded too
  bool closed = false;
  AdsManager::ShowInterstitialAd(RewardsType::None, [&] { closed = true; }, "CompletionNext");
  EXPECT_TRUE(closed);
  EXPECT_FALSE(ads().showingNetwork());
  EXPECT_EQ(count("LMS:iAd:Placement:CompletionNext"), 1);
}

TEST_F(AdsTest, ADoubleRewardPlaysTheSecondVideoBeforePayingOnce) {
  seconds(7.f);
  ASSERT_TRUE(ads().network().isReady(AdFormat::Interstitial));
  // The last argument asks for the double. Counted from here, nothing is paid at 5.5 s, the second
  // ad is playing at 6.5 s, the one reward is there by 10.5 s, and 10 s more bring no other.
  AdsManager::ShowRewardedAd(RewardsType::CoinBonus, "CoinsBonus", {}, false, false, true);
  seconds(5.5f);
  EXPECT_TRUE(granted.empty()) << "the first video earned the right to a second";
  seconds(1.f);
  ASSERT_TRUE(ads().showingNetwork()) << "the second one plays";
  seconds(4.f);
  EXPECT_EQ(granted, std::vector<RewardsType>{RewardsType::CoinBonus});
  seconds(10.f);
  EXPECT_EQ(granted.size(), 1u);
}

TEST_F(AdsTest, AdsThatFailToShowFallBackAndEndInTheClosedCallbackWithoutAReward) {
  seconds(7.f);  // a video and an interstitial loaded
  ASSERT_TRUE(ads().network().isReady(AdFormat::Interstitial));
  // Ads loaded earlier fail too, because the setting also counts when an ad is shown. The Shown
  // event records the attempt, so the interstitial ends up with both a Shown and a FailedToShow.
  ads().network().settings().fill = AdFill::Fail;
  int closed = 0;
  AdsManager::ShowRewardedAd(RewardsType::BonusCar, "OneTimeOffer", [&] { ++closed; });
  frames(3);
  EXPECT_EQ(count("LMS:rAd:FailedToShow"), 1);
  EXPECT_EQ(count("LMS:iAd:Shown:OneTimeOffer"), 1) << "the interstitial was tried next";
  EXPECT_EQ(count("LMS:iAd:FailedToShow"), 1);
  seconds(5.f);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(granted.empty());
  EXPECT_FALSE(AdsManager::IsAnyAdOpen());
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

// Started without a network: nothing loads, and a screen that asks gets the fallback chain, the
// try-again panel, and on "No thanks" its closed callback without a reward.
class AdsOffline : public AdsTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp so that the ad services already start offline. The switch is
    // shared by the whole process, so TearDown turns it back on for later tests.
    engine::Reachability::setOnline(false);
    AdsTest::SetUp();
  }
  void TearDown() override {
    AdsTest::TearDown();
    engine::Reachability::setOnline(true);
  }
};

TEST_F(AdsOffline, ARequestEndsInTheTryAgainPanelAndGivingUpCallsTheScreenBackWithoutAReward) {
  seconds(20.f);
  EXPECT_FALSE(ads().isInitComplete);
  int closed = 0;
  AdsManager::ShowRewardedAd(RewardsType::CarSelection, "CarSelection", [&] { ++closed; });
  EXPECT_TRUE(ads().spinner->activeSelf());
  EXPECT_EQ(count("LMS:rAd:NotInitialized"), 1);
  // Until the 3 s wait is over the spinner shows; then the panel replaces it and
  // tryAgain_rewardType keeps what was asked for. The closed callback isn't called until the
  // player gives up, so closed is still 0 here.
  seconds(3.1f);
  EXPECT_FALSE(ads().spinner->activeSelf());
  ASSERT_TRUE(ads().tryAgainPanel->activeSelf());
  EXPECT_EQ(ads().tryAgain_rewardType, RewardsType::CarSelection);
  EXPECT_EQ(closed, 0);
  ads().closeButton->press();
  frames(2);
  EXPECT_FALSE(ads().tryAgainPanel->activeSelf());
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(granted.empty());
  EXPECT_EQ(ads().tryAgain_rewardType, RewardsType::None) << "the retry is forgotten";
  EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

}  // namespace
}  // namespace game
