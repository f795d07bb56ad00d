/*
 * Raises the button's events from pointer input or a direct press, on top of Selectable's
 * handling.
 */
#include "engine/ui/Button.h"

namespace engine {

void Button::press() {
  if (isActiveAndEnabled() && isInteractable()) onClick.raise();
}

void Button::onPointerClick(PointerEventData&) { press(); }

void Button::onPointerDown(PointerEventData& e) {
  Selectable::onPointerDown(e);
  if (isInteractable()) onPointerDownEvent.raise();
}

void Button::onPointerUp(PointerEventData& e) {
  // Saved before the base call, so the test sees the state before release.
  bool wasDown = pointerDown_;
  Selectable::onPointerUp(e);
  if (wasDown) onPointerUpEvent.raise();
}

}  // namespace engine
