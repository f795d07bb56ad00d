#pragma once
// The panel at the end of every flight, finished level or not: pays the run's coins plus the
// coin-reward bonus, offers a rewarded payout multiplied by a swinging meter (0x to 6x), shows the
// way along the level map, raises the level number after a new level is finished, and loads the
// next attempt, looping over the level scenes past the last one.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "engine/core/Tween.h"

namespace engine {
class Button;
class Image;
class Scrollbar;
class Text;
class Transform;
}  // namespace engine

namespace game {

class Level;

class LevelComplete : public engine::Behaviour {
  ENGINE_COMPONENT(LevelComplete)
 public:
  template <typename T>
  using Ref = engine::Ref<T>;
  using GameObjectRef = engine::Ref<engine::GameObject>;

  GameObjectRef finishTitle, nextTitle, highScore, rewardParent, bonusParent, progressView;
  Ref<engine::Scrollbar> scrollSlider;
  Ref<engine::Image> progressionfill;
  Ref<engine::Image> sliderIcon;
  GameObjectRef rewardMeter;
  Ref<engine::Image> meterFill;
  std::vector<Ref<Level>> levelIcons;  // one per level scene, in build order
  GameObjectRef confettiFullScreen;
  Ref<engine::Button> collectButton, rAdcollectButton;
  Ref<engine::Text> rewardText, bonusText, totalRewardText, multiplyerTxt2;

  int rewardAmount = 0;
  float bonusAmount = 0.f;
  int totalAmount = 0;
  int rAdMultiplyer = 0;          // 0 to 6
  float sliderTargetValue = 0.f;  // share of the course reached, 0 to 1

  static inline LevelComplete* Instace = nullptr;  // the live panel

  // Map-strip layout per level of the panel's art.
  static constexpr float kStripPerLevel = 0.137f;
  static constexpr float kFillPerLevel = 0.134f;
  static constexpr float kIconPerLevel = 400.f;
  static constexpr float kLeaveDelay = 3.f;          // s after the plain payout
  static constexpr float kRewardedLeaveDelay = 2.2f;  // s after the rewarded payout
  static constexpr float kSceneLoadDelay = 1.f;       // real s behind the end transition

  bool levelFinished() const { return finished_; }  // the flight reached the finish zone
  float RewardCalculation() const;
  bool CanShowAd() const;
  void RAdShow();
  void Next();
  void RewardedCollect();

  // The rules on their own, for the panel and its tests.
  static int runReward(int globalLevelCar, int coinsCollected);
  static float bonusFor(int coinRewardLevel);
  static int multiplierFor(float meterFill);
  static bool adDue(int callCounter, int frequency);
  // Build index that level `level` loads, with `levelScenes` level scenes after the start-up one.
  static int sceneForLevel(int level, int levelScenes);
  // The one-time reset at the first loop past the last level scene: keeps the balance, the level
  // number and the vehicles unlocked so far. Does nothing once done.
  static void LoopBackWipe(int level);
  // Loads the scene of the current level number, wiping first when it loops back the first time.
  static void LoadNextScene();

  static void describe(engine::Fields& f);

 protected:
  void start() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void fixedUpdate() override;

 private:
  void Initialise();
  engine::Routine Presentation();
  engine::Routine CountUp(engine::Text* text, int amount);
  void PlainPayout();
  void LeavePanel();
  void pay(int amount, const char* itemType, engine::Transform* from);
  int bonus() const { return static_cast<int>(bonusAmount); }
  bool finished_ = false;
  bool left_ = false;
  bool paid_ = false;  // one payout per panel, plain or rewarded
  engine::TweenHandle meterTween_;
};

}  // namespace game
