#pragma once
// The slingshot upgrade track of a level scene: every upgrade raises the track level `minDrag`,
// which lets the drag pull farther and launch faster and raises the launch's coins, and lights one
// more picture of the row; the upgrade after a full row is a band stage (the band changes under the
// close-up camera, the slot's booster rises). Also shows the stretch percentage while pulling.
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "game/economy/UpgradeTrack.h"

namespace engine {
class Button;
class ParticleSystem;
class Text;
}  // namespace engine

namespace game {

class SlingShotUpgradeManager : public engine::Behaviour {
  ENGINE_COMPONENT(SlingShotUpgradeManager)
 public:
  static constexpr float kLoadDelay = 0.5f;           // s after enabling
  static constexpr float kAfterUpgradeDelay = 1.25f;  // s from a paid tap to the row's step
  // Each level adds this share of the scene's drag limits and of the launch speed of a full pull.
  static constexpr float kDragGainPerLevel = 0.03f;

  int minDrag = 0;
  int maxDrag = 0;
  int upgradeCountForImage = 0;
  float camFocusFov = 90.f;  // degrees
  int maxUpgradeCount = kTopLevel;
  upgrades::Images images;
  engine::Ref<engine::Text> levelReached, cashText;
  engine::Ref<engine::Button> upgradeButton;
  bool allImagesEnabled = false;
  int startingPrice = 150;
  int startingPricePeak = 610;
  engine::Ref<engine::ParticleSystem> upgradeParticle, upgradeGearParticle;
  engine::Vec3 transitionCamTransposure{-0.11f, 11.96f, 21.f};
  engine::Ref<engine::Text> slingPercentText;
  engine::Ref<engine::GameObject> slingTextPercentParent;
  int prevStretchPercent = 1;
  int particle = 0;
  bool isUpgrading = false;
  bool isRaD = false;

  // The scale of the drag limits and of a full pull's launch speed at a slingshot level.
  // A level outside 0 … kTopLevel (a corrupt store) counts as the nearest end.
  static constexpr int kTopLevel = 15;
  static float DragScale(int level) {
    return 1.f + kDragGainPerLevel * static_cast<float>(level < 0 ? 0 : level > kTopLevel ? kTopLevel : level);
  }

  int CashNeeded();
  void UpdateState();
  void CheckRAd();
  void OnUpgradeButtonClick();
  void OnUpgradeButtonClickRAd();
  void SetStretchPercent(int val);
  void DisableStretchPercent();

  int price() const;

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  void load();
  void refresh(bool others);
  void showLevelText();
  void save();
  // The row's step; returns whether it started a band stage.
  bool rowStep();
  void afterUpgrade();
  void tutorialUpgrade();
  void lightNextPicture();
  engine::Routine bandStage();
  upgrades::PendingSteps pending_;
  int pictureCount() const { return static_cast<int>(images.size()); }
};

}  // namespace game
