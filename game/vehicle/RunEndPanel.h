#pragma once
// The end-of-run panel until the level-completion panel takes its place: shows how far the run
// went and reloads the level from its retry button.
#include "engine/core/Behaviour.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace game {

class RunEndPanel : public engine::Behaviour {
  ENGINE_COMPONENT(RunEndPanel)
 public:
  engine::Ref<engine::Text> distanceText;
  engine::Ref<engine::Button> retryButton;

  // Loads the active level again (at the end of the frame).
  void Retry();

  static void describe(engine::Fields& f);

 protected:
  void onEnable() override;
  void onDisable() override;
};

}  // namespace game
