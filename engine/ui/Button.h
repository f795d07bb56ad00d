#pragma once
// A clickable widget: onClick fires on a press and release on it (not after a drag elsewhere) while
// it is interactable; onPointerDownEvent / onPointerUpEvent fire on press and release.
//
//   auto token = button->onClick.addListener([] { ... });
//   button->onClick.addListener(this, &Menu::play);
//   button->onClick.removeListener(token);
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button final : public Selectable, public IPointerClickHandler {
  ENGINE_COMPONENT(Button)
 public:
  UiEvent<> onClick;
  UiEvent<> onPointerDownEvent;
  UiEvent<> onPointerUpEvent;

  // Invokes onClick as a tap would (when active and interactable).
  void press();

  void onPointerClick(PointerEventData& e) override;
  void onPointerDown(PointerEventData& e) override;
  void onPointerUp(PointerEventData& e) override;
};

}  // namespace engine
