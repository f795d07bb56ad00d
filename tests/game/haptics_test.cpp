// Haptics go through only while the stored switch is not 0, read again at every request.
#include "GameTestFixture.h"
#include "engine/platform/Haptics.h"
#include "game/feedback/VibrationManager.h"

namespace game {
namespace {

using engine::Haptics;
using engine::HapticKind;
using engine::PlayerPrefs;

// The haptics history is static and outlives a test, so it is emptied before each one; otherwise
// the exact lists and indices compared below would include earlier requests.
class HapticsTest : public test::FreshStore {
 protected:
  void SetUp() override {
    FreshStore::SetUp();
    Haptics::clearHistory();
  }
};

TEST_F(HapticsTest, TheStoredSwitchIsReadAtEveryRequest) {
  VibrationManager* v = VibrationManager::Instance();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->gameObject().name(), "VibrationManager");
  EXPECT_EQ(VibrationManager::Instance(), v);

  v->PlayHaptics(HapticTypes::LightImpact);  // fresh store: on
  PlayerPrefs::setInt("Haptic", 0);
  // Both requests made while the switch is 0 must leave no trace, so five requests end as three
  // history entries, in the order they were made.
  v->PlayHapticSuccess();
  v->PlayHaptics(HapticTypes::HeavyImpact);
  PlayerPrefs::setInt("Haptic", 2);  // anything but 0 lets requests through
  v->PlayHapticFailure();
  PlayerPrefs::setInt("Haptic", 1);
  v->PlayHaptics(HapticTypes::Selection);

  std::vector<HapticKind> played;
  for (const auto& e : Haptics::history()) played.push_back(e.kind);
  EXPECT_EQ(played, (std::vector<HapticKind>{HapticKind::LightImpact, HapticKind::Failure, HapticKind::Selection}));
}

TEST_F(HapticsTest, EveryKindReachesTheFacilityAsItself) {
  VibrationManager* v = VibrationManager::Instance();
  // The casts tie the two enums together by number: values 0 to 6 must mean the same kind in both,
  // so reordering either one breaks this test.
  for (int i = 0; i <= 6; ++i) v->PlayHaptics(static_cast<HapticTypes>(i));
  // Stops here on a wrong count, because the loop below indexes seven entries.
  ASSERT_EQ(Haptics::history().size(), 7u);
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(static_cast<int>(Haptics::history()[i].kind), i);
}

}  // namespace
}  // namespace game
