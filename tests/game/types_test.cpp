// Shared enumerations by name (what the store and resources hold) and the event hub.
#include <gtest/gtest.h>

#include "game/flow/EventManager.h"
#include "game/flow/GameTypes.h"

namespace game {
namespace {

// Checks a table both ways, number to name and name to number, for one enumeration. The final size
// check fails when an enumerator is added without a row here, so the tables have to grow together
// with the enumerations.
template <typename E>
void expectNames(const std::vector<std::pair<int, const char*>>& table) {
  for (const auto& [number, name] : table) {
    auto value = static_cast<E>(number);
    EXPECT_EQ(nameOf(value), name) << number;
    E parsed{};
    ASSERT_TRUE(engine::parseEnum(name, parsed)) << name;
    EXPECT_EQ(parsed, value) << name;
  }
  EXPECT_EQ(std::size(engine::EnumNames<E>::entries), table.size());
}

// Numbers and names are both fixed here because data already stored refers to them. Renaming or
// renumbering an entry would make old values unreadable or give them another meaning; new entries
// need unused numbers.
TEST(GameTypes, ValuesAndNamesAreThoseTheStoreAndResourcesUse) {
  expectNames<CarType>({{0, "CarRed"}, {1, "TruckYellow"}, {2, "MonsterTruck"}, {3, "TruckGreen"}, {4, "TruckWhite"},
                        {5, "BusWhite"}, {6, "TruckBlue"}, {7, "CarGreen"}, {8, "CarBlue"}, {9, "ShipGreen"}});
  expectNames<CarName>({{0, "level1"}, {1, "level2"}, {2, "level3"}, {3, "level4"}, {4, "level5"}, {5, "level6"}, {6, "level7"}});
  expectNames<CarState>({{0, "State1"}, {1, "State2"}, {2, "State3"}, {3, "State4"}, {4, "State5"}, {5, "State6"},
                         {6, "State7"}, {7, "State8"}});
  expectNames<HapticTypes>({{0, "Selection"}, {1, "Success"}, {2, "Warning"}, {3, "Failure"}, {4, "LightImpact"},
                            {5, "MediumImpact"}, {6, "HeavyImpact"}});
  expectNames<StuntTypes>({{-1, "None"}, {0, "BackFlip"}, {1, "FrontFlip"}, {2, "BarrelRoll"}});
  expectNames<StuntDirection>({{0, "X"}, {1, "Y"}, {2, "Z"}});
  expectNames<RewardsType>({{-1, "None"}, {0, "CarUpgrade"}, {1, "RewardUpgrade"}, {2, "SlingUpgrade"},
                            {3, "BoosterUpgrade"}, {4, "LevelCompleteCash"}, {5, "CarSelection"}, {6, "CoinBonus"},
                            {7, "BonusCar"}, {8, "BoostOffer"}, {9, "BoostCollect"}});
  // Number 10 is an entry of its own, which keeps UI_DailyRewards at 11.
  expectNames<UiPannels>({{0, "FlightComplete"}, {1, "LevelComplete"}, {2, "Settings"}, {3, "Pause"}, {4, "RateUsPanel"},
                          {5, "UI_CoinsPanel"}, {6, "UI_CarBonus"}, {7, "UI_BoostBonus"}, {8, "UI_MapSelection"},
                          {9, "UI_Customization"}, {10, "Reserved"}, {11, "UI_DailyRewards"}});
  expectNames<Audios>({{0, "RopeStretch"}, {1, "CarFly"}, {2, "CarLaunch"}, {3, "CarCrash"}, {4, "Flag"}, {5, "Cash"},
                       {6, "UiClick"}, {7, "RewardUpgrade"}, {8, "CarUpgrade"}, {9, "StringUpgrade"},
                       {10, "UpgradeSound"}, {11, "LevelComplete"}, {12, "Scream"}, {13, "Gear"}, {14, "CarRelease"},
                       {15, "FlagPopUp"}, {16, "WaterSplash"}, {17, "Booster"}, {18, "Success"}, {19, "NextLevel"},
                       {20, "Tick"}, {21, "CoinCollect"}, {22, "Slider"}, {23, "Skid"}, {24, "PartsBreaking"},
                       {25, "UpgradeBtn"}, {26, "SingleCoin"}, {27, "Hoop"}, {28, "BoostCollect"}});
}

TEST(GameTypes, VehicleNamesParseExactlyUnlessAskedToIgnoreCase) {
  // Starts from a known value so the checks can show that a failed parse leaves its output
  // untouched.
  CarType car = CarType::CarRed;
  EXPECT_FALSE(engine::parseEnum("monstertruck", car));
  EXPECT_EQ(car, CarType::CarRed);
  // The trailing space makes this a different name: parsing does not trim.
  EXPECT_FALSE(engine::parseEnum("CarRed ", car));
  EXPECT_TRUE(engine::parseEnum("monstertruck", car, true));
  EXPECT_EQ(car, CarType::MonsterTruck);
  // Paint numbers 7 to 9 do not exist.
  EXPECT_FALSE(engine::enumFromInt<VehiclePaintColors>(8).has_value());
  // A number in the gap gives an empty optional instead of a value without a name, so callers have
  // to test the result before using it.
  EXPECT_EQ(nameOf(VehiclePaintColors::TruckDefault), "TruckDefault");
}

// Counts its calls, so a test can tell how many raises reached each subscriber.
struct Listener {
  int jumps = 0;
  void onJump() { ++jumps; }
};

TEST(EventManagerTest, SubscribersAddAndRemoveThemselvesAndAnEmptyListIsSkipped) {
  // The events are static and shared by the whole test program, so listeners from elsewhere are
  // dropped first.
  EventManager::clearAll();
  EventManager::OnJump.raise();  // nobody listens: nothing happens
  Listener a, b;
  EventManager::OnJump.add(&a, &Listener::onJump);
  EventManager::OnJump.add(&b, &Listener::onJump);
  EventManager::OnJump.raise();
  // Removal goes by object and method together: b is subscribed with the same method and stays.
  EventManager::OnJump.remove(&a, &Listener::onJump);
  EventManager::OnJump.raise();
  // The first raise had no listeners. Of the other two, a heard the one before its removal and b
  // heard both.
  EXPECT_EQ(a.jumps, 1);
  EXPECT_EQ(b.jumps, 2);
  // Both listeners are locals, so the event must let go of them before the test returns.
  EventManager::clearAll();
  EXPECT_TRUE(EventManager::OnJump.empty());
}

}  // namespace
}  // namespace game
