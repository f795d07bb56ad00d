#pragma once
// The coin-reward upgrade track of a level scene: its level (1 to 30) sets the bonus multiplier of
// every run's payout, shown on the button; each upgrade lights one more picture of the row and a
// full row only starts it again. The price ignores the remote price hike.
#include "engine/core/Behaviour.h"
#include "game/economy/UpgradeTrack.h"

namespace engine {
class Button;
class ParticleSystem;
class Text;
}  // namespace engine

namespace game {

class RewardsUpgrade : public engine::Behaviour {
  ENGINE_COMPONENT(RewardsUpgrade)
 public:
  static constexpr int maxUpgradeCount = 30;
  static constexpr float multiplyer = 0.15f;
  static constexpr float kRefreshDelay = 0.3f;        // s after the scene starts
  static constexpr float kAfterUpgradeDelay = 1.25f;  // s from a paid tap to the row's step

  int upgradeReached = 1;
  int upgradeCountForImage = 0;
  upgrades::Images images;
  engine::Ref<engine::Text> levelReached, cashText;
  engine::Ref<engine::Button> upgradeButton;
  bool allImagesEnabled = false;
  int basePrice = 400;
  int _startingPricePeak = 620;
  engine::Ref<engine::ParticleSystem> upgradeParticle;
  engine::Ref<engine::Text> multiplyerText;
  int particle = 0;
  bool isRaD = false;

  // The payout's bonus multiplier at a level: 0.83 at level 1, 5.18 at level 30.
  static float MultiplierFor(int level) {
    return (static_cast<float>(level) - 0.8f) * multiplyer + 0.8f;
  }
  float RewardMultiplyer() const { return MultiplierFor(upgradeReached); }

  int CashNeeded();
  void UpdateState();
  void CheckRAd();
  void OnUpgradeButtonClick();
  void OnUpgradeButtonClickRAd();

  int price() const;

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
  void start() override;

 private:
  void refresh(bool others);
  void showLevelText();
  void showMultiplier();
  void saveRow();
  void rowStep();
  void lightNextPicture();
  void afterUpgrade();
  void tutorialUpgrade();
  upgrades::PendingSteps pending_;
  int pictureCount() const { return static_cast<int>(images.size()); }
};

}  // namespace game
