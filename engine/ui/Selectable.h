#pragma once
// Base of interactive widgets: interactable (combined with the canvas groups above), and a colour
// tint transition between normal, highlighted, pressed and disabled on a target graphic. The tint
// fades in real time, so menus work while the game is paused (time scale 0).
#include "engine/core/Behaviour.h"
#include "engine/core/Enums.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

enum class SelectionState { Normal, Highlighted, Pressed, Disabled };
enum class Transition { None, ColorTint };

struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1.f;  // 1..5
  float fadeDuration = 0.1f;    // s, real time
};

class Selectable : public Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   protected ui_detail::Tracked {
 public:
  bool interactable = true;
  Transition transition = Transition::ColorTint;
  ColorBlock colors;
  Ref<Graphic> targetGraphic;  // default: the graphic on this object

  RectTransform* rectTransform() { return RectTransform::of(gameObject()); }
  // interactable, and every enabled CanvasGroup above allows interaction.
  bool isInteractable();
  SelectionState currentState();
  bool isPressed() const { return pointerDown_ && pointerInside_; }

  void onPointerDown(PointerEventData& e) override;
  void onPointerUp(PointerEventData& e) override;
  void onPointerEnter(PointerEventData& e) override;
  void onPointerExit(PointerEventData& e) override;

  static void describe(Fields& f);

 protected:
  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void update() override;
  // Applies the state's tint (instantly or fading).
  void applyTransition(bool instant);

  bool pointerDown_ = false;
  bool pointerInside_ = false;

 private:
  SelectionState shownState_ = SelectionState::Normal;
  Color fadeFrom_{1, 1, 1, 1}, fadeTo_{1, 1, 1, 1};
  float fadeElapsed_ = 0.f, fadeTime_ = 0.f;
  bool hasShown_ = false;
};

}  // namespace engine

ENGINE_ENUM_NAMES(engine::SelectionState, {engine::SelectionState::Normal, "Normal"},
                  {engine::SelectionState::Highlighted, "Highlighted"},
                  {engine::SelectionState::Pressed, "Pressed"}, {engine::SelectionState::Disabled, "Disabled"})
ENGINE_ENUM_NAMES(engine::Transition, {engine::Transition::None, "None"},
                  {engine::Transition::ColorTint, "ColorTint"})
