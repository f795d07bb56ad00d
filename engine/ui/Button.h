#pragma once
// A clickable widget: onClick fires on a press and release on it (not after a drag elsewhere) while
// it is interactable; onPointerDownEvent / onPointerUpEvent fire on press and release. They are
// engine events, subscribed to like any other:
//
//   auto token = button->onClick.add([] { ... });
//   button->onClick.add(this, &Menu::play);
//   button->onClick.remove(token);
#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button final : public Selectable, public IPointerClickHandler {
  ENGINE_COMPONENT(Button)
 public:
  Event<> onClick;
  Event<> onPointerDownEvent;
  Event<> onPointerUpEvent;

  // Invokes onClick as a tap would (when active and interactable).
  void press();

  void onPointerClick(PointerEventData& e) override;
  void onPointerDown(PointerEventData& e) override;
  void onPointerUp(PointerEventData& e) override;
};

}  // namespace engine
