// The level's end: the payout rules, the meter's multiplier, the between-levels ad count, the
// scene each level number loads, and the one-time loop-back wipe of the store.
#include <string>

#include "GameTestFixture.h"
#include "engine/platform/PlayerPrefs.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/levelend/LevelComplete.h"

namespace game {
namespace {

using engine::PlayerPrefs;

// The floor applies to the sum and the cap to the base alone, with coins added one for one. Level
// 1 with 100 coins pays 430, so its base is 330, and that base without coins is lifted to 400. At
// level 200 the base stops at 40000 and 55 coins still come on top.
TEST(LevelEndRules, RunRewardHasAFloorOfFourHundredAndACapOnTheBase) {
  struct Case {
    int carLevel, coins, expected;
  };
  // The level of 100000000 must land exactly on the cap, so a base that wrapped round an int would
  // show here. Negative levels fall back to the floor.
  for (Case c : {Case{0, 0, 400}, Case{1, 0, 400}, Case{1, 100, 430}, Case{4, 0, 1080}, Case{200, 0, 40000},
                 Case{200, 55, 40055}, Case{100000000, 0, 40000}, Case{-3, 0, 400}}) {
    SCOPED_TRACE(testing::Message() << c.carLevel << " " << c.coins);
    EXPECT_EQ(LevelComplete::runReward(c.carLevel, c.coins), c.expected);
  }
}

TEST(LevelEndRules, BonusFollowsTheCoinRewardLevelAndIsPaidTruncated) {
  EXPECT_EQ(static_cast<int>(LevelComplete::bonusFor(1)), 166);
  EXPECT_EQ(static_cast<int>(LevelComplete::bonusFor(2)), 196);
  EXPECT_EQ(static_cast<int>(LevelComplete::bonusFor(3)), 226);
}

TEST(LevelEndRules, TheMeterRunsFromNoughtToSixTimes) {
  // 0.14 and 0.16 sit on either side of the first step. A full meter stays at six and does not
  // open a seventh step.
  struct Case {
    float fill;
    int multiplier;
  };
  for (Case c : {Case{0.f, 0}, Case{0.14f, 0}, Case{0.16f, 1}, Case{0.5f, 3}, Case{0.9f, 6}, Case{1.f, 6}}) {
    SCOPED_TRACE(c.fill);
    EXPECT_EQ(LevelComplete::multiplierFor(c.fill), c.multiplier);
  }
}

TEST(LevelEndRules, TheBetweenLevelsAdComesEveryFrequencyPlusOnePasses) {
  // Default frequency 1: every second pass.
  EXPECT_FALSE(LevelComplete::adDue(1, 1));
  // The pass number must divide by the frequency plus one: 2 by 2 here, 3 by 3 for frequency 2.
  // Frequency 0 makes every pass due.
  EXPECT_TRUE(LevelComplete::adDue(2, 1));
  EXPECT_FALSE(LevelComplete::adDue(3, 1));
  EXPECT_TRUE(LevelComplete::adDue(4, 1));
  EXPECT_TRUE(LevelComplete::adDue(1, 0));
  EXPECT_TRUE(LevelComplete::adDue(7, 0));
  EXPECT_FALSE(LevelComplete::adDue(2, 2));
  EXPECT_TRUE(LevelComplete::adDue(3, 2));
}

TEST(LevelEndRules, LevelsPastTheLastSceneWrapAround) {
  struct Case {
    int level, scene;
  };
  // Past level 7 the remainder by 7 picks the scene, and a remainder of 0 becomes 1. So 13 gives
  // 6, while 14 and 15 both give 1.
  for (Case c : {Case{1, 1}, Case{7, 7}, Case{8, 1}, Case{9, 2}, Case{13, 6}, Case{14, 1}, Case{15, 1}, Case{16, 2},
                 Case{0, 1}}) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(LevelComplete::sceneForLevel(c.level, 7), c.scene);
  }
}

class LoopBackWipe : public test::FreshStore {};

TEST_F(LoopBackWipe, ResetsTheStoreOnceKeepingBalanceLevelAndUnlockedVehicles) {
  // The values differ from the defaults used in the reads below, so a lost key cannot pass for a
  // kept one.
  PlayerPrefs::setInt("Cash", 12345);
  PlayerPrefs::setInt("levelNum", 8);
  PlayerPrefs::setInt("Music", 0);
  PlayerPrefs::setInt("Haptic", 0);
  PlayerPrefs::setInt("GlobalLevelCar", 9);
  PlayerPrefs::setInt("RewardUpgradeReached", 4);
  PlayerPrefs::setFloat("RecordDistance", 321.f);
  PlayerPrefs::setInt(unlockedKey(CarType::MonsterTruck), 1);
  PlayerPrefs::setInt(unlockedKey(CarType::ShipGreen), 1);
  // A stored 0 means locked. The wipe drops the key and does not write the 0 back.
  PlayerPrefs::setInt(unlockedKey(CarType::BusWhite), 0);

  LevelComplete::LoopBackWipe(8);

  EXPECT_EQ(PlayerPrefs::getInt("Cash", 100), 12345);
  EXPECT_EQ(PlayerPrefs::getInt("levelNum", 1), 8) << "kept even if the process ends before it pauses";
  EXPECT_EQ(PlayerPrefs::getInt("LvlsReset", 0), 1);
  EXPECT_EQ(PlayerPrefs::getInt("isFirstLaunch", 1), 0);
  EXPECT_FALSE(PlayerPrefs::hasKey("Music"));
  EXPECT_FALSE(PlayerPrefs::hasKey("Haptic"));
  EXPECT_FALSE(PlayerPrefs::hasKey("GlobalLevelCar"));
  EXPECT_FALSE(PlayerPrefs::hasKey("RewardUpgradeReached"));
  EXPECT_FALSE(PlayerPrefs::hasKey("RecordDistance"));
  EXPECT_EQ(PlayerPrefs::getInt(unlockedKey(CarType::MonsterTruck), 0), 1);
  EXPECT_EQ(PlayerPrefs::getInt(unlockedKey(CarType::ShipGreen), 0), 1);
  EXPECT_FALSE(PlayerPrefs::hasKey(unlockedKey(CarType::BusWhite)));

  // Once per installation.
  PlayerPrefs::setInt("Music", 0);
  PlayerPrefs::setInt("Cash", 7);
  // Level 15 must not reach the store: levelNum stays at 8.
  LevelComplete::LoopBackWipe(15);
  EXPECT_EQ(PlayerPrefs::getInt("Music", 1), 0);
  EXPECT_EQ(PlayerPrefs::getInt("Cash", 100), 7);
  EXPECT_EQ(PlayerPrefs::getInt("levelNum", 1), 8);
}

}  // namespace
}  // namespace game
