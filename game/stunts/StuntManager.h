#pragma once
// The run's coin tally and the stunt labels. Every stunt adds 80 coins to the tally and slides a
// label in over the run screen ("Flip", "Roll"); the same stunt again while its label shows raises
// the label's multiplier, a different one sends the shown labels off at six times speed. Hoops ask
// for a scripted stunt: a full turn of the vehicle that then counts.
//
// Stunts and coin pickups add to the tally during a run; the level-end payout reads it. Every
// attempt reloads the scene, and the stunt manager starts each run from 0.
#include <map>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Tween.h"
#include "game/flow/GameTypes.h"

namespace engine {
class AudioClip;
class Transform;
}  // namespace engine

namespace game {

class StuntManager : public engine::Behaviour {
  ENGINE_COMPONENT(StuntManager)
 public:
  static constexpr int kStuntCoins = 80;
  static constexpr float kAppearVolume = 0.5f;
  // The label's slide: wait, in with an overshoot, hold, out; a replaced label leaves this much faster.
  static constexpr float kSlideDelay = 0.1f, kSlideIn = 0.5f, kHold = 1.25f, kSlideOut = 0.25f;
  static constexpr float kQuickExit = 6.f;
  static constexpr float kHoopTurn = 1.f;  // s for the hoop's full turn

  std::string stuntTextPrefab = "StuntText";  // label template
  std::map<StuntTypes, engine::Ref<engine::GameObject>> activeStunts;  // at most one label per type
  std::map<const engine::GameObject*, engine::TweenHandle> activeSequences;
  std::shared_ptr<engine::AudioClip> appearSound;

  static inline int coinsCollected = 0;  // coins earned by the current run
  // A hoop spins the vehicle (its transform) a full turn about the axis, then the stunt counts.
  static inline engine::Event<engine::Transform*, StuntDirection> PerformStuntEvent;

  void OnStuntOccurred(StuntTypes stunt);
  void PerformStunt(engine::Transform* target, StuntDirection direction);

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  void createLabel(StuntTypes stunt);
  void animate(engine::GameObject& label);
  void removeAllQuickly();
  void cleanUp(StuntTypes stunt, const engine::GameObject* label);
};

}  // namespace game
