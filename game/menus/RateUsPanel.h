#pragma once
// The rate-us panel (template "RateUsPanel") that a completed level opens before the level-complete
// panel, for a player who has not rated yet. Five stars: up to starsThreshold is a low rating (a
// thank-you notice), more opens the store page; "later" skips. Every way out opens FlightComplete.
// Switched off remotely ("showRateUs"), it hands over to FlightComplete at once, silently.
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

namespace engine {
class Button;
}

namespace game {

class RateUsPanel final : public engine::Behaviour {
  ENGINE_COMPONENT(RateUsPanel)
 public:
  static constexpr float kAdHoldOff = 3.f;  // s without ads around the store page
  static inline int starsThreshold = 2;     // the most stars that count as a low rating

  std::vector<engine::Ref<engine::Button>> stars;  // one to five, in order
  engine::Ref<engine::Button> laterButton;

  void OnClickRateNow();
  void OnClickLowerStar();
  void OnClickLater();
  // The store page of this app.
  static std::string storePage();

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  void onStar(int count);
  void leave();  // hides and removes the panel, then opens FlightComplete
  std::vector<engine::SubscriptionToken> starTokens_;
  bool marked_ = false;  // this panel set UiManager::isUIOpen
};

}  // namespace game
