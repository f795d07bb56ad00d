/*
 * Derives a visual state from two pointer flags and the interactable checks, and fades the target
 * graphic's tint to match. Pointer callbacks change the flags and call applyTransition, which
 * starts a fade; update advances it. Since update also re-evaluates the state, a change to
 * interactable or a canvas group shows without any event.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/UiFields.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

void Selectable::awake() {
  RectTransform::ensure(gameObject());
  if (!targetGraphic) targetGraphic = gameObject().getComponent<Graphic>();
}

void Selectable::onEnable() { applyTransition(true); }

void Selectable::onDisable() {
  // Forgets the pointer, so the widget does not come back pressed or highlighted when enabled
  // again.
  pointerDown_ = pointerInside_ = false;
  if (Graphic* g = targetGraphic.get()) g->tint = Color(1, 1, 1, 1);
  hasShown_ = false;
}

bool Selectable::isInteractable() {
  if (!interactable) return false;
  RectTransform* rt = RectTransform::of(gameObject());
  return !rt || groupStateOf(*rt).interactable;
}

// The order sets the priority: disabled hides everything else. A press whose pointer has left
// shows Normal, and Pressed again once it returns.
SelectionState Selectable::currentState() {
  if (!isInteractable()) return SelectionState::Disabled;
  if (pointerDown_ && pointerInside_) return SelectionState::Pressed;
  if (pointerInside_) return SelectionState::Highlighted;
  return SelectionState::Normal;
}

void Selectable::applyTransition(bool instant) {
  SelectionState st = currentState();
  if (!targetGraphic) targetGraphic = gameObject().getComponent<Graphic>();
  Graphic* g = targetGraphic.get();
  if (!g || transition != Transition::ColorTint) return;
  // update calls this every frame; without this return the fade would restart each time and never
  // finish.
  if (hasShown_ && st == shownState_ && !instant) return;
  Color target = colors.normalColor;
  switch (st) {
    case SelectionState::Normal: target = colors.normalColor; break;
    case SelectionState::Highlighted: target = colors.highlightedColor; break;
    case SelectionState::Pressed: target = colors.pressedColor; break;
    case SelectionState::Disabled: target = colors.disabledColor; break;
  }
  float m = colors.colorMultiplier;
  // The cap applies after multiplying: 0.78 times 1.5 is 1.17 and becomes 1. Alpha is scaled as
  // well.
  target = {std::min(target.r * m, 1.f), std::min(target.g * m, 1.f), std::min(target.b * m, 1.f), std::min(target.a * m, 1.f)};
  shownState_ = st;
  hasShown_ = true;
  // Starting from the tint on screen avoids a jump when a fade is interrupted.
  fadeFrom_ = g->tint;
  fadeTo_ = target;
  fadeElapsed_ = 0.f;
  fadeTime_ = instant ? 0.f : colors.fadeDuration;
  if (fadeTime_ <= 0.f) g->tint = target;
}

void Selectable::update() {
  applyTransition(false);
  Graphic* g = targetGraphic.get();
  if (!g || fadeTime_ <= 0.f || fadeElapsed_ >= fadeTime_) return;
  fadeElapsed_ += Time::unscaledDeltaTime();
  // The clamp makes the last step land on the target: 0.12 s into a 0.1 s fade counts as 1.
  g->tint = Color::lerp(fadeFrom_, fadeTo_, Mathf::clamp01(fadeElapsed_ / fadeTime_));
}

void Selectable::onPointerDown(PointerEventData&) {
  if (!isInteractable()) return;
  pointerDown_ = true;
  pointerInside_ = true;  // a finger is inside the moment it lands
  applyTransition(false);
}

void Selectable::onPointerUp(PointerEventData&) {
  // Cleared without asking isInteractable, so a widget disabled during a press still lets go.
  pointerDown_ = false;
  applyTransition(false);
}

void Selectable::onPointerEnter(PointerEventData&) {
  pointerInside_ = true;
  applyTransition(false);
}

void Selectable::onPointerExit(PointerEventData&) {
  pointerInside_ = false;
  applyTransition(false);
}

void Selectable::describe(Fields& f) {
  Behaviour::describe(f);
  f.field("interactable", &Selectable::interactable);
  f.field("transition", &Selectable::transition);
  f.field("colors", &Selectable::colors);
  f.field("targetGraphic", &Selectable::targetGraphic);
}

}  // namespace engine
