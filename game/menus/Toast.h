#pragma once
// The one-line notice over the screen ("Low Cash", "Thank you!"): shown at full opacity, then faded
// out a little at the end of every frame. The fade counts frames, not seconds: it lasts
// 100 x hideDelay frames and runs on while game time is frozen. A second notice during a fade
// replaces the line and starts a second fade beside the first, so it goes twice as fast.
#include <string>

#include "engine/core/Behaviour.h"

namespace engine {
class CanvasGroup;
class Text;
}  // namespace engine

namespace game {

class Toast final : public engine::Behaviour {
  ENGINE_COMPONENT(Toast)
 public:
  static inline Toast* current = nullptr;  // the last one created

  engine::Ref<engine::Text> toast_Text;            // the line; found among the children
  engine::Ref<engine::CanvasGroup> _canvasGroup;   // its opacity; found among the children
  float alphachange = 0.1f;                        // opacity lost per 100 frames

  // Does nothing without a line to show.
  void Show(const std::string& message, float hideDelay);

  static void describe(engine::Fields& f);

 protected:
  void awake() override;
  void onDestroy() override;

 private:
  engine::Routine fade();
};

}  // namespace game
