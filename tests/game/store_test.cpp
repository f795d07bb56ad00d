// The progress store: every key's default on a fresh store, and the encodings (booleans, arrays,
// enumerations by name, composed keys) through the real store file.
#include <functional>

#include "GameTestFixture.h"
#include "engine/core/Fields.h"
#include "game/economy/Constants.h"
#include "game/economy/PlayerPrefManager.h"
#include "game/economy/StoreValues.h"
#include "game/economy/UserPrefs.h"

namespace game {
namespace {

using engine::PlayerPrefs;
using nlohmann::json;

// Checks the saved progress from both sides: values written through PlayerPrefManager and
// UserPrefs are read back as raw PlayerPrefs keys, and raw keys are planted to see how the typed
// readers take them. Each test starts from the fresh store of the base fixture and gets a
// PlayerPrefManager at once. Where it matters that data has left memory, the rows of prefs.db are
// counted as well. UserPrefs is a single live instance with some static state, so the tests that
// follow its life destroy it and run a frame to let it go.
class StoreTest : public test::FreshStore {
 protected:
  PlayerPrefManager* prefs = nullptr;
  void SetUp() override {
    FreshStore::SetUp();
    prefs = engine::GameObject::create("PlayerPrefManager")->addComponent<PlayerPrefManager>();
  }
  // Not part of SetUp because creating a UserPrefs writes isFirstLaunch, which would spoil the
  // test that expects an empty store.
  UserPrefs* makeUserPrefs() { return engine::GameObject::create("UserPrefs")->addComponent<UserPrefs>(); }
};

TEST_F(StoreTest, EveryKeyReadsItsDefaultOnAFreshStoreWithoutCreatingIt) {
  const auto& p = *prefs;
  struct Case {
    const char* what;
    // Numbers, booleans and string comparisons all convert to double, so one loop can check them.
    // Text defaults are written as a comparison that should give 1.
    std::function<double()> read;
    double expected;
  };
  std::vector<Case> cases = {
      {"Cash", [&] { return p.Cash(); }, 100},
      {"GlobalLevelCar", [&] { return p.GlobalLevelCar(); }, 0},
      {"GlobalLevelString", [&] { return p.GlobalLevelString(); }, 0},
      {"GlobalLevelReward", [&] { return p.GlobalLevelReward(); }, 1},
      {"RewardUpgradeReached", [&] { return p.RewardUpgradeReached(); }, 1},
      {"RecordDistance", [&] { return p.RecordDistance(); }, 0},
      {"Music", [&] { return p.Music(); }, 1},
      {"Sound", [&] { return p.Sound(); }, 1},
      {"Haptic", [&] { return p.Haptic(); }, 1},
      {"Tutorial", [&] { return p.Tutorial(); }, 0},
      {"ActiveCar default is the registry type",
       [&] { return p.ActiveCarInScene(CarType::MonsterTruck) == "MonsterTruck"; }, 1},
      {"SlingShot track", [&] {
         // Folds the whole track into one number: drags, upgrade count and the images marked true.
         // Any of them being set moves the sum away from 0.
         SlingShotProgress s = p.LoadSlingShotProgress();
         return s.minDrag + s.maxDrag + s.upgradeCount + std::count(s.imageStates.begin(), s.imageStates.end(), true);
       }, 0},
  };
  for (int i = 0; i < 7; ++i) {
    // The slot is captured by value because the readers run after this loop, when the loop's own
    // variable no longer exists.
    auto slot = static_cast<CarName>(i);
    cases.push_back({"CarLevel", [&, slot] { return p.LoadCarLevel(slot); }, 0});
    cases.push_back({"ImagesReached", [&, slot] { return p.LoadImagesReached(slot); }, 0});
    cases.push_back({"Booster", [&, slot] { return p.GetBooster(slot); }, 1});
    cases.push_back({"StringTextureReached", [&, slot] { return p.StringTextureReached(slot); }, 0});
    cases.push_back({"Rewards", [&, slot] {
                       // The number of image states is chosen by the caller here, while the
                       // slingshot track above takes no count.
                       RewardProgress r = p.LoadRewardProgress(4, slot);
                       return r.upgradeCount + std::count(r.imageStates.begin(), r.imageStates.end(), true);
                     }, 0});
  }
  for (int i = 0; i < 10; ++i) {
    // Car types have their own range of ten and key their data by car, apart from the seven level
    // slots above.
    auto car = static_cast<CarType>(i);
    cases.push_back({"isUnlocked", [&, car] { return p.GetCarUnlockState(car); }, 0});
    cases.push_back({"CarAdsWatched", [&, car] { return p.GetCarAdsCount(car); }, 0});
  }
  // Runs every reader before the store is inspected, so a getter that saved its default would show
  // up in the next check.
  for (const Case& c : cases) EXPECT_EQ(c.read(), c.expected) << c.what;
  EXPECT_TRUE(PlayerPrefs::entries().empty()) << "a read created a key";

  // Creating the preferences records the first launch, and nothing else.
  UserPrefs& probe = *makeUserPrefs();
  // The same table is reused for the readers of UserPrefs. GetValue takes its fallback from the
  // caller, and the fallback's type, number, boolean or text, decides how the key is read.
  cases = {
      {"ShopTutorial", [&] { return probe.IsShopTutorialCompleted(); }, 0},
      {"BoosterTutorial", [&] { return probe.IsBoosterTutorialCompleted(); }, 0},
      {"TutorialStep", [&] { return probe.GetValue("TutorialStep", 0); }, 0},
      {"boostTutorial", [&] { return probe.isBoostTutorialDone(); }, 0},
      {"boosterCount", [&] { return probe.boostCount(); }, 0},
      {"boostCollectTutorial", [&] { return probe.boostCollectTutorial(); }, 1},
      {"carBonusInterval", [&] { return probe.carBonusInterval(); }, 4},
      {"boostBonusInterval", [&] { return probe.boostBonusInterval(); }, 6},
      {"ClaimedRewardDay", [&] { return probe.GetValue("ClaimedRewardDay", 0); }, 0},
      {"LvlsReset", [&] { return probe.GetValue("LvlsReset", false); }, 0},
      {"LastClaimDate absent", [&] { return probe.GetValue("LastClaimDate", "none") == "none"; }, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(), c.expected) << c.what;
  // Asserted, since the next line reads the first entry.
  ASSERT_EQ(PlayerPrefs::entries().size(), 1u);
  EXPECT_EQ(PlayerPrefs::entries()[0].key, "isFirstLaunch");
}

TEST_F(StoreTest, UserPrefsLoadsDefaultsAndTheFirstLaunchFlagFlipsInTheStoreOnly) {
  UserPrefs* first = makeUserPrefs();
  EXPECT_EQ(UserPrefs::Instance(), first);
  EXPECT_EQ(first->currentLevelNum, 1);
  EXPECT_FALSE(first->isRateUsDone);
  EXPECT_EQ(UserPrefs::GDPRConsentStatus, -1);
  // The object keeps true for the whole first run while the store already holds 0, so the next
  // launch reads false. The fallback 7 could not be mistaken for the written 0.
  EXPECT_TRUE(first->isFirstLaunch);
  EXPECT_EQ(PlayerPrefs::getInt("isFirstLaunch", 7), 0) << "written during the first launch";

  // A second copy in the same process goes away; the live one keeps its state.
  engine::Ref<UserPrefs> copy = makeUserPrefs();
  // The duplicate is gone by the end of this frame, and Instance() still points to the first one.
  engine.frame(1 / 60.f);
  EXPECT_EQ(UserPrefs::Instance(), first);
  EXPECT_FALSE(copy) << "the second copy destroys its object";

  // These are plain fields, so changing them does not touch the store; the pause notice further
  // down is what writes them.
  first->currentLevelNum = 4;
  first->isRateUsDone = true;
  UserPrefs::GDPRConsentStatus = 3;
  // The stored level still reads as 1 although the field says 4.
  EXPECT_EQ(PlayerPrefs::getInt("levelNum", 1), 1) << "the level number waits for pause or quit";
  engine.notifyPause(true);
  // The pause reaches the file, not only the memory of the store.
  EXPECT_EQ(engine::test::rowsWithKey(dir / "prefs.db", "levelNum"), 1);
  EXPECT_EQ(PlayerPrefs::getInt("levelNum", 1), 4);
  EXPECT_EQ(PlayerPrefs::getInt("RateUsDone", 0), 1);
  EXPECT_EQ(PlayerPrefs::getInt("gdpr_consent", 0), 3);

  // The next launch.
  engine::GameObject::destroy(&first->gameObject());
  // Destruction takes effect with the frame, and Instance() is null after it.
  engine.frame(1 / 60.f);
  EXPECT_EQ(UserPrefs::Instance(), nullptr);
  // A static outlives the object, so it is reset by hand to imitate a new process; otherwise the 3
  // checked below could be left over and not loaded.
  UserPrefs::GDPRConsentStatus = -1;
  UserPrefs* second = makeUserPrefs();
  EXPECT_FALSE(second->isFirstLaunch);
  EXPECT_EQ(second->currentLevelNum, 4);
  EXPECT_TRUE(second->isRateUsDone);
  EXPECT_EQ(UserPrefs::GDPRConsentStatus, 3);
  // Leaves no live instance behind for whatever runs next.
  engine::GameObject::destroy(&second->gameObject());
  engine.frame(1 / 60.f);
}

TEST_F(StoreTest, BooleansReadTrueOnlyForAStoredOne) {
  UserPrefs& probe = *makeUserPrefs();
  // 2 and -1 are the telling cases: a plain test for non-zero would read them as true.
  for (int stored : {0, 1, 2, -1}) {
    PlayerPrefs::setInt("CarRed,isUnlocked", stored);
    PlayerPrefs::setInt("ShopTutorial", stored);
    PlayerPrefs::setInt("flag", stored);
    // The key is the prefix, the slot name level1 and the index 0, not a slot called level10. It
    // also shows that the slingshot slot is level1 until it is set.
    PlayerPrefs::setInt("ImageStatelevel10", stored);
    EXPECT_EQ(prefs->GetCarUnlockState(CarType::CarRed), stored == 1) << stored;
    EXPECT_EQ(probe.IsShopTutorialCompleted(), stored == 1) << stored;
    // The fallback is true, yet a stored 0, 2 or -1 reads false: the fallback counts only when the
    // key is missing.
    EXPECT_EQ(probe.GetValue("flag", true), stored == 1) << stored;
    EXPECT_EQ(prefs->LoadSlingShotProgress().imageStates[0], stored == 1) << stored;
  }
  // The default goes to the store as 1 or 0; a float stored under a bool key is not a 1.
  EXPECT_TRUE(probe.GetValue("absent", true));
  EXPECT_FALSE(probe.GetValue("absent", false));
  // Replaces the -1 left by the last round of the loop with a value of another type.
  PlayerPrefs::setFloat("flag", 1.0f);
  EXPECT_FALSE(probe.GetValue("flag", false));

  probe.SetValue("written", true);
  // The fallback 9 is neither of the two encodings, so a missing key cannot pass for a written
  // one.
  EXPECT_EQ(PlayerPrefs::getInt("written", 9), 1);
  probe.SetValue("written", false);
  EXPECT_EQ(PlayerPrefs::getInt("written", 9), 0);
  prefs->SetCarUnlocked(CarType::CarRed);
  EXPECT_EQ(PlayerPrefs::getInt("CarRed,isUnlocked", 0), 1);
}

TEST_F(StoreTest, ComposedKeysAreThePrefixAndTheValueName) {
  // Mind the argument order: the level and image savers take the value first and the slot second,
  // while SetBooster, SetCarAdsCount and setStringTextureReached take the slot or car first.
  prefs->SaveCarLevel(3, CarName::level3);
  prefs->SaveImagesReached(2, CarName::level7);
  prefs->SetBooster(CarName::level1, 5);
  prefs->SetCarAdsCount(CarType::ShipGreen, 2);
  prefs->setStringTextureReached(CarName::level4, 6);
  prefs->SetCarUnlocked(CarType::BusWhite);
  prefs->setActiveCarInScene("TruckBlue");
  std::vector<std::pair<std::string, int>> expected = {
      {"CarLevellevel3", 3}, {"ImagesReachedlevel7", 2}, {"Boosterlevel1", 5},
      {"CarAdsWatchedShipGreen", 2}, {"StringTextureReachedlevel4", 6}, {"BusWhite,isUnlocked", 1}};
  // The fallback -99 is not among the expected values, so a key spelled differently fails instead
  // of matching by chance.
  for (const auto& [key, value] : expected) EXPECT_EQ(PlayerPrefs::getInt(key, -99), value) << key;
  // No scene was loaded by index, so the active scene's build index is what the key carries.
  int index = engine::SceneManager::get().activeScene().buildIndex();
  EXPECT_EQ(PlayerPrefs::getString("ActiveCar" + std::to_string(index)), "TruckBlue");
  // The stored name wins over the CarRed passed as the default.
  EXPECT_EQ(prefs->ActiveCarInScene(CarType::CarRed), "TruckBlue");
  EXPECT_EQ(prefs->LoadCarLevel(CarName::level3), 3);
  // A neighbouring slot stays at its default, so the slot name really is part of the key.
  EXPECT_EQ(prefs->LoadCarLevel(CarName::level2), 0);

  // This key is built the other way round, with the car's name first and the fixed part after it.
  EXPECT_EQ(unlockedKey(CarType::CarRed), "CarRed,isUnlocked");
  EXPECT_EQ(tryKey(12), "try_Lvl_12");
  // Every occurrence of the placeholder is replaced, not just the first.
  EXPECT_EQ(store::format("{0}-{0}", "x"), "x-x");
  // The comma belongs to the constant; the item's name follows it directly, as in
  // CarRedPaint,CarColor2.
  EXPECT_EQ(std::string(Skyvane::Scripts::Utility::Constants::VEHICLE_PAINT_PREF), "Paint,");
  // Saves marked as flushed are in the file at once.
  EXPECT_EQ(engine::test::rowsWithKey(dir / "prefs.db", "CarLevellevel3"), 1);
}

TEST_F(StoreTest, SlingShotTrackFollowsItsOwnSlotAndReadsFiveStates) {
  // The slingshot calls take no slot argument: this field chooses the slot for both saving and
  // loading.
  prefs->carNameForSling = CarName::level2;
  // Saves six states on purpose: all six get a key, but loading returns five.
  prefs->SaveSlingShotProgress(4, 9, 3, {true, false, true, true, false, true});
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(PlayerPrefs::hasKey("ImageStatelevel2" + std::to_string(i))) << i;
  EXPECT_EQ(PlayerPrefs::getInt("MinDraglevel2"), 4);
  EXPECT_EQ(PlayerPrefs::getInt("MaxDraglevel2"), 9);
  EXPECT_EQ(PlayerPrefs::getInt("UpgradeCountlevel2"), 3);
  // Slot level2 with index 5, the sixth state, which has reached the file even though loading
  // skips it.
  EXPECT_EQ(engine::test::rowsWithKey(dir / "prefs.db", "ImageStatelevel25"), 1);

  SlingShotProgress s = prefs->LoadSlingShotProgress();
  // The sixth state, a stored true, is left out.
  EXPECT_EQ(s.imageStates, (std::vector<bool>{true, false, true, true, false}));
  EXPECT_EQ(s.carName, CarName::level2);
  EXPECT_EQ(s.minDrag, 4);

  // Another scene's store naming the same slot shares the track.
  auto* other = engine::GameObject::create("other")->addComponent<PlayerPrefManager>();
  other->carNameForSling = CarName::level2;
  // This component saved nothing itself, so the 9 comes from the shared store and not from a field
  // of the first one.
  EXPECT_EQ(other->LoadSlingShotProgress().maxDrag, 9);
  other->carNameForSling = CarName::level5;
  EXPECT_EQ(other->LoadSlingShotProgress().maxDrag, 0);
}

TEST_F(StoreTest, RewardTrackReadsAsManyStatesAsAsked) {
  // Here the slot is an argument, and carNameForSling plays no part.
  prefs->SaveRewardProgress(2, {false, true, true}, CarName::level6);
  EXPECT_EQ(PlayerPrefs::getInt("Rewards_UpgradeCountlevel6"), 2);
  EXPECT_EQ(PlayerPrefs::getInt("Rewards_ImageStateslevel61"), 1);
  // Three states are stored and five are asked for; the two without a key read as false.
  EXPECT_EQ(prefs->LoadRewardProgress(5, CarName::level6).imageStates,
            (std::vector<bool>{false, true, true, false, false}));
  // Asking for fewer than were stored cuts the list to the first two.
  EXPECT_EQ(prefs->LoadRewardProgress(2, CarName::level6).imageStates, (std::vector<bool>{false, true}));
  // A negative count gives an empty list.
  EXPECT_TRUE(prefs->LoadRewardProgress(-1, CarName::level6).imageStates.empty());
}

TEST_F(StoreTest, StoreOwnershipTestGivesTheValueZeroItemAndIgnoresCaseOfTheStoredName) {
  UserPrefs& probe = *makeUserPrefs();
  // The item with value zero counts as owned with nothing stored. For paints and wings that is
  // Default, for tyres None; TruckDefault is a separate paint and has to be bought.
  EXPECT_TRUE(probe.IsBoughtPaint("CarRed", "Default"));
  EXPECT_FALSE(probe.IsBoughtPaint("CarRed", "CarColor2"));
  EXPECT_FALSE(probe.IsBoughtPaint("TruckBlue", "TruckDefault"));
  EXPECT_TRUE(probe.IsBoughtTyre("CarRed", "None"));
  EXPECT_TRUE(probe.IsBoughtWing("CarRed", "Default"));

  // The key is car, category with its comma, and item. The stored text is compared too, here in
  // lower case to show that its case does not matter.
  PlayerPrefs::setString("CarRedPaint,CarColor2", "carcolor2");
  // The stored text may also be the whole key and not just the item's name.
  PlayerPrefs::setString("CarRedTyre,Type3", "CarRedTyre,Type3");
  // A key that exists but holds an unknown name does not count as bought.
  PlayerPrefs::setString("CarRedWings,Type1", "NotAWing");
  EXPECT_TRUE(probe.IsBoughtPaint("CarRed", "CarColor2"));
  // Leniency about case applies to the stored text only; the name passed in must match exactly.
  EXPECT_FALSE(probe.IsBoughtPaint("CarRed", "carcolor2")) << "the asked name must be canonical";
  EXPECT_TRUE(probe.IsBoughtTyre("CarRed", "Type3"));
  EXPECT_FALSE(probe.IsBoughtWing("CarRed", "Type1"));
  EXPECT_FALSE(probe.IsBoughtWing("CarRed", "Type9"));
}

TEST_F(StoreTest, FieldTablesShowTheDataModel) {
  prefs->carNameForSling = CarName::level4;
  json p = engine::componentTypeOf<PlayerPrefManager>().toJson(prefs);
  // Enumerations appear in the table by name, not as a number.
  EXPECT_EQ(p["carNameForSling"], "level4");

  UserPrefs* u = makeUserPrefs();
  json fields = engine::componentTypeOf<UserPrefs>().toJson(u);
  // Static values such as GDPRConsentStatus must be listed beside the ordinary members.
  for (const char* name : {"GDPRConsentStatus", "remoteValueForAdsLvl1", "remoteValueForAdsLvl5", "callCounterForAds",
                           "autoAdInterval", "hikeStartLevel", "canShowBannerAd", "canShowRateUs", "canShowAppOpenAd",
                           "canShowImmersiveAds", "canShowDoublerAd", "showDirectInterstitialAd", "priceHikeEnabled",
                           "admobBackfill", "adLoadDelay", "currentLevelNum", "isRateUsDone", "isFirstLaunch"})
    EXPECT_TRUE(fields.contains(name)) << name;
  // No one has set these three, so they show the defaults of a new UserPrefs.
  EXPECT_EQ(fields["autoAdInterval"], 200);
  EXPECT_EQ(fields["adLoadDelay"], 10.0);
  EXPECT_EQ(fields["canShowRateUs"], true);

  // Searching backwards from position 0 can match only at the very start, so this tests the
  // prefix. The size check then makes sure that something follows it.
  EXPECT_EQ(UserPrefs::ANDROID_RATEUS_LINK().rfind("market://details?id=", 0), 0u);
  EXPECT_GT(UserPrefs::ANDROID_RATEUS_LINK().size(), std::string("market://details?id=").size());
  engine::GameObject::destroy(&u->gameObject());
  engine.frame(1 / 60.f);
}

}  // namespace
}  // namespace game
