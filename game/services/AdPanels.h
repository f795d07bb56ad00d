#pragma once
// What the ad service puts on the screen: the local network's "video" (a full-screen picture with a
// countdown, then a close button; "Skip" closes it early and earns nothing) and the busy spinner.
// Both run in real time: game time stands still while an ad shows.
#include "engine/core/Behaviour.h"

namespace engine {
class Button;
class GameObject;
class Text;
}  // namespace engine

namespace game {

class AdVideoPanel final : public engine::Behaviour {
  ENGINE_COMPONENT(AdVideoPanel)
 public:
  engine::Ref<engine::GameObject> panel;      // the full-screen video, shown while an ad is on
  engine::Ref<engine::Text> countdownText;    // "Reward in 3" / "Ad ends in 3"
  engine::Ref<engine::Text> kindText;         // "REWARDED VIDEO" / "ADVERTISEMENT"
  engine::Ref<engine::Button> closeButton;    // appears at the end
  engine::Ref<engine::Button> skipButton;     // closes early, until the end

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void onDestroy() override;
  void lateUpdate() override;

 private:
  void close();
};

// Turns its object about the screen's axis, in real time.
class AdSpinner final : public engine::Behaviour {
  ENGINE_COMPONENT(AdSpinner)
 public:
  float degreesPerSecond = -270.f;

  static void describe(engine::Fields& f);

 protected:
  void update() override;
};

}  // namespace game
