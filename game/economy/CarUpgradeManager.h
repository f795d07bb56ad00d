#pragma once
// The car upgrade track of a level scene, on the play vehicle: every upgrade raises the car level of
// the scene's slot and lights one more picture of the row on the car button; a full row transforms
// the vehicle into its next stage under the close-up camera and raises the slot's booster. The
// price grows with the car upgrades of the whole game; short of coins the button offers a video.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "game/economy/UpgradeTrack.h"
#include "game/flow/GameTypes.h"

namespace engine {
class Button;
class ParticleSystem;
class Text;
class Transform;
}  // namespace engine

namespace game {

// One stage transition: what it switches on and off, and where the close-up looks.
struct CarUpgradeData {
  std::vector<engine::Ref<engine::GameObject>> objsToEnable, objsToDisable;
  engine::Ref<engine::Transform> focusPoint;  // optional

  void EnableObjects() const;
  void DisableObjects() const;
  // Nothing without objects to enable; else focusPoint, or the first object to enable.
  engine::Transform* GetFocusPoint() const;
};

class CarUpgradeManager : public engine::Behaviour {
  ENGINE_COMPONENT(CarUpgradeManager)
 public:
  static constexpr float kAfterUpgradeDelay = 1.25f;  // s from a paid tap to the row's step
  static constexpr float kNoCashNotice = 3.f;        // s
  static constexpr float kCloseUpFov = 45.f;         // degrees, the first stage's zoom

  bool hasBaseModel = false;
  CarState carState = CarState::State1;
  std::vector<CarUpgradeData> carUpgradeData;
  upgrades::Images levelImages;  // taken from the run screen
  int maxLevel = 15;             // replaced by the registry's maxCarUpgrade
  int level = 0;
  int imagesReached = 0;
  engine::Ref<engine::GameObject> car;
  engine::Ref<engine::Button> upgradeButton;           // taken from the run screen
  engine::Ref<engine::Text> levelText, cashText;        // taken from the run screen
  int startingPrice = 200;
  int startingPricePeak = 600;
  engine::Ref<engine::ParticleSystem> spark, cloud, upgrade;
  int levelForNextUpgrade = 5;
  engine::Vec3 transitionCamTransposure{-0.11f, 5.f, 10.f};
  int particle = 0;
  bool isUpgrading = false;
  bool isRaD = false;

  // Raised at every stage change (the wheel resizer listens).
  static inline engine::Event<> OnCarUpgrade;

  int CashNeeded();
  void UpdateState();
  void CheckRAd();
  void UpgradeCarOnRAd();
  void OnUpgradeButtonClick();

  // The rule of CashNeeded without its side effects.
  int price() const;

  static void describe(engine::Fields& f);

 protected:
  void start() override;
  void onDisable() override;

 private:
  // Step 1 and 2 of a refresh; `others` also refreshes the other tracks.
  void refresh(bool others);
  void showLevelText();
  void showPictures();
  void applyStages();
  void saveImagesReached();
  // One more picture; a full row starts the stage change. Returns whether it did.
  bool advanceRow();
  void startStageChange();
  void afterUpgrade();
  void tutorialUpgrade();
  engine::Routine tutorialRoutine();
  engine::Routine closeUp();
  upgrades::PendingSteps pending_;
  CarName slot_ = CarName::level1;  // the registry's, kept for saves while the scene unloads
  int pictureCount() const { return static_cast<int>(levelImages.size()); }
  bool hooked_ = false;
};

}  // namespace game

namespace engine {
// A stage in data: {"objsToEnable": ["States/State2"], "objsToDisable": [], "focusPoint": "States/State2"}.
template <>
struct FieldCodec<game::CarUpgradeData> {
  static nlohmann::json write(const game::CarUpgradeData& e);
  static bool read(const nlohmann::json& v, game::CarUpgradeData& out, FieldReadContext& ctx);
};
template <>
struct ContainsRef<game::CarUpgradeData> : std::true_type {};
}  // namespace engine
