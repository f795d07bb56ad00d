#pragma once
// Hands each rewarded video's reward to the screen that asked for it, by reward kind.
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "game/flow/GameTypes.h"

namespace game {

class UserRewards : public engine::Behaviour {
  ENGINE_COMPONENT(UserRewards)
 public:
  CarType carType = CarType::CarRed;  // set by the shop before it asks for a video
  engine::Event<CarType> onCarSelection;

  static inline UserRewards* Instance = nullptr;

  void RewardUser(RewardsType reward);

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
};

}  // namespace game
