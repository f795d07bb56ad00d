// The three upgrade tracks on the real level scene, tapped as a player would: prices and the hike,
// the rows of pictures, the car's stage change under the close-up camera, the slingshot's band
// stage, the coin-reward multiplier, the ad face when coins run short, and the tutorial upgrade.
#include <algorithm>
#include <string>

#include "LevelSceneFixture.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/GameObject.h"
#include "engine/platform/PlayerPrefs.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Ui.h"
#include "game/GameComponents.h"
#include "game/camera/CameraManager.h"
#include "game/economy/CarUpgradeManager.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/RewardsUpgrade.h"
#include "game/economy/SlingShotUpgradeManager.h"
#include "game/economy/UpgradeTrack.h"
#include "game/economy/UserPrefs.h"
#include "game/flow/UiManager.h"
#include "game/launch/Slingshot.h"
#include "game/levelend/LevelComplete.h"
#include "game/menus/TutorialManager.h"
#include "game/services/AdsManager.h"
#include "game/services/AnalyticsService.h"

namespace game {
namespace {

using engine::GameObject;
using engine::PlayerPrefs;

// Drives the upgrade tracks through their buttons and reads the result from the texts, the
// pictures and the store. A test writes its stored values first, then calls loadLevel(), because
// the tracks read the store when the scene starts.
class UpgradesTest : public test::LevelScene {
 protected:
  AnalyticsService& analytics = AnalyticsService::get();

  void SetUp() override {
    LevelScene::SetUp();
    // The analytics service is a singleton, so events from an earlier test would otherwise be
    // counted by designCount().
    analytics.reset();
    startGameServices(dir.path());
    startProcessManagers();
    PlayerPrefs::setInt("Tutorial", 1);  // past the first launch: the upgrade buttons are on the menu
  }
  void TearDown() override {
    // These two fields live in an instance that can outlast a test, so the defaults are put back
    // while it is still reachable, before the base class tears the scene down.
    if (UserPrefs* prefs = UserPrefs::Instance()) {
      prefs->currentLevelNum = 1;
      prefs->priceHikeEnabled = true;
    }
    LevelScene::TearDown();
  }

  // Level 1 with the tracks loaded and refreshed.
  void loadLevel(int levelNum = 1) {
    // levelNum is the player's level and affects prices; the scene loaded is number 1 whatever it
    // says. That lets a test compare prices between levels on the same vehicle and tracks.
    if (UserPrefs* prefs = UserPrefs::Instance()) prefs->currentLevelNum = levelNum;
    engine::SceneManager::get().loadScene(1);
    frames(2);
    seconds(0.6f);
  }

  // Each call goes through the registry, so the tracks of the newest scene are returned after
  // another loadLevel().
  CarUpgradeManager& car() { return *registry().carUpgradeManager; }
  SlingShotUpgradeManager& sling() { return *registry().slingShotUpgradeManager; }
  RewardsUpgrade& reward() { return *registry().rewardsUpgrade; }
  UiManager& ui() { return *registry().uiManager; }
  PlayerPrefManager& store() { return *registry().playerPrefManager; }

  static int lit(const upgrades::Images& images) {
    return static_cast<int>(std::count_if(images.begin(), images.end(), [](const auto& i) { return i->gameObject().activeSelf(); }));
  }
  // A reference to nothing counts as inactive, so an EXPECT_TRUE also proves that the object
  // exists.
  static bool active(const engine::Ref<GameObject>& o) { return o && o->activeSelf(); }
  // Counts exact matches of the message field; an event without one compares as an empty text.
  int designCount(const std::string& message) {
    int n = 0;
    for (const auto& e : analytics.events()) n += e.value("message", "") == message;
    return n;
  }
};

TEST(UpgradeRules, ThePriceHikeRunsOnLevelsThreeToSevenOfEveryPassOverTheScenes) {
  for (int level = 1; level <= 16; ++level) {
    SCOPED_TRACE(level);
    // With 8 scenes, level 11 is the third of the second pass and level 15 the seventh, so the
    // same five places are hiked again. Levels 8 and 16 end a pass and are not.
    const bool hiked = (level >= 3 && level <= 7) || (level >= 11 && level <= 15);
    EXPECT_EQ(upgrades::priceHikeActive(level, 8, true, 3), hiked);
    EXPECT_FALSE(upgrades::priceHikeActive(level, 8, false, 3)) << "switched off remotely";
  }
  // With no scenes there is no pass to place the level in, so the answer has to be false and not a
  // division by zero.
  EXPECT_FALSE(upgrades::priceHikeActive(5, 0, true, 3)) << "no scenes in the build";
}

TEST(UpgradeRules, TheMultiplierReadsInItsShortFormAndFeedsTheBonus) {
  struct Case {
    int level;
    const char* text;
    int bonus;
  };
  // Each level adds 0.15 to 0.83, so level 30 gives 0.83 + 29 × 0.15 = 5.18, and 5.18 × 200 =
  // 1036.
  for (Case c : {Case{1, "0.83x", 166}, Case{2, "0.98x", 196}, Case{30, "5.18x", 1036}}) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(upgrades::multiplierText(RewardsUpgrade::MultiplierFor(c.level)), c.text);
    // The cast drops the fraction, so a float product a hair under 166 would become 165. The
    // payout must go through the same arithmetic as the button to agree with it.
    EXPECT_EQ(static_cast<int>(RewardsUpgrade::MultiplierFor(c.level) * 200.f), c.bonus);
    EXPECT_EQ(static_cast<int>(LevelComplete::bonusFor(c.level)), c.bonus) << "the payout pays what the button shows";
  }
}

TEST_F(UpgradesTest, CarFirstUpgradeIsFreeThenTheButtonShowsTheNextPriceOrItsAdFace) {
  loadLevel();
  EXPECT_EQ(car().cashText->text, "Free");
  EXPECT_EQ(car().levelText->text, "Lvl 1");
  EXPECT_EQ(lit(car().levelImages), 1);

  ui().carUpgradeButton->press();
  EXPECT_TRUE(car().isUpgrading);
  ui().carUpgradeButton->press();  // ignored while the first one runs
  // The stored level and the count behind the price change at the tap. The texts and pictures
  // follow about 1.25 s later, which is what the 1.3 s wait below is for.
  EXPECT_EQ(store().LoadCarLevel(CarName::level1), 1);
  EXPECT_EQ(store().GlobalLevelCar(), 1);
  EXPECT_EQ(PlayerPrefManager::Cash(), 100) << "free";
  EXPECT_EQ(car().cashText->text, "200");
  // 100 coins are short of 200: the button offers a video.
  EXPECT_TRUE(car().isRaD);
  EXPECT_TRUE(active(ui().rAdUiCarUpgrade));
  EXPECT_FALSE(active(ui().cashUiCarUpgrade));

  seconds(1.3f);
  EXPECT_FALSE(car().isUpgrading);
  EXPECT_EQ(car().levelText->text, "Lvl 2");
  EXPECT_EQ(lit(car().levelImages), 2);
  EXPECT_EQ(store().LoadImagesReached(CarName::level1), 1);
  EXPECT_EQ(designCount("GamePlay:MainMenu:CarUpgradeClicked"), 1);
  EXPECT_EQ(designCount("GamePlay:Upgrades:CarUpgrade:1"), 1);

  // With the coins, the price look is back and the tap charges.
  PlayerPrefs::setInt("Cash", 1000);
  // The coins were written straight into the store, so the button has to be told to compare them
  // with its price again.
  car().CashNeeded();
  EXPECT_FALSE(car().isRaD);
  EXPECT_TRUE(active(ui().cashUiCarUpgrade));
  ui().carUpgradeButton->press();
  EXPECT_EQ(PlayerPrefManager::Cash(), 800);
  EXPECT_EQ(store().GlobalLevelCar(), 2);
}

TEST_F(UpgradesTest, CarAndSlingshotPricesFollowTheHikeAndTheCoinRewardPriceIgnoresIt) {
  PlayerPrefs::setInt("GlobalLevelCar", 1);
  PlayerPrefs::setInt("GlobalLevelString", 1);
  PlayerPrefs::setInt("GlobalLevelReward", 2);
  struct Case {
    int levelNum;
    bool hikeOn;
    int car, sling, reward;
  };
  // Level 8 closes the pass and is back to normal, and level 11 is hiked like level 3. The reward
  // price moves from 400 to 620 at level 3 and then stays, with the hike on or off.
  for (Case c : {Case{1, true, 200, 150, 400}, Case{2, true, 200, 150, 400}, Case{3, true, 600, 610, 620},
                 Case{3, false, 200, 150, 620}, Case{8, true, 200, 150, 620}, Case{11, true, 600, 610, 620}}) {
    SCOPED_TRACE(testing::Message() << "level " << c.levelNum << " hike " << c.hikeOn);
    // Set before loading, since the prices are worked out while the scene starts.
    UserPrefs::Instance()->priceHikeEnabled = c.hikeOn;
    loadLevel(c.levelNum);
    EXPECT_EQ(car().cashText->text, std::to_string(c.car));
    EXPECT_EQ(sling().cashText->text, std::to_string(c.sling));
    EXPECT_EQ(reward().cashText->text, std::to_string(c.reward));
  }
}

TEST_F(UpgradesTest, TheFifthCarUpgradeOfARowTransformsTheVehicleUnderTheCloseUpAndRaisesTheBooster) {
  PlayerPrefs::setInt("CarLevellevel1", 4);
  // Four pictures reached means five lit, because the first is lit from the beginning. The next
  // upgrade therefore completes the row and changes the stage.
  PlayerPrefs::setInt("ImagesReachedlevel1", 4);
  PlayerPrefs::setInt("Cash", 5000);
  loadLevel();
  GameObject& vehicle = car().gameObject();
  GameObject* state2 = vehicle.transform().find("States/State2") ? &vehicle.transform().find("States/State2")->gameObject() : nullptr;
  ASSERT_NE(state2, nullptr);
  EXPECT_FALSE(state2->activeSelf());
  EXPECT_EQ(lit(car().levelImages), 5);
  int stageChanges = 0;
  auto token = CarUpgradeManager::OnCarUpgrade.add([&] { ++stageChanges; });
  const int booster = store().GetBooster(CarName::level1);

  ui().carUpgradeButton->press();
  // Long enough for the 1.25 s step that starts the stage change, but too short for the parts to
  // switch. The later 3.3 s take it to 4.6 s, when the close-up is over.
  seconds(1.3f);
  CameraManager& cams = *registry().cameraManager;
  EXPECT_EQ(stageChanges, 1);
  EXPECT_EQ(car().carState, CarState::State2);
  EXPECT_TRUE(cams.transitionCamera->activeSelf()) << "the close-up is on";
  EXPECT_EQ(cams.transitionCam->followOffset, car().transitionCamTransposure);
  EXPECT_FALSE(ui().canvas->enabled()) << "the menu is out of the picture";
  EXPECT_TRUE(car().isUpgrading);
  EXPECT_FALSE(state2->activeSelf()) << "the parts switch under the cloud, a moment later";

  seconds(3.3f);
  EXPECT_TRUE(state2->activeSelf());
  EXPECT_FALSE(cams.transitionCamera->activeSelf());
  EXPECT_TRUE(ui().canvas->enabled());
  EXPECT_FALSE(car().isUpgrading);
  EXPECT_EQ(store().GetBooster(CarName::level1), booster + 1);
  EXPECT_EQ(store().LoadImagesReached(CarName::level1), 0);
  EXPECT_EQ(lit(car().levelImages), 1) << "a new row";
  EXPECT_EQ(car().levelText->text, "Lvl 6");
  // The listener refers to a local counter, so it is taken off the static event before the test
  // ends.
  CarUpgradeManager::OnCarUpgrade.remove(token);

  // The next scene shows the stage from the stored level.
  loadLevel();
  EXPECT_EQ(car().carState, CarState::State2);
  const auto* again = car().gameObject().transform().find("States/State2");
  EXPECT_TRUE(again && again->gameObject().activeSelf());
}

TEST_F(UpgradesTest, EveryVehicleShowsTheStagesOfItsStoredCarLevel) {
  for (int type = 0; type < 10; ++type) {
    const std::string name = nameOf(static_cast<CarType>(type));
    SCOPED_TRACE(name);
    // Clears what the vehicle before left in the store. That also wipes the tutorial mark from
    // SetUp, so it is written again before the load.
    PlayerPrefs::deleteAll();
    PlayerPrefs::setInt("Tutorial", 1);
    PlayerPrefs::setString("ActiveCar1", name);
    PlayerPrefs::setInt("CarLevellevel1", 15);
    loadLevel();
    ASSERT_EQ(car().gameObject().name(), name);
    // A stage comes with every fifth level: 15 / 5 = 3 stages past the first, which is State4.
    // Parts add up instead of replacing each other, so State1 to State4 are all on.
    EXPECT_EQ(car().carState, CarState::State4);
    EXPECT_EQ(car().carUpgradeData.size(), 8u);
    for (int stage = 1; stage <= 8; ++stage) {
      const auto* part = car().gameObject().transform().find("States/State" + std::to_string(stage));
      ASSERT_NE(part, nullptr) << stage;
      EXPECT_EQ(part->gameObject().activeSelf(), stage <= 4) << "State" << stage;
    }
  }
}

TEST_F(UpgradesTest, AtTheTopLevelEachButtonReadsMaxAndTakesNoTaps) {
  // Car and slingshot levels are stored from 0 and shown one higher, so 15 reads "Lvl 16". The
  // coin-reward level is stored as shown, and 30 reads "Lvl 30".
  PlayerPrefs::setInt("CarLevellevel1", 15);
  PlayerPrefs::setInt("MinDraglevel1", 15);
  PlayerPrefs::setInt("RewardUpgradeReached", 30);
  PlayerPrefs::setInt("Cash", 0);
  loadLevel();
  EXPECT_EQ(car().cashText->text, "Max");
  EXPECT_FALSE(ui().carUpgradeButton->interactable);
  EXPECT_EQ(car().levelText->text, "Lvl 16");
  EXPECT_EQ(sling().cashText->text, "Max");
  EXPECT_FALSE(sling().upgradeButton->interactable);
  EXPECT_EQ(sling().levelReached->text, "Lvl 16");
  EXPECT_EQ(reward().cashText->text, "Max");
  EXPECT_FALSE(reward().upgradeButton->interactable);
  EXPECT_EQ(reward().levelReached->text, "Lvl 30");
  EXPECT_EQ(reward().multiplyerText->text, "5.18x");
  // Short of coins, but at the top: no ad face.
  EXPECT_FALSE(car().isRaD || sling().isRaD || reward().isRaD);
  // The button is not interactable, so the press must do nothing; the wait gives a wrongly started
  // upgrade time to show.
  ui().carUpgradeButton->press();
  seconds(1.5f);
  EXPECT_EQ(store().LoadCarLevel(CarName::level1), 15);
}

TEST_F(UpgradesTest, TheTutorialCarUpgradeIsFreeAndJumpsThreeLevels) {
  PlayerPrefs::setInt("Cash", 100);
  loadLevel();
  GameObject* go = GameObject::create("TutorialManager");
  auto* tutorial = go->addComponent<TutorialManager>();
  tutorial->isTutorialActive = true;
  tutorial->tutNum = 1;

  ui().carUpgradeButton->press();
  seconds(0.1f);
  // Three levels are gained at one tap, from 0 to 3, yet the global count behind the price rises
  // by just one, so the next price is that of a single upgrade.
  EXPECT_EQ(car().level, 3);
  EXPECT_EQ(car().levelText->text, "Lvl 4");
  EXPECT_EQ(lit(car().levelImages), 4);
  EXPECT_EQ(store().LoadCarLevel(CarName::level1), 3);
  EXPECT_EQ(store().LoadImagesReached(CarName::level1), 3);
  EXPECT_EQ(store().GlobalLevelCar(), 1);
  EXPECT_EQ(PlayerPrefManager::Cash(), 100);
  EXPECT_EQ(tutorial->tutNum, 1);
  // 0.1 + 4.6 = 4.7 s after the tap, past the 4.5 s after which the step changes.
  seconds(4.6f);
  EXPECT_EQ(tutorial->tutNum, 2) << "the tutorial moves on 4.5 s later";
}

TEST_F(UpgradesTest, TheTutorialSlingshotAndCoinRewardUpgradesAreFreeAndMoveTheTutorialOn) {
  PlayerPrefs::setInt("Cash", 0);
  // With these counts both upgrades would cost coins, and there are none, so the taps can succeed
  // only through the tutorial's free path.
  PlayerPrefs::setInt("GlobalLevelString", 2);
  PlayerPrefs::setInt("GlobalLevelReward", 3);
  loadLevel();
  auto* tutorial = GameObject::create("TutorialManager")->addComponent<TutorialManager>();
  tutorial->isTutorialActive = true;

  sling().upgradeButton->press();
  // Read straight after the tap with no wait: in the tutorial the slingshot and the coin reward
  // apply their upgrade at once.
  EXPECT_EQ(sling().minDrag, 1);
  EXPECT_EQ(store().LoadSlingShotProgress().minDrag, 1);
  EXPECT_EQ(lit(sling().images), 2);
  EXPECT_EQ(tutorial->tutNum, 1);
  reward().upgradeButton->press();
  EXPECT_EQ(store().RewardUpgradeReached(), 2);
  EXPECT_EQ(reward().multiplyerText->text, "0.98x");
  EXPECT_EQ(lit(reward().images), 2);
  EXPECT_EQ(tutorial->tutNum, 2);
  EXPECT_EQ(PlayerPrefManager::Cash(), 0);
  EXPECT_FALSE(tutorial->IsTutorialCompleted());
}

TEST_F(UpgradesTest, AVideoForAnUpgradeGrantsItOnceToItsOwnTrackAndTakesNoCoins) {
  // The tap in the ad face asks the ad service (the end-to-end tests watch those videos); here the
  // service's grant arrives as it does on the main loop, through the reward dispatcher.
  PlayerPrefs::setInt("GlobalLevelCar", 3);
  PlayerPrefs::setInt("GlobalLevelString", 3);
  PlayerPrefs::setInt("GlobalLevelReward", 3);
  PlayerPrefs::setInt("Cash", 50);
  loadLevel();
  ASSERT_TRUE(car().isRaD && sling().isRaD && reward().isRaD) << "all three are short";
  EXPECT_TRUE(active(ui().rAdUiSlingUpgrade));
  EXPECT_TRUE(active(ui().rAdUiRewardUpgrade));

  // Every track hears the same event and picks out its own type. This one belongs to none of them,
  // so the car level of 1 further down comes from the second raise alone.
  AdsManager::rewardUser.raise(RewardsType::LevelCompleteCash);  // another screen's video
  AdsManager::rewardUser.raise(RewardsType::CarUpgrade);
  EXPECT_EQ(store().LoadCarLevel(CarName::level1), 1);
  EXPECT_EQ(car().levelText->text, "Lvl 2");
  // A granted upgrade raises the global count like a paid one, from 3 to 4, and the analytics
  // message carries the new number.
  EXPECT_EQ(store().GlobalLevelCar(), 4);
  EXPECT_EQ(store().LoadSlingShotProgress().minDrag, 0) << "the other tracks are not paid";
  EXPECT_EQ(store().RewardUpgradeReached(), 1);
  EXPECT_EQ(designCount("RewardAd:GamePlay:Upgrade:CarUpgradeRewarded4"), 1);

  AdsManager::rewardUser.raise(RewardsType::SlingUpgrade);
  AdsManager::rewardUser.raise(RewardsType::RewardUpgrade);
  EXPECT_EQ(store().LoadSlingShotProgress().minDrag, 1);
  EXPECT_EQ(sling().levelReached->text, "Lvl 2");
  EXPECT_EQ(store().RewardUpgradeReached(), 2);
  EXPECT_EQ(reward().multiplyerText->text, "0.98x");
  // The car is still at 1 after the two other grants, so no track took a grant meant for another.
  EXPECT_EQ(store().LoadCarLevel(CarName::level1), 1);
  EXPECT_EQ(PlayerPrefManager::Cash(), 50);
}

TEST_F(UpgradesTest, AFreshSlingshotRowLightsAPictureAnUpgradeUntilTheFifthBringsABandStage) {
  PlayerPrefs::setInt("Cash", 10000);
  loadLevel();
  EXPECT_EQ(sling().levelReached->text, "Lvl 1");
  EXPECT_EQ(sling().cashText->text, "Free");
  EXPECT_EQ(lit(sling().images), 1);
  EXPECT_TRUE(sling().images[0]->gameObject().activeSelf());
  Slingshot& rig = *registry().slingshot;
  const int booster = store().GetBooster(CarName::level1);

  // Lights the rest of the row one upgrade at a time. The wait in each round lets the 1.25 s step
  // finish before the next tap.
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    sling().upgradeButton->press();
    seconds(1.3f);
    EXPECT_EQ(sling().minDrag, n);
    EXPECT_EQ(lit(sling().images), n + 1);
    EXPECT_EQ(sling().levelReached->text, "Lvl " + std::to_string(n + 1));
  }
  // The first upgrade is free and the next three cost 150 × the number already bought: 150, 300
  // and 450.
  EXPECT_EQ(PlayerPrefManager::Cash(), 10000 - 150 - 300 - 450);
  EXPECT_TRUE(sling().allImagesEnabled);
  EXPECT_FALSE(rig.stringObjectsLeft[1]->activeSelf());

  sling().upgradeButton->press();
  seconds(1.4f);
  EXPECT_TRUE(registry().cameraManager->transitionCamera->activeSelf()) << "the band stage's close-up";
  EXPECT_EQ(registry().cameraManager->transitionCam->fieldOfView, sling().camFocusFov);
  // 1.4 + 3.5 = 4.9 s after the tap: the close-up has ended, and the band, the row and the booster
  // can be read in their final state.
  seconds(3.5f);
  EXPECT_FALSE(registry().cameraManager->transitionCamera->activeSelf());
  EXPECT_EQ(sling().minDrag, 5);
  EXPECT_EQ(store().StringTextureReached(CarName::level1), 1);
  EXPECT_TRUE(rig.stringObjectsLeft[1]->activeSelf() && rig.stringObjectsRight[1]->activeSelf());
  EXPECT_EQ(lit(sling().images), 1) << "only picture 0 after a band stage";
  EXPECT_TRUE(sling().images[0]->gameObject().activeSelf());
  EXPECT_EQ(store().GetBooster(CarName::level1), booster + 1);
  const SlingShotProgress saved = store().LoadSlingShotProgress();
  EXPECT_EQ(saved.minDrag, 5);
  EXPECT_EQ(saved.maxDrag, 5);
  EXPECT_EQ(saved.upgradeCount, 1);

  // The next scene shows the same row, and the band once the slingshot is armed.
  loadLevel();
  EXPECT_EQ(sling().levelReached->text, "Lvl 6");
  EXPECT_EQ(lit(sling().images), 1);
  // The band objects are checked after the run has begun, because the slingshot shows its stored
  // stage when it is armed.
  ui().TapToStart();
  seconds(2.f);
  EXPECT_TRUE(registry().slingshot->stringObjectsLeft[1]->activeSelf());
}

TEST_F(UpgradesTest, LeavingTheSceneRightAfterAPaidUpgradeKeepsWhatTheCoinsPaidFor) {
  PlayerPrefs::setInt("Cash", 5000);
  PlayerPrefs::setInt("GlobalLevelCar", 1);
  PlayerPrefs::setInt("GlobalLevelString", 1);
  PlayerPrefs::setInt("GlobalLevelReward", 2);
  loadLevel();
  ui().carUpgradeButton->press();
  sling().upgradeButton->press();
  reward().upgradeButton->press();
  frames(1);
  // Each track charges at the tap, so the coins are already gone when the scene is left and the
  // levels have to be in the store by then too.
  EXPECT_EQ(PlayerPrefManager::Cash(), 5000 - 200 - 150 - 400);
  engine::SceneManager::get().loadScene(1);  // before the 1.25 s of their after-upgrade steps
  frames(1);
  EXPECT_EQ(PlayerPrefs::getInt("CarLevellevel1", 0), 1);
  EXPECT_EQ(PlayerPrefs::getInt("ImagesReachedlevel1", 0), 1);
  EXPECT_EQ(PlayerPrefs::getInt("MinDraglevel1", 0), 1);
  EXPECT_EQ(PlayerPrefs::getInt("GlobalLevelString", 0), 2);
  EXPECT_EQ(PlayerPrefs::getInt("RewardUpgradeReached", 1), 2);
  // Longer than the 1.25 s step, so a step surviving from the old scene would have raised the
  // levels a second time by now.
  seconds(2.f);
  EXPECT_EQ(PlayerPrefs::getInt("MinDraglevel1", 0), 1) << "and only once";
  EXPECT_EQ(PlayerPrefs::getInt("RewardUpgradeReached", 1), 2);
}

TEST_F(UpgradesTest, ACorruptStoreGivesSaneLevelsAndPricesNeverBelowNothing) {
  struct Case {
    const char* name;
    int carLevel, globalCar, minDrag, rewardLevel, globalReward;
    const char* carText;
    const char* carPrice;
    const char* slingText;
    const char* rewardText;
    const char* rewardPrice;
  };
  // Negative values read as the first level and a free price, huge ones as the top level. In the
  // last case the car is below its top with a count of 2000000000; its price does not fit an int
  // and stops at 2147483647 instead of wrapping to a negative. The reward's count of 5 gives 400 ×
  // 4 = 1600.
  for (Case c : {Case{"negative", -5, -3, -2, -4, -10, "Lvl 1", "Free", "Lvl 1", "Lvl 1", "Free"},
                 Case{"huge", 999999, 2000000000, 999, 99, 2000000000, "Lvl 16", "Max", "Lvl 16", "Lvl 30", "Max"},
                 Case{"huge count", 3, 2000000000, 0, 5, 5, "Lvl 4", "2147483647", "Lvl 1", "Lvl 5", "1600"}}) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::deleteAll();
    PlayerPrefs::setInt("Tutorial", 1);
    PlayerPrefs::setInt("Cash", 100);
    PlayerPrefs::setInt("CarLevellevel1", c.carLevel);
    PlayerPrefs::setInt("GlobalLevelCar", c.globalCar);
    PlayerPrefs::setInt("MinDraglevel1", c.minDrag);
    PlayerPrefs::setInt("RewardUpgradeReached", c.rewardLevel);
    PlayerPrefs::setInt("GlobalLevelReward", c.globalReward);
    loadLevel();
    EXPECT_EQ(car().levelText->text, c.carText);
    EXPECT_EQ(car().cashText->text, c.carPrice);
    EXPECT_EQ(sling().levelReached->text, c.slingText);
    EXPECT_EQ(reward().levelReached->text, c.rewardText);
    EXPECT_EQ(reward().cashText->text, c.rewardPrice);
    EXPECT_GE(car().price(), 0);
    EXPECT_GE(reward().price(), 0);
    // A tap never pays the player.
    ui().carUpgradeButton->press();
    reward().upgradeButton->press();
    seconds(1.5f);
    // A negative price would add coins when subtracted, so the purse may stay the same or shrink
    // but not grow.
    EXPECT_LE(PlayerPrefManager::Cash(), 100);
  }
}

TEST_F(UpgradesTest, TwoQuickCoinRewardTapsChargeTwiceAndUpgradeTwice) {
  PlayerPrefs::setInt("Cash", 1000);
  loadLevel();
  reward().upgradeButton->press();  // free
  // Unlike the car's button, this one takes a second tap while the first upgrade is still waiting
  // for its step. The price has to move on at the tap, or the second would be free as well.
  reward().upgradeButton->press();  // 400, before the first one's step
  EXPECT_EQ(PlayerPrefManager::Cash(), 600);
  seconds(1.3f);
  EXPECT_EQ(store().RewardUpgradeReached(), 3);
  EXPECT_EQ(store().GlobalLevelReward(), 3);
  EXPECT_EQ(reward().levelReached->text, "Lvl 3");
  EXPECT_EQ(lit(reward().images), 3);
}

TEST_F(UpgradesTest, TheStretchReadoutChangesOnlyWhenThePercentageDoes) {
  loadLevel();
  sling().SetStretchPercent(40);
  EXPECT_TRUE(active(sling().slingTextPercentParent));
  EXPECT_EQ(sling().slingPercentText->text, "40%");
  // A marker text shows whether the next call writes at all; setting 40% again would look the same
  // either way.
  sling().slingPercentText->text = "untouched";
  sling().SetStretchPercent(40);
  EXPECT_EQ(sling().slingPercentText->text, "untouched");
  sling().SetStretchPercent(41);
  EXPECT_EQ(sling().slingPercentText->text, "41%");
  sling().DisableStretchPercent();
  EXPECT_FALSE(active(sling().slingTextPercentParent));
}

TEST_F(UpgradesTest, AFreshCoinRewardTrackShowsItsMultiplierAndAFullRowStartsAgain) {
  PlayerPrefs::setInt("Cash", 100000);
  loadLevel();
  EXPECT_EQ(reward().levelReached->text, "Lvl 1");
  EXPECT_EQ(reward().multiplyerText->text, "0.83x");
  EXPECT_EQ(reward().cashText->text, "Free");
  EXPECT_EQ(static_cast<int>(reward().RewardMultiplyer() * 200.f), 166);
  EXPECT_EQ(lit(reward().images), 1);
  ASSERT_TRUE(reward().upgradeParticle) << "the vehicle's coin burst";
  // Compares addresses, so the particle must be the one under this vehicle and not merely one of
  // the same name.
  EXPECT_EQ(&reward().upgradeParticle->gameObject().transform(),
            car().gameObject().transform().find("Effects/rewardUpgradeParticle"));

  for (int n = 1; n <= 4; ++n) {
    reward().upgradeButton->press();
    seconds(1.3f);
  }
  EXPECT_EQ(lit(reward().images), 5);
  EXPECT_EQ(reward().levelReached->text, "Lvl 5");
  // The first of the four is free, the others cost 400, 800 and 1200.
  EXPECT_EQ(PlayerPrefManager::Cash(), 100000 - 400 - 800 - 1200);
  reward().upgradeButton->press();
  seconds(1.3f);
  EXPECT_EQ(lit(reward().images), 1) << "a full row starts again";
  // The level starts at 1 and five upgrades bring it to 6. The row restarting changes the pictures
  // but not the level.
  EXPECT_EQ(store().RewardUpgradeReached(), 6);
  EXPECT_EQ(store().GetBooster(CarName::level1), 1) << "no booster on this track";

  // Past level 27 an emptied row stays unlit.
  PlayerPrefs::setInt("RewardUpgradeReached", 27);
  // Builds a full row by hand, a count of 5 and all five picture marks, so a single tap empties
  // it. The assertion after the load makes sure the track accepted the row before the tap is
  // judged.
  PlayerPrefs::setInt("Rewards_UpgradeCountlevel1", 5);
  for (int i = 0; i < 5; ++i) PlayerPrefs::setInt("Rewards_ImageStateslevel1" + std::to_string(i), 1);
  loadLevel();
  ASSERT_TRUE(reward().allImagesEnabled);
  reward().upgradeButton->press();
  seconds(1.3f);
  EXPECT_EQ(store().RewardUpgradeReached(), 28);
  EXPECT_EQ(lit(reward().images), 0);
}

}  // namespace
}  // namespace game
