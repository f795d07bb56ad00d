#pragma once
// The coin balance on the run screen: the counter, the coin burst that accompanies a payout, the
// floating "+amount" labels of coins picked up in flight, and the coin shop opener.
//
// Whoever changes the stored balance asks for the refresh: OnCashUpdateInvoke() re-reads it at
// once, CollectCash(from) plays the burst and re-reads it when the coins have flown.
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Fields.h"
#include "engine/core/Tween.h"

namespace engine {
class Image;
class RectTransform;
class Text;
class Transform;
class UiParticleEmitter;
}  // namespace engine

namespace game {

// One floating pickup label: an icon with its amount text (a child of the icon, so it moves along).
struct CoinsPool {
  engine::Ref<engine::Image> icon;
  engine::Ref<engine::Text> amount;
};

class CashHandler : public engine::Behaviour {
  ENGINE_COMPONENT(CashHandler)
 public:
  static constexpr float kCollectRefreshDelay = 2.15f;  // s of real time: the burst's coins have landed
  static constexpr float kLabelRise = 100.f;            // canvas units
  static constexpr float kLabelRiseTime = 1.f;          // s
  static constexpr float kLabelFadeTime = 1.5f;         // s

  engine::Ref<engine::Text> cashText;
  std::vector<CoinsPool> coinsPool;
  int poolTemp = 0;  // the next pool entry to use
  engine::Ref<engine::UiParticleEmitter> coinImage;
  engine::Ref<engine::RectTransform> burstTarget;  // where the burst's coins land; absent: cashText
  int burstCount = 12;
  bool canOpenShop = true;  // false from the tap to start until the player backs out to the menu

  engine::Event<> onCashUpdate;  // the balance changed: counters re-read Cash

  void OnCashUpdateInvoke() { onCashUpdate.raise(); }
  // The coin burst after a payout, from `from` (a UI element, or a scene object seen by the main
  // camera) or, without it, from the burst's resting place; the counter shows the new balance
  // kCollectRefreshDelay later, whatever the time scale.
  void CollectCash(engine::Transform* from = nullptr);
  // The burst alone, silent and without the late refresh (a reward box refreshes at once).
  void PlayCoinBurst(engine::Transform* from = nullptr);
  // A "+amount" label rising from the screen point of `position` (world); adds `amount` to the run's
  // tally. The pool's entries are used in turn, the oldest reused even while it still shows.
  void PopCoins(int amount, const engine::Vec3& position);
  // The bonus-coins panel; not while a run is under way.
  void OpenCoinsPanel();

  static void describe(engine::Fields& f);

 protected:
  void start() override;
  void onEnable() override;
  void onDisable() override;

 private:
  void refreshCounter();
  engine::Vec2 burstOrigin(engine::Transform* from);
  struct LabelLook {
    engine::Color icon, amount;  // the authored colours the labels fade to
    bool captured = false;
    engine::TweenHandle move, iconFade, amountFade;
  };
  std::vector<LabelLook> looks_;
};

}  // namespace game

namespace engine {
// A pool entry in data: {"icon": "coinsPool/label0", "amount": "coinsPool/label0/amount"}.
template <>
struct FieldCodec<game::CoinsPool> {
  static nlohmann::json write(const game::CoinsPool& e);
  static bool read(const nlohmann::json& v, game::CoinsPool& out, FieldReadContext& ctx);
};
template <>
struct ContainsRef<game::CoinsPool> : std::true_type {};
}  // namespace engine
